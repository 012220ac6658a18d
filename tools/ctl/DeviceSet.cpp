#include "DeviceSet.h"

#include <algorithm>
#include <cctype>

#include "ChannelEdit.h"
#include "Session.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The entry boxes' outcome: a new code, "Out of Range", or text that is no number.
bool Typed(const ParseResult& r, const SetRequest& q, int& code, std::string& error) {
    if (r.OutOfRange) {
        error = q.Param + ": Out of Range: " + q.Value;
        return false;
    }
    if (!r.Changed) {
        error = q.Param + ": not a value: " + q.Value;
        return false;
    }
    code = r.Code;
    return true;
}

} // namespace

int ChannelNumberOf(const std::string& name) {
    return ChannelNames::Find(name);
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

namespace {

// What a refused edit says, in the words of `set`.
std::string RefusalText(const SetRequest& q, const ParamKey& key, EditRefusal why) {
    switch (why) {
    case EditRefusal::CrossoverOrder:
        return key.Filter == CEQ::HighPassIndex ? "hp-freq: above the low-pass frequency"
                                                : "lp-freq: below the high-pass frequency";
    case EditRefusal::PeakingOnly:
        return q.Param + ": input bands are PEQ only";
    case EditRefusal::BypassedAtZeroDb:
        return q.Param + ": a band at 0.0 dB stays bypassed";
    default:
        return q.Param + ": Out of Range: " + q.Value;
    }
}

// A refusal that only the device's own values decide (the image checked
// before connecting is a fresh one, not the device's).
bool DependsOnDevice(EditRefusal why) {
    return why == EditRefusal::BypassedAtZeroDb;
}

bool Apply(CAudio_Data& image, const SetRequest& q, std::string& error, bool judgeDeviceValues) {
    const std::string& p = q.Param;
    ParamKey key{q.Channel, Param::Gain, 0};
    const ParamInfo* info = FindSetParam(p, key);
    if (!info) {
        error = "unknown parameter " + p;
        return false;
    }
    if (!Applies(*info, q.Channel)) {
        error = p + " is for " + (info->Kinds == ChannelKinds::Inputs ? "inputs" : "outputs") + " only";
        return false;
    }
    if (info->Text == TextKind::NameText) {
        if (q.Value.size() > static_cast<std::size_t>(CAudio_Channel::NameLength) ||
            std::any_of(q.Value.begin(), q.Value.end(),
                        [](unsigned char c) { return c < 0x20 || c > 0x7E; })) {
            error = "name: at most 8 plain characters";
            return false;
        }
        ApplyName(image, q.Channel, q.Value);
        return true;
    }
    int code = 0;
    if (info->Text == TextKind::Choice) {
        code = ChoiceOf(*info, q.Value);
        if (code < 0) {
            error = p + " wants " + ChoiceList(*info) + ", not " + q.Value;
            return false;
        }
    } else {
        // A high shelf starts at the shelf split; only the lower end binds typing.
        const int band = image.Channel(q.Channel).Eq().Filter(key.Filter).Type();
        const int minFreq = info->Id == Param::BandFreq ? BandFreqMin(band) : info->Min;
        if (!Typed(ParseTyped(*info, q.Value, GetCode(image, key), minFreq), q, code, error))
            return false;
    }
    // The command line has no linked pairs: each change is the channel's own.
    const AppState unlinked;
    const EditResult r = ApplyEdit(image, unlinked, key, code);
    if (r.Outcome == EditOutcome::Refused && (judgeDeviceValues || !DependsOnDevice(r.Why))) {
        error = RefusalText(q, key, r.Why);
        return false;
    }
    return true;
}

bool ApplyAll(CAudio_Data& image, const std::vector<SetRequest>& requests, std::string& error,
              bool judgeDeviceValues) {
    CAudio_Data trial = image;
    for (const SetRequest& request : requests) {
        if (!Apply(trial, request, error, judgeDeviceValues))
            return false;
    }
    image = trial;
    return true;
}

} // namespace

bool ApplySet(CAudio_Data& image, const SetRequest& request, std::string& error) {
    return Apply(image, request, error, true);
}

bool ApplySets(CAudio_Data& image, const std::vector<SetRequest>& requests, std::string& error) {
    return ApplyAll(image, requests, error, true);
}

bool CheckSets(const std::vector<SetRequest>& requests, std::string& error) {
    // A fresh image has every band a peak filter and the crossovers wide open:
    // the widest ranges a device can have, so nothing valid is refused here.
    // Its bands are at 0.0 dB, which the device's may not be.
    CAudio_Data scratch;
    return ApplyAll(scratch, requests, error, false);
}

bool ParseCopyArgs(const std::vector<std::string>& args, int& from, int& to, std::string& error) {
    const std::string usage = "copy wants FROM TO: CHA CHB, or two of Out1 .. Out4";
    if (args.size() != 2) {
        error = usage;
        return false;
    }
    from = ChannelNames::Find(args[0]);
    to = ChannelNames::Find(args[1]);
    if (from < 0 || to < 0 || from == to || ChannelNames::IsInput(from) != ChannelNames::IsInput(to)) {
        error = usage + ", not " + args[0] + " " + args[1];
        return false;
    }
    return true;
}

void CopyOnDevice(Session& session, int from, int to) {
    const bool isInput = ChannelNames::IsInput(from);
    const int target = ChannelNames::Index(to);
    if (CopyChannel(session.DeviceImage(), ChannelNames::Index(from), target, isInput).Applied())
        session.SendCopiedChannel(isInput, target);
}
