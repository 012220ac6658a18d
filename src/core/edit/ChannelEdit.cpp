#include "ChannelEdit.h"

#include <algorithm>

namespace {

using Names = std::vector<ParamKey>;

// Every parameter of a channel, in an order that replays correctly: a band's
// type before its frequency (a shelf type moves the frequency), its gain before
// its bypass (the gain sets the bypass).
Names KeysOf(int wire) {
    Names keys;
    for (const ParamInfo& p : ParamTable()) {
        if (p.Id == Param::Name || p.Family != FilterFamily::None || !Applies(p, wire))
            continue;
        if (std::none_of(keys.begin(), keys.end(), [&](const ParamKey& k) { return k.Id == p.Id; }))
            keys.push_back({wire, p.Id, 0});
    }
    for (int f = 0; f < CEQ::BandCount; ++f) {
        for (Param id : {Param::BandType, Param::BandFreq, Param::BandBandwidth, Param::BandGain,
                         Param::BandSlope, Param::BandBypass})
            keys.push_back({wire, id, f});
    }
    for (int f : {CEQ::HighPassIndex, CEQ::LowPassIndex}) {
        for (Param id : {Param::XoverFreq, Param::XoverAlign, Param::XoverSlope})
            keys.push_back({wire, id, f});
    }
    return keys;
}

Names FilterKeys(int wire, int filter) {
    if (filter >= CEQ::BandCount)
        return {{wire, Param::XoverFreq, filter},
                {wire, Param::XoverAlign, filter},
                {wire, Param::XoverSlope, filter}};
    return {{wire, Param::BandType, filter},      {wire, Param::BandFreq, filter},
            {wire, Param::BandBandwidth, filter}, {wire, Param::BandGain, filter},
            {wire, Param::BandSlope, filter},     {wire, Param::BandBypass, filter}};
}

std::vector<int> Snapshot(const CAudio_Data& image, const Names& keys) {
    std::vector<int> codes;
    codes.reserve(keys.size());
    for (const ParamKey& k : keys)
        codes.push_back(GetCode(image, k));
    return codes;
}

// Adds what differs between two snapshots. The key that was set goes last,
// so that what its setter moved is replayed around it in the right order.
void AddDiff(EditStep& step, const Names& keys, const std::vector<int>& before, const std::vector<int>& after,
             const ParamKey& main) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == main || before[i] == after[i])
            continue;
        step.Changes.push_back({keys[i], before[i], after[i], {}, {}});
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == main && before[i] != after[i])
            step.Changes.push_back({keys[i], before[i], after[i], {}, {}});
    }
}

// Sets one code through its setter, which marks it for sending even when it
// is the value held, and records what changed: a write of the value held
// leaves nothing to take back.
void SetRecorded(CAudio_Data& image, EditStep& step, const ParamKey& key, int code) {
    const Names keys = key.Filter >= 0 && (InfoOf(key.Id).Family != FilterFamily::None)
                           ? FilterKeys(key.Channel, key.Filter)
                           : Names{key};
    const std::vector<int> before = Snapshot(image, keys);
    SetCode(image, key, code);
    AddDiff(step, keys, before, Snapshot(image, keys), key);
}

bool InRange(const ParamInfo& info, int code) {
    return code >= info.Min && code <= info.Max;
}

bool Follows(Param id) {
    return id != Param::Mute && id != Param::Source && id != Param::Name;
}

const int ZeroDbGainCode = EqGainCodeOf(0.0);

