#include "CtlCommon.h"

// The device commands arrive with the links; until then they say so.
bool IsDeviceCommand(const std::string& command) {
    return command == "ports" || command == "info" || command == "read-all" || command == "store" ||
           command == "send-set" || command == "set" || command == "monitor";
}

int RunDeviceCommand(const CtlOptions& options, CtlIo& io) {
    io.Err += "qb760ctl: " + options.Command + " is not available in this build\n";
    return ExitDevice;
}
