#pragma once

#include <optional>

#include "Audio_Data.h"
#include "Frame.h"

// The next frame for a changed parameter group, in a fixed order: inputs
// before outputs; per channel the name, bands 0..5, the crossover (high-pass
// steps finish before the low-pass starts), the dynamics, the basic group.
// The mark of the group sent is consumed. With nothing marked: a status
// poll, or nothing while the link is closing after a program change.
std::optional<FrameBytes> NextPendingFrame(CAudio_Data& image, bool programChangeClose);

// True while any group or filter of the image is marked for sending; marks
// are only looked at, not consumed.
bool HasPendingChanges(const CAudio_Data& image);
