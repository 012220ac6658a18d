#include "MasterVolume.h"

#include <algorithm>

#include "ChannelParams.h"

namespace {

ParamKey GainKey(int output) {
    return {ChannelNames::Wire(false, output), Param::Gain, 0};
}
ParamKey MuteKey(int output) {
    return {ChannelNames::Wire(false, output), Param::Mute, 0};
}

void Edit(CAudio_Data& image, const AppState& links, const ParamKey& key, int code,
          std::vector<Change>& changes) {
    EditResult r = ApplyEdit(image, links, key, code);
    for (Change& c : r.Step.Changes)
        changes.push_back(std::move(c));
}

} // namespace

int MasterVolume::LevelCode(const CAudio_Data& image) {
    int level = GainScale.Min;
    for (int o = 0; o < Outputs; ++o)
        level = std::max(level, image.Output(o).Gain());
    return level;
}

MasterVolume::Result MasterVolume::Apply(CAudio_Data& image, const AppState& links,
                                         const VolumeRequest& request) {
    Result result;
    if (request.Type == VolumeRequest::Kind::Mute) {
        if (request.Mute && !AllMuted) {
            for (int o = 0; o < Outputs; ++o)
                Own[static_cast<std::size_t>(o)] = GetCode(image, MuteKey(o));
            AllMuted = true;
            MuteAll(image, links, result.Changes);
        } else if (!request.Mute && AllMuted) {
            AllMuted = false;
            for (int o = 0; o < Outputs; ++o)
                Edit(image, links, MuteKey(o), Own[static_cast<std::size_t>(o)], result.Changes);
        }
        return result;
    }
    int low = GainScale.Max;
    int high = GainScale.Min;
    for (int o = 0; o < Outputs; ++o) {
        low = std::min(low, image.Output(o).Gain());
        high = std::max(high, image.Output(o).Gain());
    }
    const int wanted = request.Type == VolumeRequest::Kind::Step ? request.Steps : request.LevelCode - high;
    // The outputs keep their differences: the move stops where the first
    // of them reaches an end of the range.
    const int down = GainScale.Min - low;
    const int up = GainScale.Max - high;
    result.Moved = std::clamp(wanted, down, up);
    if (wanted > up)
        result.Stopped = Stop::Top;
    else if (wanted < down)
        result.Stopped = Stop::Bottom;
    if (result.Moved == 0)
        return result;
    // Taken from a snapshot: a linked partner follows its channel, and
    // would otherwise be moved twice.
    std::array<int, Outputs> gains{};
    for (int o = 0; o < Outputs; ++o)
        gains[static_cast<std::size_t>(o)] = image.Output(o).Gain();
    for (int o = 0; o < Outputs; ++o)
        Edit(image, links, GainKey(o), gains[static_cast<std::size_t>(o)] + result.Moved, result.Changes);
    return result;
}

void MasterVolume::OwnMuteSet(int output, int muteCode) {
    if (AllMuted && output >= 0 && output < Outputs)
        Own[static_cast<std::size_t>(output)] = muteCode;
}

std::vector<Change> MasterVolume::Reapply(CAudio_Data& image, const AppState& links, bool newProgram) {
    std::vector<Change> changes;
    if (!AllMuted)
        return changes;
    if (newProgram)
        for (int o = 0; o < Outputs; ++o)
            Own[static_cast<std::size_t>(o)] = GetCode(image, MuteKey(o));
    MuteAll(image, links, changes);
    return changes;
}

void MasterVolume::MuteAll(CAudio_Data& image, const AppState& links, std::vector<Change>& changes) {
    for (int o = 0; o < Outputs; ++o)
        Edit(image, links, MuteKey(o), 1, changes);
}