// Whether the new code is taken on the edited channel itself, and if not, why.
EditRefusal Refusal(const CAudio_Data& image, const ParamKey& key, int code) {
    const CEQ& eq = image.Channel(key.Channel).Eq();
    switch (key.Id) {
    case Param::BandFreq:
        return code < BandFreqMin(eq.Filter(key.Filter).Type()) ? EditRefusal::BelowShelfSplit
                                                                : EditRefusal::None;
    case Param::BandType:
        // The device's input bands are peaking bands only.
        return ChannelNames::IsInput(key.Channel) && code != CFilter::Peaking ? EditRefusal::PeakingOnly
                                                                              : EditRefusal::None;
    case Param::BandBypass:
        // A band at 0.0 dB does nothing; it stays bypassed.
        return code == 0 && eq.Filter(key.Filter).GainCode() == ZeroDbGainCode ? EditRefusal::BypassedAtZeroDb
                                                                               : EditRefusal::None;
    case Param::XoverFreq:
        return (key.Filter == CEQ::HighPassIndex ? code > eq.LowPass().Freq() : code < eq.HighPass().Freq())
                   ? EditRefusal::CrossoverOrder
                   : EditRefusal::None;
    default:
        return EditRefusal::None;
    }
}

// Parameters whose setter is skipped when the value is the one held (the
// crossover's frequency and slope, and the rest, are written every time).
bool SkipsWhenHeld(Param id) {
    switch (id) {
    case Param::BandFreq:
    case Param::BandType:
    case Param::BandBandwidth:
    case Param::BandGain:
    case Param::BandSlope:
    case Param::BandBypass:
    case Param::XoverAlign:
    case Param::Source:
        return true;
    default:
        return false;
    }
}

} // namespace

bool EditStep::Touches(int wire) const {
    return std::any_of(Changes.begin(), Changes.end(),
                       [wire](const Change& c) { return c.Key.Channel == wire; });
}

int LinkedPartner(const AppState& links, int wire) {
    switch (wire) {
    case 0:
    case 1:
        return links.LinkInputs ? 1 - wire : -1;
    case 2:
    case 3:
        return links.LinkOut12 ? 5 - wire : -1;
    case 4:
    case 5:
        return links.LinkOut34 ? 9 - wire : -1;
    default:
        return -1;
    }
}

EditResult ApplyEdit(CAudio_Data& image, const AppState& links, const ParamKey& key, int code) {
    EditResult result;
    const auto refuse = [&result](EditRefusal why) {
        result.Outcome = EditOutcome::Refused;
        result.Why = why;
        return result;
    };
    if (key.Channel < 0 || key.Channel >= ChannelNames::Count || key.Id == Param::Name)
        return refuse(EditRefusal::OutOfRange);
    const ParamInfo& info = InfoOf(key.Id);
    // What no entry box would pass on reaches neither channel.
    if (!Applies(info, key.Channel))
        return refuse(EditRefusal::WrongChannel);
    if (!InRange(info, code))
        return refuse(EditRefusal::OutOfRange);
    result.Why = Refusal(image, key, code);
    if (result.Why != EditRefusal::None)
        result.Outcome = EditOutcome::Refused;
    else if (SkipsWhenHeld(key.Id) && code == GetCode(image, key))
        result.Outcome = EditOutcome::Unchanged;
    else
        result.Outcome = EditOutcome::Applied;
    if (result.Outcome == EditOutcome::Applied)
        SetRecorded(image, result.Step, key, code);

    const int partner = Follows(key.Id) ? LinkedPartner(links, key.Channel) : -1;
    if (partner < 0)
        return result;
    // The crossover and alignment rules send the partner the channel's value
    // even when the channel itself kept its own; the other parameters follow
    // only what the channel took.
    const bool always = key.Id == Param::XoverFreq || key.Id == Param::XoverAlign;
    if (result.Outcome != EditOutcome::Applied && !always)
        return result;
    SetRecorded(image, result.Step, {partner, key.Id, key.Filter}, GetCode(image, key));
    return result;
}

EditResult ApplyName(CAudio_Data& image, int wire, const std::string& name) {
    EditResult result;
    if (wire < 0 || wire >= ChannelNames::Count ||
        name.size() > static_cast<std::size_t>(CAudio_Channel::NameLength)) {
        result.Outcome = EditOutcome::Refused;
        return result;
    }
    CAudio_Channel& ch = image.Channel(wire);
    Change c{{wire, Param::Name, 0}, 0, 0, ch.Name(), name};
    ch.SetName(name);
    c.NewName = ch.Name();
    result.Outcome = EditOutcome::Applied;
    result.Step.Changes.push_back(std::move(c));
    return result;
}

