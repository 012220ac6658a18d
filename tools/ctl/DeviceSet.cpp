#include "DeviceSet.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "DataDefine.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Index of `value` among `names` (case-insensitive), or -1.
template <std::size_t N> int Choice(const std::string& value, const std::array<const char*, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (Lower(value) == Lower(names[i]))
            return static_cast<int>(i);
    }
    return -1;
}

template <std::size_t N> std::string Choices(const std::array<const char*, N>& names) {
    std::string text;
    for (const char* n : names)
        text += (text.empty() ? "" : "|") + std::string(n);
    return text;
}

// The entry boxes' outcome: a new code, "Out of Range", or text that is no number.
bool Typed(const ParseResult& r, const SetRequest& q, int& code, std::string& error) {
    if (r.OutOfRange) {
        error = q.Param + ": Out of Range: " + q.Value;
        return false;
    }
    if (!r.Changed && !r.OutOfRange) {
        error = q.Param + ": not a value: " + q.Value;
        return false;
    }
    code = r.Code;
    return true;
}

bool IsInput(int channel) {
    return channel < CAudio_Data::InputCount();
}

const std::array<const char*, 2> OnOff = {"off", "on"};
const std::array<const char*, 2> Polarities = {"+", "-"};
const std::array<const char*, 3> Sources = {"A", "B", "AB"};
const std::array<const char*, 6> Releases = {"2X", "4X", "6X", "8X", "16X", "32X"};
const std::array<const char*, 3> BandTypes = {"PEQ", "Lo", "Hi"};
const std::array<const char*, 2> ShelfSlopes = {"6", "12"};
const std::array<const char*, 3> Alignments = {"L_R", "Bessel", "BTWorth"};
const std::array<const char*, 4> XoverSlopes = {"12dB", "18dB", "24dB", "48dB"};

} // namespace

int ChannelNumberOf(const std::string& name) {
    static const std::array<const char*, 6> names = {"CHA", "CHB", "Out1", "Out2", "Out3", "Out4"};
    return Choice(name, names);
}

bool ParseSetArgs(const std::vector<std::string>& args, std::vector<SetRequest>& out, std::string& error) {
    if (args.size() < 3 || args.size() % 2 == 0) {
        error = "set wants CH PARAM VALUE [PARAM VALUE]...";
        return false;
    }
    const int channel = ChannelNumberOf(args[0]);
    if (channel < 0) {
        error = "no channel " + args[0] + " (CHA, CHB, Out1 .. Out4)";
        return false;
    }
    for (std::size_t i = 1; i + 1 < args.size(); i += 2)
        out.push_back({channel, Lower(args[i]), args[i + 1]});
    return true;
}

