#include "ChannelParams.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

constexpr std::array<const char*, ChannelNames::Count> Channels = {"CHA",  "CHB",  "Out1",
                                                                   "Out2", "Out3", "Out4"};

// Command words by code. Where the program shows a word, it is the same one.
constexpr std::array<const char*, 2> OffOn = {"off", "on"};
constexpr std::array<const char*, 2> Polarities = {"+", "-"};
constexpr std::array<const char*, 3> Sources = {"A", "B", "AB"};
constexpr std::array<const char*, 6> Releases = {"2X", "4X", "6X", "8X", "16X", "32X"};
constexpr std::array<const char*, 3> BandTypes = {"PEQ", "Lo", "Hi"};
constexpr std::array<const char*, 2> ShelfSlopes = {"6", "12"};
constexpr std::array<const char*, 3> Alignments = {"L_R", "Bessel", "BTWorth"};
constexpr std::array<const char*, 4> XoverSlopes = {"12dB", "18dB", "24dB", "48dB"};

using K = ChannelKinds;
using F = FilterFamily;
using T = TextKind;

const std::array<ParamInfo, 23> Table = {{
    {"name", Param::Name, K::Both, F::None, 0, 0, T::NameText},
    {"mute", Param::Mute, K::Both, F::None, 0, 1, T::Choice, 0, nullptr, OffOn},
    {"polarity", Param::Polarity, K::Both, F::None, 0, 1, T::Choice, 0, nullptr, Polarities},
    {"source", Param::Source, K::Outputs, F::None, 0, 2, T::Choice, 0, nullptr, Sources},
    {"gain", Param::Gain, K::Both, F::None, GainScale.Min, GainScale.Max, T::Linear, ModeLinear, &GainScale},
    {"delay", Param::Delay, K::Both, F::None, 0, DelayMaxCode, T::Delay, ModeDelayMs},
    {"delay-cm", Param::Delay, K::Both, F::None, 0, DelayMaxCode, T::Delay, ModeDelayCm},
    {"delay-ft", Param::Delay, K::Both, F::None, 0, DelayMaxCode, T::Delay, ModeDelayFt},
    {"gate-threshold", Param::GateThreshold, K::Inputs, F::None, GateThresholdScale.Min,
     GateThresholdScale.Max, T::Linear, ModeLinearInt, &GateThresholdScale},
    {"gate-attack", Param::GateAttack, K::Inputs, F::None, 0, AttackMaxCode, T::Attack, ModeAttack},
    {"gate-release", Param::GateRelease, K::Inputs, F::None, 0, ReleaseMaxCode, T::Choice, 0, nullptr,
     Releases},
    {"limit-threshold", Param::LimThreshold, K::Outputs, F::None, LimThresholdScale.Min,
     LimThresholdScale.Max, T::Linear, ModeLinear, &LimThresholdScale},
    {"limit-attack", Param::LimAttack, K::Outputs, F::None, 0, AttackMaxCode, T::Attack, ModeAttack},
    {"limit-release", Param::LimRelease, K::Outputs, F::None, 0, ReleaseMaxCode, T::Choice, 0, nullptr,
     Releases},
    {"type", Param::BandType, K::Both, F::Band, 0, 2, T::Choice, 0, nullptr, BandTypes},
    {"freq", Param::BandFreq, K::Both, F::Band, MinFreqHz, MaxFreqHz, T::Freq, ModeEqFreq},
    {"bw", Param::BandBandwidth, K::Both, F::Band, 0, BandwidthMaxCode, T::Bandwidth, ModeBandwidth},
    {"gain", Param::BandGain, K::Both, F::Band, EqGainScale.Min, EqGainScale.Max, T::Linear, ModeLinear,
     &EqGainScale},
    {"slope", Param::BandSlope, K::Both, F::Band, 0, 1, T::Choice, 0, nullptr, ShelfSlopes},
    {"bypass", Param::BandBypass, K::Both, F::Band, 0, 1, T::Choice, 0, nullptr, OffOn},
    {"freq", Param::XoverFreq, K::Both, F::Crossover, MinFreqHz, MaxFreqHz, T::Freq, ModeHighPassFreq},
    {"align", Param::XoverAlign, K::Both, F::Crossover, 0, 2, T::Choice, 0, nullptr, Alignments},
    {"slope", Param::XoverSlope, K::Both, F::Crossover, 0, 3, T::Choice, 0, nullptr, XoverSlopes},
}};

CFilter& FilterOf(CAudio_Data& image, const ParamKey& key) {
    return image.Channel(key.Channel).Eq().Filter(key.Filter);
}
const CFilter& FilterOf(const CAudio_Data& image, const ParamKey& key) {
    return image.Channel(key.Channel).Eq().Filter(key.Filter);
}

} // namespace

