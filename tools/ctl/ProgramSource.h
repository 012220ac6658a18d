#pragma once

#include <string>

#include "Audio_Data.h"
#include "CtlCommon.h"

// A program named on the command line: a program file, or program N of a
// program-set file as FILE.dia:N (a path that exists as given is taken
// whole, colon and all). ExitOk with `image` filled; otherwise the status,
// with its message written.
int ReadProgramSource(const std::string& source, CAudio_Data& image, CtlIo& io);
