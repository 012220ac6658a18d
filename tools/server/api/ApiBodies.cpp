#include "ApiBodies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <tuple>

#include "ChannelParams.h"
#include "DataDefine.h"
#include "Json.h"
#include "ProgramFiles.h"

namespace {

// The entry boxes' tolerance: a value on a step, divided by the step, may
// come out a hair below it.
constexpr double StepTolerance = 1e-6;
// A move of the whole gain range and no more: anything beyond stops at the end anyway.
constexpr double MaxStepDb = (GainScale.Max - GainScale.Min) * GainScale.Step;

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A name from the body as it stands (or its start), quoted, control bytes escaped.
std::string Quoted(std::string_view name) {
    std::string s;
    AppendJsonString(s, Excerpt(name));
    return s;
}

// A name twice in one object, at any depth: which of the two was meant is
// not for the service to guess.
bool NoNameTwice(const JsonValue& root, std::string& error) {
    std::vector<std::string_view> names;
    for (std::size_t v = 0; v < root.Size; ++v) {
        const JsonValue& object = (&root)[v];
        if (object.Type != JsonKind::Object || object.Count < 2)
            continue;
        names.clear();
        const JsonValue* m = object.FirstChild();
        for (std::size_t k = 0; k < object.Count; ++k, m = m->NextSibling())
            names.push_back(m->Name);
        std::sort(names.begin(), names.end());
        const auto twice = std::adjacent_find(names.begin(), names.end());
        if (twice != names.end()) {
            error = "the body gives " + Quoted(*twice) + " twice";
            return false;
        }
    }
    return true;
}

bool Parsed(const std::string& body, JsonDocument& doc, std::string& error) {
    std::string why;
    if (!doc.Parse(body, why)) {
        error = "the body is no JSON: " + why;
        return false;
    }
    if (doc.Root().Type != JsonKind::Object) {
        error = "the body is no JSON object";
        return false;
    }
    return NoNameTwice(doc.Root(), error);
}

// A JSON number as a finite double (the reader has checked its grammar).
bool Number(const JsonValue& v, double& out) {
    if (v.Type != JsonKind::Number)
        return false;
    const char* end = v.Text.data() + v.Text.size();
    const auto r = std::from_chars(v.Text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// The decimal text of a number as a box would be typed: the entry boxes
// read a leading decimal and would stop at an exponent.
std::string DecimalText(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("nan");
}

bool ValueText(const JsonValue& v, std::string& text) {
    switch (v.Type) {
    case JsonKind::String:
        text = std::string(v.Text);
        return true;
    case JsonKind::Bool:
        text = v.Bool ? "on" : "off";
        return true;
    case JsonKind::Number: {
        double d = 0;
        if (!Number(v, d))
            return false;
        text = DecimalText(d);
        return true;
    }
    default:
        return false;
    }
}

// "program" counted 1..6.
bool ProgramOf(const JsonValue& root, ProgramRequest& out, std::string& error) {
    const JsonValue* p = root.Find("program");
    if (!p) {
        error = "program wants a number from 1 to " + std::to_string(ProgramCount);
        return false;
    }
    int n = 0;
    const char* end = p->Text.data() + p->Text.size();
    const bool whole = p->Type == JsonKind::Number && std::from_chars(p->Text.data(), end, n).ptr == end;
    if (!whole || n < 1 || n > ProgramCount) {
        error = "program wants a number from 1 to " + std::to_string(ProgramCount);
        if (p->Type == JsonKind::Number)
            error += ", not " + Excerpt(p->Text);
        else if (p->Type == JsonKind::String)
            error += ", not " + Quoted(p->Text);
        return false;
    }
    out.Program = n - 1;
    return true;
}

bool OnlyMembers(const JsonValue& root, std::initializer_list<std::string_view> names, std::string& error) {
    const JsonValue* m = root.FirstChild();
    for (std::size_t k = 0; k < root.Count; ++k, m = m->NextSibling()) {
        if (std::find(names.begin(), names.end(), m->Name) == names.end()) {
            error = "unknown member " + Quoted(m->Name);
            return false;
        }
    }
    return true;
}

} // namespace

int GainStepsOf(double db) {
    const double q = db / GainScale.Step;
    return TruncToInt(q >= 0 ? q + StepTolerance : q - StepTolerance);
}

bool ParseSetBody(const std::string& body, std::vector<SetRequest>& out, std::string& error) {
    static const char* const Form = "set wants {\"CH\": {\"PARAM\": \"VALUE\", ...}, ...}";
    JsonDocument doc;
    if (!Parsed(body, doc, error))
        return false;
    const JsonValue& root = doc.Root();
    std::vector<SetRequest> requests;
    std::array<bool, CAudio_Data::ChannelCount> given{};
    const JsonValue* ch = root.FirstChild();
    for (std::size_t i = 0; i < root.Count; ++i, ch = ch->NextSibling()) {
        const int channel = ChannelNames::Find(ch->Name);
        if (channel < 0) {
            error = "no channel " + Quoted(ch->Name) + " (CHA, CHB, Out1 .. Out4)";
            return false;
        }
        // The same channel or parameter spelt another way ("out1", "GAIN") is given twice too.
        if (given[static_cast<std::size_t>(channel)]) {
            error = "the body gives " + std::string(ChannelNames::Of(channel)) + " twice";
            return false;
        }
        given[static_cast<std::size_t>(channel)] = true;
        if (ch->Type != JsonKind::Object || ch->Count == 0) {
            error = std::string(Form) + ": " + ChannelNames::Of(channel) + " holds no parameters";
            return false;
        }
        const JsonValue* p = ch->FirstChild();
        for (std::size_t k = 0; k < ch->Count; ++k, p = p->NextSibling()) {
            SetRequest r{channel, Lower(p->Name), {}};
            if (!ValueText(*p, r.Value)) {
                error = Excerpt(r.Param) + " wants its value as text, e.g. \"-3.0\" or \"on\"";
                return false;
            }

            requests.push_back(std::move(r));
        }
    }
    if (requests.empty()) {
        error = Form;
        return false;
    }
    std::vector<const SetRequest*> sorted;
    for (const SetRequest& r : requests)
        sorted.push_back(&r);
    const auto order = [](const SetRequest* a, const SetRequest* b) {
        return std::tie(a->Channel, a->Param) < std::tie(b->Channel, b->Param);
    };
    std::sort(sorted.begin(), sorted.end(), order);
    const auto twice =
        std::adjacent_find(sorted.begin(), sorted.end(), [](const SetRequest* a, const SetRequest* b) {
            return a->Channel == b->Channel && a->Param == b->Param;
        });
    if (twice != sorted.end()) {
        error = "the body gives " + std::string(ChannelNames::Of((*twice)->Channel)) + " " +
                Quoted((*twice)->Param) + " twice";
        return false;
    }
    out = std::move(requests);
    return true;
}

bool ParseVolumeBody(const std::string& body, VolumeRequest& out, std::string& error) {
    static const char* const Form =
        "volume wants one of {\"step_db\": D}, {\"db\": D} or {\"mute\": true|false}";
    JsonDocument doc;
    if (!Parsed(body, doc, error))
        return false;
    const JsonValue& root = doc.Root();
    if (!OnlyMembers(root, {"step_db", "db", "mute"}, error))
        return false;
    if (root.Count != 1) {
        error = Form;
        return false;
    }
    const JsonValue& v = *root.FirstChild();
    VolumeRequest r;
    if (v.Name == "mute") {
        if (v.Type != JsonKind::Bool) {
            error = "mute wants true or false";
            return false;
        }
        r.Type = VolumeRequest::Kind::Mute;
        r.Mute = v.Bool;
        out = r;
        return true;
    }
    double db = 0;
    if (!Number(v, db)) {
        error = std::string(v.Name) + " wants a number of dB";
        return false;
    }
    if (v.Name == "step_db") {
        if (std::fabs(db) > MaxStepDb) {
            error = "step_db: Out of Range: " + Excerpt(v.Text);
            return false;
        }
        r.Type = VolumeRequest::Kind::Step;
        r.Steps = GainStepsOf(db);
    } else {
        const ParseResult level = ParseLinear(GainScale, ModeLinear, DecimalText(db), 0);
        if (!level.Changed) {
            error = "db: Out of Range: " + Excerpt(v.Text);
            return false;
        }
        r.Type = VolumeRequest::Kind::Level;
        r.LevelCode = level.Code;
    }
    out = r;
    return true;
}

bool ParseRecallBody(const std::string& body, ProgramRequest& out, std::string& error) {
    JsonDocument doc;
    if (!Parsed(body, doc, error) || !OnlyMembers(doc.Root(), {"program"}, error))
        return false;
    ProgramRequest r;
    if (!ProgramOf(doc.Root(), r, error))
        return false;
    out = r;
    return true;
}

bool ParseStoreBody(const std::string& body, ProgramRequest& out, std::string& error) {
    JsonDocument doc;
    if (!Parsed(body, doc, error) || !OnlyMembers(doc.Root(), {"program", "verify", "name"}, error))
        return false;
    const JsonValue& root = doc.Root();
    ProgramRequest r;
    if (!ProgramOf(root, r, error))
        return false;
    if (const JsonValue* v = root.Find("verify")) {
        if (v->Type != JsonKind::Bool) {
            error = "verify wants true or false";
            return false;
        }
        r.Verify = v->Bool;
    }
    if (const JsonValue* n = root.Find("name")) {
        const bool plain = std::all_of(n->Text.begin(), n->Text.end(),
                                       [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
        if (n->Type != JsonKind::String || n->Text.empty() ||
            n->Text.size() > static_cast<std::size_t>(CAudio_Channel::NameLength) || !plain ||
            n->Text.front() == ' ') {
            error = "name: at most 8 plain characters, not starting with a space";
            return false;
        }
        r.Name = std::string(n->Text);
    }
    out = r;
    return true;
}