namespace {

EditResult CopySettings(CAudio_Data& image, int source, int target, bool isInput, bool markAll) {
    EditResult result;
    const int count = isInput ? CAudio_Data::InputCount() : CAudio_Data::OutputCount();
    if (source < 0 || target < 0 || source >= count || target >= count || source == target)
        return result;
    const int wire = ChannelNames::Wire(isInput, target);
    const Names keys = KeysOf(wire);
    const std::vector<int> before = Snapshot(image, keys);
    if (isInput) {
        image.Input(target).CopySettings(image.Input(source));
    } else {
        if (markAll)
            image.Output(target).MarkAll();
        image.Output(target).CopySettings(image.Output(source));
    }
    image.Channel(wire).ComputeCurve();
    AddDiff(result.Step, keys, before, Snapshot(image, keys), ParamKey{-1, Param::Name, 0});
    result.Outcome = EditOutcome::Applied;
    return result;
}

} // namespace

EditResult CopyChannel(CAudio_Data& image, int source, int target, bool isInput) {
    return CopySettings(image, source, target, isInput, !isInput);
}

namespace {
bool& LinkFlag(AppState& links, int pair) {
    return pair == 0 ? links.LinkInputs : (pair == 1 ? links.LinkOut12 : links.LinkOut34);
}
} // namespace

EditResult SetLink(CAudio_Data& image, AppState& links, int pair, bool on) {
    EditResult result;
    if (pair < 0 || pair > 2)
        return result;
    bool& flag = LinkFlag(links, pair);
    const LinkChange change{pair, flag, on};
    flag = on;
    if (on) {
        if (pair == 0) {
            result = CopySettings(image, 0, 1, true, false);
        } else {
            const int first = pair == 1 ? 0 : 2;
            result = CopySettings(image, first, first + 1, false, false);
            const ParamKey pol{ChannelNames::Wire(false, first + 1), Param::Polarity, 0};
            const int old = GetCode(image, pol);
            const int now = image.Output(first).Polarity();
            SetCode(image, pol, now);
            if (old != now)
                result.Step.Changes.push_back({pol, old, now, {}, {}});
        }
    }
    result.Outcome = EditOutcome::Applied;
    if (change.Old != change.New)
        result.Step.Links.push_back(change);
    return result;
}

int SourceAfterClick(int oldSource, bool aClicked) {
    // 0 = A only, 1 = B only, 2 = both.
    if (aClicked)
        return oldSource == 0 ? 0 : (oldSource == 1 ? 2 : 1);
    return oldSource == 1 ? 1 : (oldSource == 0 ? 2 : 0);
}

void Replay(CAudio_Data& image, const EditStep& step, bool undo) {
    // A band's frequency and bypass are set last: the type and gain setters
    // move them, and they move nothing themselves, so the image ends exactly
    // as recorded whatever the order of the changes.
    const auto dependent = [](const Change& c) {
        return c.Key.Id == Param::BandFreq || c.Key.Id == Param::BandBypass;
    };
    for (bool second : {false, true}) {
        const auto apply = [&](const Change& c) {
            if (dependent(c) != second)
                return;
            if (c.Key.Id == Param::Name)
                image.Channel(c.Key.Channel).SetName(undo ? c.OldName : c.NewName);
            else
                SetCode(image, c.Key, undo ? c.Old : c.New);
        };
        if (undo)
            std::for_each(step.Changes.rbegin(), step.Changes.rend(), apply);
        else
            std::for_each(step.Changes.begin(), step.Changes.end(), apply);
    }
}

void Replay(CAudio_Data& image, AppState& links, const EditStep& step, bool undo) {
    Replay(image, step, undo);
    for (const LinkChange& c : step.Links)
        LinkFlag(links, c.Pair) = undo ? c.Old : c.New;
}

std::vector<ParamKey> ChannelKeys(int wire) {
    return KeysOf(wire);
}
