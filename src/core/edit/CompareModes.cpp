#include "CompareModes.h"

namespace {

bool IsBandParam(Param id) {
    return InfoOf(id).Family == FilterFamily::Band;
}

} // namespace

EditStep CompareModes::WriteDifferences(CAudio_Data& image, const CAudio_Data& target) {
    EditStep step;
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire) {
        const std::string now = image.Channel(wire).Name();
        const std::string wanted = target.Channel(wire).Name();
        if (now != wanted)
            step.Changes.push_back({{wire, Param::Name, 0}, 0, 0, now, wanted});
        for (const ParamKey& key : ChannelKeys(wire)) {
            const int from = GetCode(image, key);
            const int to = GetCode(target, key);
            if (from != to)
                step.Changes.push_back({key, from, to, {}, {}});
        }
    }
    Replay(image, step, false);
    // A setter moves what depends on it (a gain of 0.0 dB bypasses its band,
    // a shelf type moves its frequency) even where the two sides agree: set
    // those back. Their band is marked already, so no frame more goes out.
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire) {
        for (const ParamKey& key : ChannelKeys(wire)) {
            const int to = GetCode(target, key);
            if (GetCode(image, key) != to)
                SetCode(image, key, to);
        }
    }
    return step;
}

CompareModes::BandStates CompareModes::BypassStates(const CAudio_Data& image) {
    BandStates states{};
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire)
        for (int k = 0; k < CEQ::BandCount; ++k)
            states[static_cast<std::size_t>(wire)][static_cast<std::size_t>(k)] =
                image.Channel(wire).Eq().Filter(k).Bypass();
    return states;
}

void CompareModes::SetBypassStates(CAudio_Data& image, const BandStates& states) {
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire)
        for (int k = 0; k < CEQ::BandCount; ++k) {
            const ParamKey key{wire, Param::BandBypass, k};
            const int state = states[static_cast<std::size_t>(wire)][static_cast<std::size_t>(k)];
            if (GetCode(image, key) != state)
                SetCode(image, key, state);
        }
}

namespace {
// Every band bypassed.
std::array<std::array<int, CEQ::BandCount>, CAudio_Data::ChannelCount> AllBypassed() {
    std::array<std::array<int, CEQ::BandCount>, CAudio_Data::ChannelCount> states{};
    for (auto& channel : states)
        channel.fill(1);
    return states;
}
} // namespace

void CompareModes::StartAb(const CAudio_Data& image, const EditHistory& history) {
    Other = std::make_unique<CAudio_Data>(ForStoring(image));
    OtherHistory = history;
    LiveSide = AbSide::B;
}

EditResult CompareModes::SwitchAb(CAudio_Data& image, ChannelEditor& editor) {
    EditResult result;
    if (!Other || editor.Steps().InGroup()) {
        result.Outcome = EditOutcome::Refused;
        return result;
    }
    auto kept = std::make_unique<CAudio_Data>(ForStoring(image));
    CAudio_Data target = *Other;
    if (Bypassed) {
        Own = BypassStates(target);
        SetBypassStates(target, AllBypassed());
    }
    result.Step = WriteDifferences(image, target);
    Other = std::move(kept);
    editor.SwapHistory(OtherHistory);
    LiveSide = LiveSide == AbSide::A ? AbSide::B : AbSide::A;
    result.Outcome = result.Step.Empty() ? EditOutcome::Unchanged : EditOutcome::Applied;
    return result;
}

void CompareModes::StopAb() {
    Other.reset();
    OtherHistory.Clear();
    LiveSide = AbSide::B;
}

EditResult CompareModes::SetEqBypass(CAudio_Data& image, bool on) {
    EditResult result;
    if (on == Bypassed)
        return result;
    if (on)
        Own = BypassStates(image);
    const BandStates wanted = on ? AllBypassed() : Own;
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire)
        for (int k = 0; k < CEQ::BandCount; ++k) {
            const ParamKey key{wire, Param::BandBypass, k};
            const int from = GetCode(image, key);
            const int to = wanted[static_cast<std::size_t>(wire)][static_cast<std::size_t>(k)];
            if (from == to)
                continue;
            SetCode(image, key, to);
            result.Step.Changes.push_back({key, from, to, {}, {}});
        }
    Bypassed = on;
    result.Outcome = result.Step.Empty() ? EditOutcome::Unchanged : EditOutcome::Applied;
    return result;
}

CAudio_Data CompareModes::ForStoring(const CAudio_Data& image) const {
    CAudio_Data copy;
    copy.AssignStored(image.Stored());
    if (Bypassed)
        SetBypassStates(copy, Own);
    return copy;
}

EditResult CompareModes::BeforeBandEdit(CAudio_Data& image, const ParamKey& key) {
    if (!Bypassed || !IsBandParam(key.Id))
        return {};
    return SetEqBypass(image, false);
}

void CompareModes::Reset() {
    StopAb();
    Bypassed = false;
    Own = {};
}
