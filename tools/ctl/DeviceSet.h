#pragma once

#include <string>
#include <vector>

#include "SetWords.h"

// Reads `CH PARAM VALUE [PARAM VALUE]...`; false with a usage message.
bool ParseSetArgs(const std::vector<std::string>& args, std::vector<SetRequest>& out, std::string& error);

// Channel names as the program shows them: CHA, CHB, Out1..Out4 (any case).
int ChannelNumberOf(const std::string& name);

class Session;

// `copy FROM TO`: two different channels of one kind (CHA CHB, or two of
// Out1 .. Out4) as wire numbers; false with a usage message.
bool ParseCopyArgs(const std::vector<std::string>& args, int& from, int& to, std::string& error);

// The window's channel copy: FROM's settings onto TO in the session's device
// image (the edit layer's copy), and TO sent whole as the session sends it.
void CopyOnDevice(Session& session, int from, int to);
