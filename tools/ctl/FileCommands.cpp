#include <charconv>
#include <cmath>
#include <cstdio>

#include "CtlCommon.h"
#include "ImageJson.h"
#include "ProgramFiles.h"

namespace {

// --- loading either kind of file -----------------------------------------------

using LoadedFile = EitherFile;

bool LoadEither(const std::string& path, LoadedFile& file, CtlIo& io) {
    std::vector<std::uint8_t> bytes;
    FileResult r = ReadWholeFile(path, bytes);
    if (r.Ok)
        r = DecodeEitherFile(bytes, file.Programs, file.IsSet);
    if (!r.Ok) {
        // The reading's own errors name the file; the decoding's do not.
        const bool named = r.Error.find(path) != std::string::npos;
        io.Err += "qb760ctl: " + (named ? r.Error : path + ": " + r.Error) + "\n";
        return false;
    }
    if (r.ExtraBytes > 0)
        io.Err += "qb760ctl: warning: " + path + ": " + std::to_string(r.ExtraBytes) +
                  " bytes after the last record were not read\n";
    return true;
}

int Dump(const CtlOptions& o, CtlIo& io) {
    if (o.Args.size() != 1) {
        io.Err += "qb760ctl: dump takes one FILE\n";
        return ExitUsage;
    }
    LoadedFile file;
    if (!LoadEither(o.Args[0], file, io))
        return ExitFile;
    io.Out += (file.IsSet ? ProgramSetJson(file.Programs) : ImageJson(file.Programs[0])) + "\n";
    return ExitOk;
}

int Import(const CtlOptions& o, CtlIo& io) {
    if (o.Args.size() != 2) {
        io.Err += "qb760ctl: import takes JSON and OUT\n";
        return ExitUsage;
    }
    std::vector<std::uint8_t> text;
    std::vector<std::uint8_t> bytes;
    FileResult r = ReadWholeFile(o.Args[0], text);
    if (r.Ok)
        r = ImportJson(std::string(text.begin(), text.end()), o.Args[0], bytes);
    if (r.Ok)
        r = WriteFileAtomically(o.Args[1], bytes);
    if (!r.Ok) {
        io.Err += "qb760ctl: " + r.Error + "\n";
        return ExitFile;
    }
    return ExitOk;
}

bool ParseWhole(const std::string& text, int& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

int Response(const CtlOptions& o, CtlIo& io) {
    std::string path, channel;
    int program = 1, filter = -1;
    for (std::size_t i = 0; i < o.Args.size(); ++i) {
        const std::string& a = o.Args[i];
        const bool hasValue = i + 1 < o.Args.size();
        if (a == "--channel" && hasValue) {
            channel = o.Args[++i];
        } else if (a == "--program" && hasValue) {
            if (!ParseWhole(o.Args[++i], program) || program < 1 || program > ProgramCount) {
                io.Err += "qb760ctl: " + OutOfRange(a, 1, ProgramCount, o.Args[i]) + "\n";
                return ExitUsage;
            }
        } else if (a == "--filter" && hasValue) {
            if (!ParseWhole(o.Args[++i], filter) || filter < 0 || filter >= CEQ::FilterCount) {
                io.Err += "qb760ctl: " + OutOfRange(a, 0, CEQ::FilterCount - 1, o.Args[i]) +
                          " (bands 0-5, 6 high-pass, 7 low-pass)\n";
                return ExitUsage;
            }
        } else if (path.empty() && !a.empty() && a[0] != '-') {
            path = a;
        } else {
            io.Err += "qb760ctl: response: unexpected argument " + a + "\n";
            return ExitUsage;
        }
    }
    static const char* const names[] = {"CHA", "CHB", "Out1", "Out2", "Out3", "Out4"};
    int number = -1;
    for (int i = 0; i < CAudio_Data::ChannelCount; ++i)
        if (channel == names[i])
            number = i;
    if (path.empty() || number < 0) {
        io.Err += "qb760ctl: response needs FILE and --channel CHA|CHB|Out1..Out4\n";
        return ExitUsage;
    }
    LoadedFile file;
    if (!LoadEither(path, file, io))
        return ExitFile;
    if (!file.IsSet && program != 1) {
        io.Err += "qb760ctl: " + path + " holds one program; --program applies to program-set files\n";
        return ExitUsage;
    }
    CAudio_Data image;
    image.AssignStored(file.Programs[static_cast<std::size_t>(program - 1)]);
    const CAudio_Channel& ch = image.Channel(number);
    ResponseArray level;
    if (filter >= 0) {
        level = ch.Eq().Filter(filter).Response();
    } else {
        ch.Eq().SumResponses(level);
        const double gainDb = ch.Gain() * 0.1 - 40.0;
        for (double& v : level)
            v += gainDb;
    }
    const auto& grid = FreqGrid();
    char line[96];
    for (int i = 0; i < GridPoints; ++i) {
        std::snprintf(line, sizeof line, "%.10g %.12f\n", grid[static_cast<std::size_t>(i)],
                      level[static_cast<std::size_t>(i)]);
        io.Out += line;
    }
    return ExitOk;
}

} // namespace

bool IsFileCommand(const std::string& command) {
    return command == "dump" || command == "import" || command == "response";
}

int RunFileCommand(const CtlOptions& options, CtlIo& io) {
    if (options.Command == "dump")
        return Dump(options, io);
    if (options.Command == "import")
        return Import(options, io);
    return Response(options, io);
}
