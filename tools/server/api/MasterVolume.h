#pragma once

#include <array>
#include <vector>

#include "ApiBodies.h"
#include "AppState.h"
#include "Audio_Data.h"
#include "ChannelEdit.h"

// The master volume of one device: the gains of its four outputs moved by
// the same amount, so their differences stay, and a mute of all four that
// gives each output its own mute back. Everything goes through the edit
// layer, so the outputs' frames follow as for any edit.
class MasterVolume {
public:
    static constexpr int Outputs = CAudio_Data::OutputCount();
    enum class Stop { None, Top, Bottom };

    struct Result {
        std::vector<Change> Changes;
        int Moved = 0;             // gain steps the outputs moved by
        Stop Stopped = Stop::None; // an output reached an end of the gain range first
    };

    Result Apply(CAudio_Data& image, const AppState& links, const VolumeRequest& request);

    // All four muted by the master mute (their own states kept to come back to).
    bool Muted() const { return AllMuted; }
    // A client set one output's mute while all are muted: that is the state
    // it comes back to.
    void OwnMuteSet(int output, int muteCode);
    // The image was read anew. While the master mute is on, its outputs are
    // muted again; after a recall of another program (newProgram) its own
    // mute states become the ones to come back to, after a new connection
    // to the same program the ones kept so far stay.
    std::vector<Change> Reapply(CAudio_Data& image, const AppState& links, bool newProgram);

    // The master level: the gain code of the loudest output.
    static int LevelCode(const CAudio_Data& image);

private:
    void MuteAll(CAudio_Data& image, const AppState& links, std::vector<Change>& changes);

    bool AllMuted = false;
    std::array<int, Outputs> Own{}; // mute codes (1 = muted) before the master mute
};
