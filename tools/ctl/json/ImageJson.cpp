#include "ImageJson.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "Json.h"

namespace {

// Writing: everything is appended to one string, made large enough for a
// program with short names before the first field.
constexpr std::size_t ImageJsonRoom = 8 * 1024;

void AppendInt(std::string& s, long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// "name":v, with the name passed quoted and with its colon, in one piece.
void Field(std::string& s, std::string_view quotedName, long long v) {
    s += quotedName;
    AppendInt(s, v);
    s += ',';
}

void DoubleField(std::string& s, std::string_view quotedName, double v) {
    s += quotedName;
    AppendJsonDouble(s, v);
    s += ',';
}

void AppendFilter(std::string& s, const FilterFields& f) {
    s += '{';
    Field(s, "\"Type\":", f.Type);
    Field(s, "\"Freq\":", f.Freq);
    Field(s, "\"SentFreq\":", f.SentFreq);
    DoubleField(s, "\"Gain\":", f.Gain);
    Field(s, "\"Bypass\":", f.Bypass);
    DoubleField(s, "\"Bandwidth\":", f.Bandwidth);
    Field(s, "\"XoverType\":", f.XoverType);
    Field(s, "\"Slope\":", f.Slope);
    s += "\"BandIndex\":";
    AppendInt(s, f.BandIndex);
    s += '}';
}

// The last field of a channel, closing it.
void AppendEq(std::string& s, const CEQ::StoredFilters& eq) {
    s += "\"Eq\":[";
    for (std::size_t k = 0; k < eq.size(); ++k) {
        if (k)
            s += ',';
        AppendFilter(s, eq[k]);
    }
    s += "]}";
}

void AppendName(std::string& s, const std::string& name) {
    s += "{\"Name\":";
    AppendJsonString(s, name);
    s += ',';
}

void AppendInput(std::string& s, const InStored& c) {
    AppendName(s, c.Name);
    Field(s, "\"ReservedA\":", c.ReservedA);
    Field(s, "\"On\":", c.On);
    Field(s, "\"Polarity\":", c.Polarity);
    Field(s, "\"Delay\":", c.Delay);
    Field(s, "\"Gain\":", c.Gain);
    Field(s, "\"DeviceFlag\":", c.DeviceFlag);
    Field(s, "\"DeviceByte\":", c.DeviceByte);
    Field(s, "\"BasicGroup\":", c.BasicGroup);
    Field(s, "\"ReservedB\":", c.ReservedB);
    Field(s, "\"ChannelNumber\":", c.ChannelNumber);
    Field(s, "\"GateThreshold\":", c.GateThreshold);
    Field(s, "\"GateAttack\":", c.GateAttack);
    Field(s, "\"GateRelease\":", c.GateRelease);
    AppendEq(s, c.Eq);
}

void AppendOutput(std::string& s, const OutStored& c) {
    AppendName(s, c.Name);
    Field(s, "\"ReservedA\":", c.ReservedA);
    Field(s, "\"NameGroup\":", c.NameGroup);
    Field(s, "\"On\":", c.On);
    Field(s, "\"Gain\":", c.Gain);
    Field(s, "\"Polarity\":", c.Polarity);
    Field(s, "\"Source\":", c.Source);
    Field(s, "\"Delay\":", c.Delay);
    Field(s, "\"BasicGroup\":", c.BasicGroup);
    Field(s, "\"ReservedB\":", c.ReservedB);
    Field(s, "\"LimThreshold\":", c.LimThreshold);
    Field(s, "\"LimAttack\":", c.LimAttack);
    Field(s, "\"LimRelease\":", c.LimRelease);
    Field(s, "\"DynamicsGroup\":", c.DynamicsGroup);
    Field(s, "\"ChannelNumber\":", c.ChannelNumber);
    AppendEq(s, c.Eq);
}

void AppendImage(std::string& s, const ImageStored& image) {
    s += "{\"ImageTag\":";
    AppendInt(s, image.ImageTag);
    s += ",\"ProgramName\":";
    AppendJsonString(s, image.ProgramName);
    s += ",\"Inputs\":[";
    for (std::size_t i = 0; i < image.Inputs.size(); ++i) {
        if (i)
            s += ',';
        AppendInput(s, image.Inputs[i]);
    }
    s += "],\"Outputs\":[";
    for (std::size_t i = 0; i < image.Outputs.size(); ++i) {
        if (i)
            s += ',';
        AppendOutput(s, image.Outputs[i]);
    }
    s += "]}";
}

} // namespace

std::string ImageJson(const ImageStored& image) {
    std::string s;
    s.reserve(ImageJsonRoom);
    AppendImage(s, image);
    return s;
}

std::string ProgramSetJson(const ProgramSetStored& set) {
    std::string s;
    s.reserve(set.size() * ImageJsonRoom);
    s += "{\"Programs\":[";
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i)
            s += ',';
        AppendImage(s, set[i]);
    }
    s += "]}";
    return s;
}

