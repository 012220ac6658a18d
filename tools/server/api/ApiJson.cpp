#include "ApiJson.h"

#include <algorithm>

#include "ChannelParams.h"
#include "DataDefine.h"
#include "Json.h"

namespace {

// Members appended one by one; the caller writes the braces.
class Members {
public:
    explicit Members(std::string& s) : S(s) {}
    std::string& Name(std::string_view name) {
        if (!First)
            S += ',';
        First = false;
        AppendJsonString(S, name);
        S += ':';
        return S;
    }
    void Text(std::string_view name, std::string_view value) { AppendJsonString(Name(name), value); }
    void Int(std::string_view name, long long value) { Name(name) += std::to_string(value); }
    void Bool(std::string_view name, bool value) { Name(name) += value ? "true" : "false"; }
    void Raw(std::string_view name, std::string_view json) { Name(name) += json; }

private:
    std::string& S;
    bool First = true;
};

std::string ProgramText(int program) {
    return program >= 0 ? std::to_string(program + 1) : "null";
}

std::string GainDb(int code) {
    return LinearText(GainScale, ModeLinear, code);
}

// The values of a channel the page shows.
std::string ChannelJson(const CAudio_Data& image, int wire) {
    std::string s = "{";
    Members m(s);
    m.Text("name", image.Channel(wire).Name());
    for (Param id : {Param::Gain, Param::Mute, Param::Polarity})
        m.Text(SetWord({wire, id, 0}), ParamText(image, {wire, id, 0}));
    return s + "}";
}

std::string ChangedArray(const std::vector<ChangedText>& changed) {
    std::string s = "[";
    for (const ChangedText& c : changed) {
        if (s.size() > 1)
            s += ',';
        s += '{';
        Members m(s);
        m.Text("channel", c.Channel);
        m.Text("param", c.Param);
        m.Text("old", c.Old);
        m.Text("new", c.New);
        s += '}';
    }
    return s + "]";
}

} // namespace

std::string ErrorJson(std::string_view message) {
    std::string s = "{";
    Members(s).Text("error", message);
    return s + "}";
}

std::string DeviceJson(const DeviceSummary& d) {
    std::string s = "{";
    Members m(s);
    m.Text("name", d.Name);
    m.Text("link", d.Link);
    m.Bool("online", d.Online);
    if (!d.Message.empty())
        m.Text("message", d.Message);
    m.Int("seq", d.Seq);
    m.Raw("program", ProgramText(d.Program));
    if (!d.Known) {
        m.Raw("device", "null");
        m.Raw("programs", "null");
        m.Raw("levels", "null");
        m.Raw("master", "null");
        m.Raw("channels", "null");
        return s + "}";
    }
    m.Text("device", d.Names[DeviceNameIndex]);
    std::string programs = "[";
    for (int p = 0; p < ProgramCount; ++p) {
        if (p > 0)
            programs += ',';
        AppendJsonString(programs, d.Names[static_cast<std::size_t>(p)]);
    }
    m.Raw("programs", programs + "]");
    std::string levels = "[";
    for (std::size_t i = 0; i < d.Levels.size(); ++i)
        levels += (i ? "," : "") + std::to_string(d.Levels[i]);
    m.Raw("levels", levels + "]");
    if (!d.Image) {
        m.Raw("master", "null");
        m.Raw("channels", "null");
        return s + "}";
    }
    std::string master = "{";
    Members mm(master);
    mm.Text("db", GainDb(MasterVolume::LevelCode(*d.Image)));
    mm.Bool("mute", d.MasterMuted);
    m.Raw("master", master + "}");
    std::string channels = "{";
    Members ch(channels);
    for (int w = 0; w < ChannelNames::Count; ++w)
        ch.Raw(ChannelNames::Of(w), ChannelJson(*d.Image, w));
    m.Raw("channels", channels + "}");
    return s + "}";
}

std::string DevicesJson(const std::vector<DeviceSummary>& devices) {
    std::string s = "{\"devices\":[";
    for (std::size_t i = 0; i < devices.size(); ++i)
        s += (i ? "," : "") + DeviceJson(devices[i]);
    s += "],\"ranges\":{\"gain\":{";
    Members m(s);
    const ParamInfo& gain = InfoOf(Param::Gain);
    m.Raw("min", GainDb(gain.Min));
    m.Raw("max", GainDb(gain.Max));
    m.Raw("step", "0.1");
    return s + "}}}";
}

