#pragma once

#include <string>
#include <vector>

#include "Audio_Data.h"

// One `set` change: a channel, a parameter and the text typed for it.
struct SetRequest {
    int Channel = 0; // wire number: 0..1 inputs, 2..5 outputs
    std::string Param;
    std::string Value;
};

// Reads `CH PARAM VALUE [PARAM VALUE]...`; false with a usage message.
bool ParseSetArgs(const std::vector<std::string>& args, std::vector<SetRequest>& out, std::string& error);

// Channel names as the program shows them: CHA, CHB, Out1..Out4 (any case).
int ChannelNumberOf(const std::string& name);

// Applies one change to the image as the editor pages do: the text is read
// with the entry boxes' rules against the current code, the record's setter
// marks the group for sending. Linked channel pairs are not followed.
// false with `error` set ("Out of Range" for a value outside the box's range;
// unlike the delay boxes, a distance beyond the delay range is refused, not
// clamped: nobody sees the box show what was taken instead).
bool ApplySet(CAudio_Data& image, const SetRequest& request, std::string& error);

// All changes in order, or none: they are tried on a copy of the image, which
// replaces it only when every one was taken. Later changes see the earlier
// ones (a band made a high shelf, then its frequency).
bool ApplySets(CAudio_Data& image, const std::vector<SetRequest>& requests, std::string& error);

// Refuses what no device image would take (unknown parameters, a parameter of
// the other channel kind, text that is no value, values beyond a box's range)
// before anything is connected, by trying the changes on a fresh image.
// What depends on the device's own values (a high shelf's lower end, the
// crossover order, whether a band is at 0.0 dB) is judged again against them.
bool CheckSets(const std::vector<SetRequest>& requests, std::string& error);

class Session;

// `copy FROM TO`: two different channels of one kind (CHA CHB, or two of
// Out1 .. Out4) as wire numbers; false with a usage message.
bool ParseCopyArgs(const std::vector<std::string>& args, int& from, int& to, std::string& error);

// The window's channel copy: FROM's settings onto TO in the session's device
// image (the edit layer's copy), and TO sent whole as the session sends it.
void CopyOnDevice(Session& session, int from, int to);