namespace ChannelNames {
const char* Of(int wire) {
    return wire >= 0 && wire < Count ? Channels[static_cast<std::size_t>(wire)] : "";
}
int Find(std::string_view name) {
    for (int i = 0; i < Count; ++i) {
        if (SameWord(name, Channels[static_cast<std::size_t>(i)]))
            return i;
    }
    return -1;
}
} // namespace ChannelNames

std::span<const ParamInfo> ParamTable() {
    return Table;
}

const ParamInfo& InfoOf(Param id) {
    for (const ParamInfo& p : Table) {
        if (p.Id == id)
            return p;
    }
    return Table[0];
}

const ParamInfo* FindSetParam(std::string_view word, ParamKey& key) {
    F family = F::None;
    int filter = 0;
    std::string_view rest = word;
    if (word.size() > 4 && SameWord(word.substr(0, 2), "eq") && word[2] >= '1' && word[2] <= '6' &&
        word[3] == '-') {
        family = F::Band;
        filter = word[2] - '1';
        rest = word.substr(4);
    } else if (word.size() > 3 &&
               (SameWord(word.substr(0, 3), "hp-") || SameWord(word.substr(0, 3), "lp-"))) {
        family = F::Crossover;
        filter =
            std::tolower(static_cast<unsigned char>(word[0])) == 'h' ? CEQ::HighPassIndex : CEQ::LowPassIndex;
        rest = word.substr(3);
    }
    for (const ParamInfo& p : ParamTable()) {
        if (p.Family == family && SameWord(p.SetName, rest)) {
            key.Id = p.Id;
            key.Filter = filter;
            return &p;
        }
    }
    return nullptr;
}

bool Applies(const ParamInfo& info, int wire) {
    switch (info.Kinds) {
    case K::Inputs:
        return ChannelNames::IsInput(wire);
    case K::Outputs:
        return !ChannelNames::IsInput(wire);
    case K::Both:
        break;
    }
    return true;
}

std::string ChoiceList(const ParamInfo& info) {
    std::string text;
    for (const char* w : info.Words)
        text += (text.empty() ? "" : "|") + std::string(w);
    return text;
}

int ChoiceOf(const ParamInfo& info, std::string_view word) {
    for (std::size_t i = 0; i < info.Words.size(); ++i) {
        if (SameWord(word, info.Words[i]))
            return static_cast<int>(i);
    }
    return -1;
}

int GetCode(const CAudio_Data& image, const ParamKey& key) {
    const CAudio_Channel& ch = image.Channel(key.Channel);
    const bool input = ChannelNames::IsInput(key.Channel);
    const int index = ChannelNames::Index(key.Channel);
    switch (key.Id) {
    case Param::Name:
        return 0;
    case Param::Mute:
        return ch.On() ? 0 : 1;
    case Param::Polarity:
        return ch.Polarity();
    case Param::Source:
        return input ? 0 : image.Output(index).Source();
    case Param::Gain:
        return ch.Gain();
    case Param::Delay:
        return ch.Delay();
    case Param::GateThreshold:
        return input ? image.Input(index).GateThreshold() : 0;
    case Param::GateAttack:
        return input ? image.Input(index).GateAttack() : 0;
    case Param::GateRelease:
        return input ? image.Input(index).GateRelease() : 0;
    case Param::LimThreshold:
        return input ? 0 : image.Output(index).LimThreshold();
    case Param::LimAttack:
        return input ? 0 : image.Output(index).LimAttack();
    case Param::LimRelease:
        return input ? 0 : image.Output(index).LimRelease();
    case Param::BandType:
        return FilterOf(image, key).Type();
    case Param::BandFreq:
    case Param::XoverFreq:
        return FilterOf(image, key).Freq();
    case Param::BandBandwidth:
        return FilterOf(image, key).BandwidthCode();
    case Param::BandGain:
        return FilterOf(image, key).GainCode();
    case Param::BandSlope:
    case Param::XoverSlope:
        return FilterOf(image, key).Slope();
    case Param::BandBypass:
        return FilterOf(image, key).Bypass();
    case Param::XoverAlign:
        return FilterOf(image, key).XoverType();
    }
    return 0;
}

