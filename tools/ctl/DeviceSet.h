#pragma once

#include <string>
#include <vector>

#include "SetWords.h"

// Reads `CH PARAM VALUE [PARAM VALUE]...`; false with a usage message.
bool ParseSetArgs(const std::vector<std::string>& args, std::vector<SetRequest>& out, std::string& error);

// Channel names as the program shows them: CHA, CHB, Out1..Out4 (any case).
int ChannelNumberOf(const std::string& name);
