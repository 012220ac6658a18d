#include "SetWords.h"

#include <algorithm>

namespace {

// The entry boxes' outcome: a new code, "Out of Range", or text that is no number.
bool Typed(const ParseResult& r, const SetRequest& q, int& code, std::string& error) {
    if (r.OutOfRange) {
        error = q.Param + ": Out of Range: " + Excerpt(q.Value);
        return false;
    }
    if (!r.Changed) {
        error = q.Param + ": not a value: " + Excerpt(q.Value);
        return false;
    }
    code = r.Code;
    return true;
}

void Collect(std::vector<Change>* changes, EditResult&& result) {
    if (!changes)
        return;
    for (Change& c : result.Step.Changes)
        changes->push_back(std::move(c));
}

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
        return q.Param + ": Out of Range: " + Excerpt(q.Value);
    }
}

// A refusal that only the device's own values decide (the image checked
// before connecting is a fresh one, not the device's).
bool DependsOnDevice(EditRefusal why) {
    return why == EditRefusal::BypassedAtZeroDb;
}

bool Apply(CAudio_Data& image, const SetRequest& q, std::string& error, const AppState& links,
           std::vector<Change>* changes, bool judgeDeviceValues) {
    const std::string& p = q.Param;
    ParamKey key{q.Channel, Param::Gain, 0};
    const ParamInfo* info = FindSetParam(p, key);
    if (!info) {
        error = "unknown parameter " + Excerpt(p);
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
        Collect(changes, ApplyName(image, q.Channel, q.Value));
        return true;
    }
    int code = 0;
    if (info->Text == TextKind::Choice) {
        code = ChoiceOf(*info, q.Value);
        if (code < 0) {
            error = p + " wants " + ChoiceList(*info) + ", not " + Excerpt(q.Value);
            return false;
        }
    } else {
        // A high shelf starts at the shelf split; only the lower end binds typing.
        const int band = image.Channel(q.Channel).Eq().Filter(key.Filter).Type();
        const int minFreq = info->Id == Param::BandFreq ? BandFreqMin(band) : info->Min;
        if (!Typed(ParseTyped(*info, q.Value, GetCode(image, key), minFreq), q, code, error))
            return false;
    }
    EditResult result = ApplyEdit(image, links, key, code);
    if (result.Outcome == EditOutcome::Refused) {
        if (judgeDeviceValues || !DependsOnDevice(result.Why)) {
            error = RefusalText(q, key, result.Why);
            return false;
        }
        return true;
    }
    Collect(changes, std::move(result));
    return true;
}

bool ApplyAll(CAudio_Data& image, const std::vector<SetRequest>& requests, std::string& error,
              const AppState& links, std::vector<Change>* changes, bool judgeDeviceValues) {
    CAudio_Data trial = image;
    std::vector<Change> taken;
    for (const SetRequest& request : requests) {
        if (!Apply(trial, request, error, links, changes ? &taken : nullptr, judgeDeviceValues))
            return false;
    }
    image = trial;
    if (changes)
        changes->insert(changes->end(), std::make_move_iterator(taken.begin()),
                        std::make_move_iterator(taken.end()));
    return true;
}

} // namespace

std::string Excerpt(std::string_view sent) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // A byte that starts a character, not one that continues it.
        if ((static_cast<unsigned char>(sent[i]) & 0xC0) != 0x80 && characters++ == QuoteLimit)
            return std::string(sent.substr(0, i)) + "...";
    }
    return std::string(sent);
}

bool ApplySet(CAudio_Data& image, const SetRequest& request, std::string& error, const AppState& links,
              std::vector<Change>* changes) {
    return Apply(image, request, error, links, changes, true);
}

bool ApplySets(CAudio_Data& image, const std::vector<SetRequest>& requests, std::string& error,
               const AppState& links, std::vector<Change>* changes) {
    return ApplyAll(image, requests, error, links, changes, true);
}

bool CheckSets(const std::vector<SetRequest>& requests, std::string& error) {
    // A fresh image has every band a peak filter and the crossovers wide open:
    // the widest ranges a device can have, so nothing valid is refused here.
    // Its bands are at 0.0 dB, which the device's may not be.
    CAudio_Data scratch;
    return ApplyAll(scratch, requests, error, {}, nullptr, false);
}
