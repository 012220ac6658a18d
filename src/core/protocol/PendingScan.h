#pragma once

#include <bitset>
#include <optional>

#include "Audio_Data.h"
#include "Frame.h"

// The next frame for a changed parameter group, in a fixed order: inputs
// before outputs; per channel the name, bands 0..5, the crossover (high-pass
// steps finish before the low-pass starts), the dynamics, the basic group.
// The mark of the group sent is consumed. With nothing marked: a status
// poll, or nothing while the link is closing after a program change.
std::optional<FrameBytes> NextPendingFrame(CAudio_Data& image, bool programChangeClose);

// The groups of an image marked for sending, one bit each: per channel (wire
// order) its name, its eight filters (bands 0..5, high-pass, low-pass), its
// dynamics and its basic group. A scan that sends a group clears its bit,
// except a crossover still on its way.
inline constexpr int MarkGroupsPerChannel = 11;
using PendingMarks = std::bitset<CAudio_Data::ChannelCount * MarkGroupsPerChannel>;
PendingMarks MarksOf(const CAudio_Data& image);

// True while any group or filter of the image is marked for sending; marks
// are only looked at, not consumed.
bool HasPendingChanges(const CAudio_Data& image);

// Drops every mark, a crossover half-way to its frequency included: nothing
// of what was marked is sent.
void DropAllMarks(CAudio_Data& image);