bool ApplySet(CAudio_Data& image, const SetRequest& q, std::string& error) {
    CAudio_Channel& ch = image.Channel(q.Channel);
    const bool input = IsInput(q.Channel);
    CAudio_InData* in = input ? &image.Input(q.Channel) : nullptr;
    CAudio_OutData* out = input ? nullptr : &image.Output(q.Channel - CAudio_Data::InputCount());
    const std::string& p = q.Param;
    const auto choose = [&](const auto& names, int& index) {
        index = Choice(q.Value, names);
        if (index < 0)
            error = p + " wants " + Choices(names) + ", not " + q.Value;
        return index >= 0;
    };
    const auto wrongKind = [&](const char* kind) {
        error = p + " is for " + kind + " only";
        return false;
    };
    int code = 0;
    int index = 0;

    if (p == "name") {
        if (q.Value.size() > static_cast<std::size_t>(CAudio_Channel::NameLength) ||
            std::any_of(q.Value.begin(), q.Value.end(),
                        [](unsigned char c) { return c < 0x20 || c > 0x7E; })) {
            error = "name: at most 8 plain characters";
            return false;
        }
        ch.SetName(q.Value);
    } else if (p == "mute") {
        if (!choose(OnOff, index))
            return false;
        ch.SetOn(index == 1 ? 0 : 1);
    } else if (p == "polarity") {
        if (!choose(Polarities, index))
            return false;
        ch.SetPolarity(index);
    } else if (p == "source") {
        if (input)
            return wrongKind("outputs");
        if (!choose(Sources, index))
            return false;
        out->SetSource(index);
    } else if (p == "gain") {
        if (!Typed(ParseLinear(GainScale, ModeLinear, q.Value, ch.Gain()), q, code, error))
            return false;
        ch.SetGain(code);
    } else if (p == "delay" || p == "delay-cm" || p == "delay-ft") {
        const int mode = p == "delay" ? ModeDelayMs : p == "delay-cm" ? ModeDelayCm : ModeDelayFt;
        if (!Typed(ParseDelay(mode, q.Value, ch.Delay()), q, code, error))
            return false;
        ch.SetDelay(code);
    } else if (p == "gate-threshold" || p == "gate-attack" || p == "gate-release") {
        if (!input)
            return wrongKind("inputs");
        if (p == "gate-release") {
            if (!choose(Releases, index))
                return false;
            in->SetGateRelease(index);
        } else if (p == "gate-attack") {
            if (!Typed(ParseAttack(q.Value, in->GateAttack()), q, code, error))
                return false;
            in->SetGateAttack(code);
        } else {
            if (!Typed(ParseLinear(GateThresholdScale, ModeLinearInt, q.Value, in->GateThreshold()), q, code,
                       error))
                return false;
            in->SetGateThreshold(code);
        }
    } else if (p == "limit-threshold" || p == "limit-attack" || p == "limit-release") {
        if (input)
            return wrongKind("outputs");
        if (p == "limit-release") {
            if (!choose(Releases, index))
                return false;
            out->SetLimRelease(index);
        } else if (p == "limit-attack") {
            if (!Typed(ParseAttack(q.Value, out->LimAttack()), q, code, error))
                return false;
            out->SetLimAttack(code);
        } else {
            if (!Typed(ParseLinear(LimThresholdScale, ModeLinear, q.Value, out->LimThreshold()), q, code,
                       error))
                return false;
            out->SetLimThreshold(code);
        }
    } else if (p.size() > 4 && p.compare(0, 2, "eq") == 0 && p[2] >= '1' && p[2] <= '6' && p[3] == '-') {
        CFilter& band = ch.Eq().Filter(p[2] - '1');
        const std::string what = p.substr(4);
        if (what == "type") {
            if (!choose(BandTypes, index))
                return false;
            band.SetType(index);
        } else if (what == "freq") {
            // A high shelf starts at 2000 Hz; only the lower end binds typing.
            const int minFreq = band.Type() == 2 ? 2000 : 20;
            if (!Typed(ParseFreq(q.Value, minFreq, band.Freq()), q, code, error))
                return false;
            band.SetFreq(code);
        } else if (what == "bw") {
            if (!Typed(ParseBandwidth(q.Value, band.BandwidthCode()), q, code, error))
                return false;
            band.SetBandwidthCode(code);
        } else if (what == "gain") {
            if (!Typed(ParseLinear(EqGainScale, ModeLinear, q.Value, band.GainCode()), q, code, error))
                return false;
            band.SetGainCode(code);
        } else if (what == "slope") {
            if (!choose(ShelfSlopes, index))
                return false;
            band.SetSlope(index);
        } else if (what == "bypass") {
            if (!choose(OnOff, index))
                return false;
            band.SetBypass(index);
        } else {
            error = "unknown parameter " + p;
            return false;
        }
    } else if (p.size() > 3 && (p.compare(0, 3, "hp-") == 0 || p.compare(0, 3, "lp-") == 0)) {
        const bool high = p[0] == 'h';
        CFilter& filter = high ? ch.Eq().HighPass() : ch.Eq().LowPass();
        const std::string what = p.substr(3);
        if (what == "freq") {
            if (!Typed(ParseFreq(q.Value, 20, filter.Freq()), q, code, error))
                return false;
            // The crossover page refuses a high-pass above its low-pass.
            if (high ? code > ch.Eq().LowPass().Freq() : code < ch.Eq().HighPass().Freq()) {
                error =
                    high ? "hp-freq: above the low-pass frequency" : "lp-freq: below the high-pass frequency";
                return false;
            }
            filter.SetFreq(code);
        } else if (what == "align") {
            if (!choose(Alignments, index))
                return false;
            filter.SetXoverType(index);
        } else if (what == "slope") {
            if (!choose(XoverSlopes, index))
                return false;
            filter.SetSlope(index);
        } else {
            error = "unknown parameter " + p;
            return false;
        }
    } else {
        error = "unknown parameter " + p;
        return false;
    }
    return true;
}

bool ApplySets(CAudio_Data& image, const std::vector<SetRequest>& requests, std::string& error) {
    CAudio_Data trial = image;
    for (const SetRequest& request : requests) {
        if (!ApplySet(trial, request, error))
            return false;
    }
    image = trial;
    return true;
}

bool CheckSets(const std::vector<SetRequest>& requests, std::string& error) {
    // A fresh image has every band a peak filter and the crossovers wide open:
    // the widest ranges a device can have, so nothing valid is refused here.
    CAudio_Data scratch;
    return ApplySets(scratch, requests, error);
}