void SetCode(CAudio_Data& image, const ParamKey& key, int code) {
    CAudio_Channel& ch = image.Channel(key.Channel);
    const bool input = ChannelNames::IsInput(key.Channel);
    const int index = ChannelNames::Index(key.Channel);
    switch (key.Id) {
    case Param::Name:
        return;
    case Param::Mute:
        return ch.SetOn(code ? 0 : 1);
    case Param::Polarity:
        return ch.SetPolarity(code);
    case Param::Source:
        if (!input)
            image.Output(index).SetSource(code);
        return;
    case Param::Gain:
        return ch.SetGain(code);
    case Param::Delay:
        return ch.SetDelay(code);
    case Param::GateThreshold:
        if (input)
            image.Input(index).SetGateThreshold(code);
        return;
    case Param::GateAttack:
        if (input)
            image.Input(index).SetGateAttack(code);
        return;
    case Param::GateRelease:
        if (input)
            image.Input(index).SetGateRelease(code);
        return;
    case Param::LimThreshold:
        if (!input)
            image.Output(index).SetLimThreshold(code);
        return;
    case Param::LimAttack:
        if (!input)
            image.Output(index).SetLimAttack(code);
        return;
    case Param::LimRelease:
        if (!input)
            image.Output(index).SetLimRelease(code);
        return;
    case Param::BandType:
        return FilterOf(image, key).SetType(code);
    case Param::BandFreq:
    case Param::XoverFreq:
        return FilterOf(image, key).SetFreq(code);
    case Param::BandBandwidth:
        return FilterOf(image, key).SetBandwidthCode(code);
    case Param::BandGain:
        return FilterOf(image, key).SetGainCode(code);
    case Param::BandSlope:
    case Param::XoverSlope:
        return FilterOf(image, key).SetSlope(code);
    case Param::BandBypass:
        return FilterOf(image, key).SetBypass(code);
    case Param::XoverAlign:
        return FilterOf(image, key).SetXoverType(code);
    }
}

int BandFreqMin(int type) {
    return type == CFilter::HighShelf ? CFilter::ShelfSplitHz : MinFreqHz;
}

int BandFreqStepMax(int type) {
    return type == CFilter::LowShelf ? CFilter::ShelfSplitHz : MaxFreqHz;
}

ParseResult ParseTyped(const ParamInfo& info, std::string_view text, int oldCode, int minFreq) {
    switch (info.Text) {
    case T::Linear:
        return ParseLinear(*info.Scale, info.Mode, text, oldCode);
    case T::Delay:
        return ParseDelay(info.Mode, text, oldCode);
    case T::Attack:
        return ParseAttack(text, oldCode);
    case T::Bandwidth:
        return ParseBandwidth(text, oldCode);
    case T::Freq:
        return ParseFreq(text, minFreq, oldCode);
    case T::Choice:
    case T::NameText:
        break;
    }
    return {false, false, oldCode};
}

std::string SetWord(const ParamKey& key) {
    const ParamInfo& info = InfoOf(key.Id);
    switch (info.Family) {
    case F::Band:
        return "eq" + std::to_string(key.Filter + 1) + "-" + std::string(info.SetName);
    case F::Crossover:
        return (key.Filter == CEQ::HighPassIndex ? "hp-" : "lp-") + std::string(info.SetName);
    case F::None:
        break;
    }
    return std::string(info.SetName);
}

std::string CodeText(Param id, int code) {
    const ParamInfo& info = InfoOf(id);
    switch (info.Text) {
    case T::Choice:
        if (code >= 0 && static_cast<std::size_t>(code) < info.Words.size())
            return info.Words[static_cast<std::size_t>(code)];
        return std::to_string(code);
    case T::Linear:
        return LinearText(*info.Scale, info.Mode, code);
    case T::Delay:
        return DelayText(info.Mode, code);
    case T::Attack:
        return AttackText(code);
    case T::Bandwidth:
        return BandwidthText(code);
    case T::Freq:
        return FreqText(info.Mode, code);
    case T::NameText:
        break;
    }
    return {};
}

std::string ParamText(const CAudio_Data& image, const ParamKey& key) {
    if (key.Id == Param::Name)
        return image.Channel(key.Channel).Name();
    return CodeText(key.Id, GetCode(image, key));
}

std::string_view UnitOf(Param id) {
    switch (id) {
    case Param::Gain:
    case Param::BandGain:
    case Param::BandSlope:
        return "dB";
    case Param::GateThreshold:
    case Param::LimThreshold:
        return "dBu";
    case Param::Delay:
    case Param::GateAttack:
    case Param::LimAttack:
        return "ms";
    case Param::BandFreq:
    case Param::XoverFreq:
        return "Hz";
    case Param::BandBandwidth:
        return "oct";
    default:
        return {};
    }
}

std::string ShownText(Param id, int code) {
    std::string text = CodeText(id, code);
    const ParamInfo& info = InfoOf(id);
    // As the text reads: a level shown as 0.0 gets no sign.
    const bool positive =
        !text.empty() && text[0] != '-' && text.find_first_of("123456789") != std::string::npos;
    if (info.Text == T::Linear && info.Scale->Offset > 0 && positive)
        text.insert(0, "+");
    const std::string_view unit = UnitOf(id);
    if (!unit.empty())
        text += " " + std::string(unit);
    return text;
}
