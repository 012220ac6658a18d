#include "ProgramSource.h"

#include <cstdint>
#include <vector>

#include "ProgramFiles.h"

namespace {

// "FILE.dia:N" names program N of a program-set file; a path that exists as
// given is taken whole, colon and all.
void SplitSource(const std::string& source, std::string& path, int& program) {
    path = source;
    program = 0;
    const std::size_t colon = source.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 2 != source.size())
        return;
    const char n = source[colon + 1];
    std::vector<std::uint8_t> unused;
    if (n < '1' || n > '0' + ProgramCount || ReadWholeFile(source, unused).Ok)
        return;
    path = source.substr(0, colon);
    program = n - '0';
}

} // namespace

int ReadEitherProgramFile(const std::string& path, ProgramSetStored& set, bool& isSet, CtlIo& io) {
    std::vector<std::uint8_t> bytes;
    const FileResult read = ReadWholeFile(path, bytes);
    if (!read.Ok) {
        io.Err += "qb760ctl: " + read.Error + "\n";
        return ExitFile;
    }
    const FileResult decoded = DecodeEitherFile(bytes, set, isSet);
    if (!decoded.Ok) {
        io.Err += "qb760ctl: " + path + ": " + decoded.Error + "\n";
        return ExitFile;
    }
    return ExitOk;
}

int ReadProgramSource(const std::string& source, CAudio_Data& image, CtlIo& io) {
    std::string path;
    int program = 0;
    SplitSource(source, path, program);
    ProgramSetStored set{};
    bool isSet = false;
    if (const int status = ReadEitherProgramFile(path, set, isSet, io); status != ExitOk)
        return status;
    if (isSet && program == 0) {
        io.Err += "qb760ctl: " + path + " holds six programs: name one as " + path + ":N (1..6)\n";
        return ExitUsage;
    }
    if (!isSet && program != 0) {
        io.Err += "qb760ctl: " + path + " holds one program; :N names a program of a program-set file\n";
        return ExitUsage;
    }
    image.AssignStored(set[static_cast<std::size_t>(isSet ? program - 1 : 0)]);
    return ExitOk;
}
