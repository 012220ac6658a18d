#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CtlCommon.h"

// -f FILE: device commands one a line, run in order over one connection.

// A line's words as a shell splits plain words: blanks separate them,
// 'single' and "double" quotes keep blanks and each other's quotes, a
// backslash in double quotes or outside quotes keeps the next character.
// Nothing is expanded or run. A '#' that starts a word starts a comment.
// False with `error` set for a quote left open.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error);

// The commands a line may hold.
bool IsBatchCommand(const std::string& command);

int RunBatch(const CtlOptions& options, CtlIo& io);