namespace {

// The members of one object, found in the order dump writes them: while
// the text keeps that order, each field is the member after the last one
// found; once it does not, every look-up searches from the first member.
// Either way the first member of a name is the one found, as long as each
// name is looked up once per object (the fields of a record have distinct
// names), since the members passed over were all found under other names.
class Fields {
public:
    explicit Fields(const JsonValue& obj)
        : Obj(obj), Next(obj.Type == JsonKind::Object && obj.Count ? obj.FirstChild() : nullptr) {}

    const JsonValue* Find(std::string_view name) {
        if (Next && Next->Name == name) {
            const JsonValue* v = Next;
            Next = ++Index < Obj.Count ? v->NextSibling() : nullptr;
            return v;
        }
        Next = nullptr;
        return Obj.Find(name);
    }

private:
    const JsonValue& Obj;
    const JsonValue* Next;
    std::size_t Index = 0;
};

// Reading JSON back: every field must be present and of its type.
class ImageReader {
public:
    std::string Error;

    bool Int(Fields& obj, const char* name, long long lo, long long hi, long long& out) {
        const JsonValue* v = Member(obj, name, JsonKind::Number);
        if (!v)
            return false;
        long long n = 0;
        const char* const end = v->Text.data() + v->Text.size();
        const auto r = std::from_chars(v->Text.data(), end, n);
        if (r.ec != std::errc() || r.ptr != end || n < lo || n > hi)
            return Fail(std::string(name) + " must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
        out = n;
        return true;
    }
    template <typename T> bool Int(Fields& obj, const char* name, T& out, long long lo, long long hi) {
        long long n = 0;
        if (!Int(obj, name, lo, hi, n))
            return false;
        out = static_cast<T>(n);
        return true;
    }
    bool Byte(Fields& obj, const char* name, int& out) { return Int(obj, name, out, 0, 255); }
    bool I32(Fields& obj, const char* name, std::int32_t& out) {
        return Int(obj, name, out, INT32_MIN, INT32_MAX);
    }
    bool Double(Fields& obj, const char* name, double& out) {
        const JsonValue* v = obj.Find(name);
        if (v && v->Type == JsonKind::String) {
            if (v->Text == "NaN")
                out = std::nan("");
            else if (v->Text == "Infinity")
                out = INFINITY;
            else if (v->Text == "-Infinity")
                out = -INFINITY;
            else
                return Fail(std::string(name) + " must be a number");
            return true;
        }
        v = Checked(v, name, JsonKind::Number);
        if (!v)
            return false;
        const char* const end = v->Text.data() + v->Text.size();
        const auto r = std::from_chars(v->Text.data(), end, out);
        if (r.ec != std::errc() || r.ptr != end)
            return Fail(std::string(name) + " must be a number");
        return true;
    }
    bool Text(Fields& obj, const char* name, std::string& out) {
        const JsonValue* v = Member(obj, name, JsonKind::String);
        if (!v)
            return false;
        out = v->Text;
        return true;
    }
    // A channel name: a program file reads back only this many characters,
    // so a longer one would not survive the trip.
    bool ChannelName(Fields& obj, std::string& out) {
        if (!Text(obj, "Name", out))
            return false;
        if (out.size() > static_cast<std::size_t>(CAudio_Channel::NameLength))
            return Fail("Name holds at most " + std::to_string(CAudio_Channel::NameLength) + " characters");
        return true;
    }
    // The list's first item, or null if it is missing, of another type or
    // of another length (also when it is empty: no list here may be).
    const JsonValue* List(Fields& obj, const char* name, std::size_t count) {
        const JsonValue* v = Member(obj, name, JsonKind::Array);
        if (v && v->Count != count) {
            Fail(std::string(name) + " must hold " + std::to_string(count) + " entries");
            return nullptr;
        }
        return v ? v->FirstChild() : nullptr;
    }

    bool Eq(Fields& ch, CEQ::StoredFilters& eq) {
        const JsonValue* item = List(ch, "Eq", eq.size());
        if (!item)
            return false;
        for (FilterFields& o : eq) {
            Fields f(*item);
            if (!(I32(f, "Type", o.Type) && I32(f, "Freq", o.Freq) && I32(f, "SentFreq", o.SentFreq) &&
                  Double(f, "Gain", o.Gain) && I32(f, "Bypass", o.Bypass) &&
                  Double(f, "Bandwidth", o.Bandwidth) && I32(f, "XoverType", o.XoverType) &&
                  I32(f, "Slope", o.Slope) && I32(f, "BandIndex", o.BandIndex)))
                return false;
            item = item->NextSibling();
        }
        return true;
    }
    bool Input(const JsonValue& v, InStored& o) {
        Fields c(v);
        return ChannelName(c, o.Name) && I32(c, "ReservedA", o.ReservedA) && Byte(c, "On", o.On) &&
               Byte(c, "Polarity", o.Polarity) && I32(c, "Delay", o.Delay) && I32(c, "Gain", o.Gain) &&
               Byte(c, "DeviceFlag", o.DeviceFlag) && I32(c, "DeviceByte", o.DeviceByte) &&
               Byte(c, "BasicGroup", o.BasicGroup) && I32(c, "ReservedB", o.ReservedB) &&
               Byte(c, "ChannelNumber", o.ChannelNumber) && Byte(c, "GateThreshold", o.GateThreshold) &&
               Byte(c, "GateAttack", o.GateAttack) && Byte(c, "GateRelease", o.GateRelease) && Eq(c, o.Eq);
    }
    bool Output(const JsonValue& v, OutStored& o) {
        Fields c(v);
        return ChannelName(c, o.Name) && I32(c, "ReservedA", o.ReservedA) &&
               Byte(c, "NameGroup", o.NameGroup) && Byte(c, "On", o.On) && I32(c, "Gain", o.Gain) &&
               Byte(c, "Polarity", o.Polarity) && Byte(c, "Source", o.Source) && I32(c, "Delay", o.Delay) &&
               Byte(c, "BasicGroup", o.BasicGroup) && I32(c, "ReservedB", o.ReservedB) &&
               I32(c, "LimThreshold", o.LimThreshold) && Byte(c, "LimAttack", o.LimAttack) &&
               Byte(c, "LimRelease", o.LimRelease) && Byte(c, "DynamicsGroup", o.DynamicsGroup) &&
               Byte(c, "ChannelNumber", o.ChannelNumber) && Eq(c, o.Eq);
    }
    bool Image(const JsonValue& v, ImageStored& o) {
        if (v.Type != JsonKind::Object)
            return Fail("an image must be an object");
        Fields image(v);
        if (!(I32(image, "ImageTag", o.ImageTag) && Text(image, "ProgramName", o.ProgramName)))
            return false;
        const JsonValue* in = List(image, "Inputs", o.Inputs.size());
        const JsonValue* out = in ? List(image, "Outputs", o.Outputs.size()) : nullptr;
        if (!out)
            return false;
        for (std::size_t i = 0; i < o.Inputs.size(); ++i, in = in->NextSibling())
            if (!Input(*in, o.Inputs[i]))
                return Fail("in input " + std::to_string(i));
        for (std::size_t i = 0; i < o.Outputs.size(); ++i, out = out->NextSibling())
            if (!Output(*out, o.Outputs[i]))
                return Fail("in output " + std::to_string(i));
        return true;
    }

private:
    const JsonValue* Member(Fields& obj, const char* name, JsonKind kind) {
        return Checked(obj.Find(name), name, kind);
    }
    const JsonValue* Checked(const JsonValue* v, const char* name, JsonKind kind) {
        if (!v) {
            Fail(std::string("missing field ") + name);
            return nullptr;
        }
        if (v->Type != kind) {
            Fail(std::string("field ") + name + " has the wrong type");
            return nullptr;
        }
        return v;
    }
    bool Fail(const std::string& text) {
        Error = Error.empty() ? text : Error + " (" + text + ")";
        return false;
    }
};

} // namespace

FileResult DecodeEither(std::span<const std::uint8_t> bytes, EitherFile& file) {
    return DecodeEitherFile(bytes, file.Programs, file.IsSet);
}

FileResult DumpJson(std::span<const std::uint8_t> bytes, std::string& json) {
    EitherFile file;
    FileResult r = DecodeEither(bytes, file);
    if (r.Ok)
        json = file.IsSet ? ProgramSetJson(file.Programs) : ImageJson(file.Programs[0]);
    return r;
}

FileResult ImportJson(const std::string& text, const std::string& name, std::vector<std::uint8_t>& bytes) {
    // Kept for the next call: the room it has grown stays, which saves
    // most of the allocation when many texts are read.
    thread_local JsonDocument doc;
    std::string error;
    if (!doc.Parse(text, error))
        return {false, name + " is not valid JSON: " + error};
    const JsonValue& root = doc.Root();
    ImageReader reader;
    if (const JsonValue* programs = root.Find("Programs")) {
        ProgramSetStored set;
        if (programs->Type != JsonKind::Array || programs->Count != set.size())
            return {false, "Programs must hold six images"};
        const JsonValue* program = programs->FirstChild();
        for (std::size_t i = 0; i < set.size(); ++i, program = program->NextSibling())
            if (!reader.Image(*program, set[i]))
                return {false, "program " + std::to_string(i + 1) + ": " + reader.Error};
        bytes = EncodeProgramSet(set);
        return {};
    }
    ImageStored image;
    if (!reader.Image(root, image))
        return {false, reader.Error};
    bytes = EncodeProgram(image);
    return {};
}
