#pragma once

#include <string>

#include "Audio_Data.h"
#include "CtlCommon.h"
#include "ProgramFiles.h"

// A program named on the command line: a program file, or program N of a
// program-set file as FILE.dia:N (a path that exists as given is taken
// whole, colon and all). ExitOk with `image` filled; otherwise the status,
// with its message written.
int ReadProgramSource(const std::string& source, CAudio_Data& image, CtlIo& io);

// A program file or a program-set file read whole and decoded: ExitOk with
// `set` filled (`isSet` false: the program is set[0]); otherwise ExitFile,
// with the message written.
int ReadEitherProgramFile(const std::string& path, ProgramSetStored& set, bool& isSet, CtlIo& io);
