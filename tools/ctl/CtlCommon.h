#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Exit status of qb760ctl.
enum ExitCode : int { ExitOk = 0, ExitDevice = 1, ExitUsage = 2, ExitFile = 3 };

// Text a command writes: kept for the tests, which run commands in-process,
// or passed on at once to a live stream when there is one (the programs:
// monitor and --trace print as they go). Text passed on is not kept, or a
// monitor left running would hold every line it ever printed.
class CtlStream : public std::string {
public:
    std::ostream* Live = nullptr;

    template <typename T> CtlStream& operator+=(const T& text) {
        if (!Live) {
            std::string::operator+=(text);
            return *this;
        }
        const std::string_view piece(text);
        Live->write(piece.data(), static_cast<std::streamsize>(piece.size())).flush();
        return *this;
    }
};

// The one wording of a number outside its range, in every command; given is
// the text on the command line (empty when the value is missing).
inline std::string OutOfRange(const std::string& option, long long min, long long max,
                              const std::string& given) {
    std::string text = option + " wants a number from " + std::to_string(min) + " to " + std::to_string(max);
    if (!given.empty())
        text += ", not " + given;
    return text;
}

struct CtlIo {
    CtlStream Out; // standard output
    CtlStream Err; // standard error
};

struct CtlOptions {
    std::string Tcp;    // HOST[:PORT]
    std::string Serial; // PATH
    bool Usb = false;
    bool Demo = false;
    bool Trace = false;
    bool Json = false;
    std::string Command;
    std::string Batch; // -f FILE: device commands one a line ("-": standard input), instead of a command
    std::vector<std::string> Args; // the command's own arguments and options, in order
    // Link settings given before the command (--reconnect-port P, --tick-ms N);
    // they are handed on with the command's own options.
    std::vector<std::string> LinkSettings;
};

// Parses the command line; on failure fills error with a usage message.
bool ParseCtlArgs(const std::vector<std::string>& argv, CtlOptions& options, std::string& error);

// The commands that work on files alone.
int RunFileCommand(const CtlOptions& options, CtlIo& io);
bool IsFileCommand(const std::string& command);

// The commands that talk to a device (links and the session).
int RunDeviceCommand(const CtlOptions& options, CtlIo& io);
bool IsDeviceCommand(const std::string& command);

// plot: a program's overview graph as a picture, with the window's painting code.
int RunPlotCommand(const CtlOptions& options, CtlIo& io);
bool IsPlotCommand(const std::string& command);

// eq-import: a measurement program's filter list into a channel's EQ bands.
int RunEqImportCommand(const CtlOptions& options, CtlIo& io);
bool IsEqImportCommand(const std::string& command);

// eq-export: a channel's EQ as a filter list.
int RunEqExportCommand(const CtlOptions& options, CtlIo& io);
bool IsEqExportCommand(const std::string& command);

// Runs one whole command line; used by main and by the tests.
int RunCtl(const std::vector<std::string>& argv, CtlIo& io);

extern const char* const CtlUsage;
