#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "CtlCommon.h"

// A text file named on the command line, or standard input for "-", read
// whole; false, with the message written, when it cannot be read or is
// longer than `maxBytes` (`what` says what it was to be: "a filter list").
bool ReadTextInput(const std::string& path, std::size_t maxBytes, std::string_view what, std::string& text,
                   CtlIo& io);
