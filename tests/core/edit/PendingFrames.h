#pragma once

#include <vector>

#include "Audio_Data.h"
#include "PendingScan.h"

// Everything the change scan sends for the marks in `image`, one frame per
// marked group, in the order the scan sends them.
inline std::vector<FrameBytes> Drain(CAudio_Data& image) {
    std::vector<FrameBytes> frames;
    while (HasPendingChanges(image)) {
        auto f = NextPendingFrame(image, false);
        if (!f)
            break;
        frames.push_back(*f);
    }
    return frames;
}
