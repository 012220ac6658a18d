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
// false with `error` set ("Out of Range" for a value outside the box's range).
bool ApplySet(CAudio_Data& image, const SetRequest& request, std::string& error);