std::string LevelsJson(const DeviceSummary& d) {
    std::string s = "{";
    Members m(s);
    m.Text("device", d.Name);
    std::string levels = "[";
    for (std::size_t i = 0; i < d.Levels.size(); ++i)
        levels += (i ? "," : "") + std::to_string(d.Levels[i]);
    m.Raw("levels", levels + "]");
    m.Raw("program", ProgramText(d.Program));
    return s + "}";
}

std::string ProgramJson(std::string_view device, int program, std::string_view name, long long seq) {
    std::string s = "{";
    Members m(s);
    m.Text("device", device);
    m.Raw("program", ProgramText(program));
    m.Text("name", name);
    m.Int("seq", seq);
    return s + "}";
}

std::string ResyncJson(std::string_view device, long long seq) {
    std::string s = "{";
    Members m(s);
    m.Text("device", device);
    m.Int("seq", seq);
    return s + "}";
}

std::string OnlineJson(const DeviceSummary& d) {
    std::string s = "{";
    Members m(s);
    m.Text("device", d.Name);
    m.Bool("online", d.Online);
    if (!d.Message.empty())
        m.Text("message", d.Message);
    return s + "}";
}

std::vector<ChangedText> ChangedTexts(const std::vector<Change>& changes) {
    struct Entry {
        ParamKey Key;
        ChangedText Text;
    };
    std::vector<Entry> entries;
    for (const Change& c : changes) {
        const bool name = c.Key.Id == Param::Name;
        const std::string oldText = name ? c.OldName : CodeText(c.Key.Id, c.Old);
        const std::string newText = name ? c.NewName : CodeText(c.Key.Id, c.New);
        const auto same = [&](const Entry& e) { return e.Key == c.Key; };
        if (auto it = std::find_if(entries.begin(), entries.end(), same); it != entries.end()) {
            it->Text.New = newText;
            continue;
        }
        entries.push_back({c.Key, {ChannelNames::Of(c.Key.Channel), SetWord(c.Key), oldText, newText}});
    }
    std::vector<ChangedText> out;
    for (Entry& e : entries)
        if (e.Text.Old != e.Text.New)
            out.push_back(std::move(e.Text));
    return out;
}

std::string SetJson(std::string_view device, const std::vector<ChangedText>& changed, long long seq) {
    std::string s = "{";
    Members m(s);
    m.Text("device", device);
    m.Int("seq", seq);
    m.Raw("changed", ChangedArray(changed));
    return s + "}";
}

std::string ChangeEventJson(std::string_view device, const ChangedText& c, long long seq) {
    std::string s = "{";
    Members m(s);
    m.Text("device", device);
    m.Text("channel", c.Channel);
    m.Text("param", c.Param);
    m.Text("value", c.New);
    m.Int("seq", seq);
    return s + "}";
}

std::string VolumeJson(std::string_view device, const MasterVolume::Result& r, int masterCode, bool muted,
                       const std::vector<ChangedText>& changed, long long seq) {
    std::string s = "{";
    Members m(s);
    m.Text("device", device);
    m.Int("seq", seq);
    m.Text("master_db", GainDb(masterCode));
    m.Text("moved_db", LinearText({GainScale.Step, 0.0, -GainScale.Max, GainScale.Max}, ModeLinear, r.Moved));
    switch (r.Stopped) {
    case MasterVolume::Stop::None:
        m.Raw("stopped", "null");
        break;
    case MasterVolume::Stop::Top:
        m.Text("stopped", "top");
        break;
    case MasterVolume::Stop::Bottom:
        m.Text("stopped", "bottom");
        break;
    }
    m.Bool("mute", muted);
    m.Raw("changed", ChangedArray(changed));
    return s + "}";
}

std::string StoreJson(std::string_view device, int program, std::string_view name, bool verify) {
    std::string s = "{";
    Members m(s);
    m.Text("device", device);
    m.Raw("program", ProgramText(program));
    m.Text("name", name);
    if (verify)
        m.Bool("verified", true);
    return s + "}";
}

std::string StoreDiffersJson(std::string_view message, const std::vector<std::string>& lines) {
    std::string s = "{";
    Members m(s);
    m.Text("error", message);
    std::string list = "[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            list += ',';
        AppendJsonString(list, lines[i]);
    }
    m.Raw("differences", list + "]");
    return s + "}";
}

std::string AllJson(const std::vector<DeviceOutcome>& outcomes) {
    std::string s = "{\"results\":[";
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (i)
            s += ',';
        s += '{';
        Members m(s);
        m.Text("device", outcomes[i].Device);
        m.Int("status", outcomes[i].Status);
        m.Raw("reply", outcomes[i].Json);
        s += '}';
    }
    return s + "]}";
}
