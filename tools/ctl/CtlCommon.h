#pragma once

#include <string>
#include <vector>

// Exit status of qb760ctl.
enum ExitCode : int { ExitOk = 0, ExitDevice = 1, ExitUsage = 2, ExitFile = 3 };

// Where a command writes: the tests run commands in-process with their own streams.
struct CtlIo {
    std::string Out;  // standard output
    std::string Err;  // standard error
};

struct CtlOptions {
    std::string Tcp;     // HOST[:PORT]
    std::string Serial;  // PATH
    bool Usb = false;
    bool Demo = false;
    bool Trace = false;
    bool Json = false;
    std::string Command;
    std::vector<std::string> Args;  // the command's own arguments and options, in order
};

// Parses the command line; on failure fills error with a usage message.
bool ParseCtlArgs(const std::vector<std::string>& argv, CtlOptions& options, std::string& error);

// The commands that work on files alone.
int RunFileCommand(const CtlOptions& options, CtlIo& io);
bool IsFileCommand(const std::string& command);

// The commands that talk to a device (links and the session).
int RunDeviceCommand(const CtlOptions& options, CtlIo& io);
bool IsDeviceCommand(const std::string& command);

// Runs one whole command line; used by main and by the tests.
int RunCtl(const std::vector<std::string>& argv, CtlIo& io);

extern const char* const CtlUsage;
