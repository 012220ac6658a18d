// The commands that talk to a device: each opens one link, lets the session
// synchronise, does its part and ends when the device has answered it all.

#include "CtlCommon.h"
#include "DeviceArgs.h"
#include "DeviceSteps.h"
#include "SerialPorts.h"

namespace {

int Usage(CtlIo& io, const std::string& error) {
    io.Err += "qb760ctl: " + error + "\n";
    return ExitUsage;
}

int Ports(CtlIo& io) {
    for (const SerialPortEntry& port : EnumerateSerialPorts()) {
        io.Out += port.PortName.toStdString() + "\t" + (port.IsUsb ? "usb" : "-") + "\t" +
                  port.Description.toStdString() + "\n";
    }
    return ExitOk;
}

bool HasLink(const CtlOptions& options) {
    return !options.Tcp.empty() || !options.Serial.empty() || options.Usb || options.Demo;
}

} // namespace

bool IsDeviceCommand(const std::string& command) {
    return command == "ports" || command == "info" || command == "read-all" || command == "store" ||
           command == "send-set" || command == "set" || command == "copy" || command == "monitor" ||
           command == "recall" || command == "diff";
}

int RunDeviceCommand(const CtlOptions& options, CtlIo& io) {
    DeviceArgs args;
    std::string error;
    if (!ParseDeviceArgs(options.Args, args, error))
        return Usage(io, error);
    if (options.Command == "ports")
        return args.Positional.empty() ? Ports(io) : Usage(io, "ports wants no arguments");
    const std::unique_ptr<DeviceStep> step =
        MakeDeviceStep(options.Command, options.Args, HasLink(options), options.Json, args, error);
    // diff needs no link for files: what is wrong with its words comes first.
    if (!step && options.Command == "diff")
        return Usage(io, error);
    // A missing link is said first, as it always was.
    DeviceTarget target;
    std::string noLink;
    if ((!step || step->NeedsLink()) && !MakeTarget(options, args, target, noLink))
        return Usage(io, noLink);
    if (!step)
        return Usage(io, error);
    return RunStepAlone(options, args, *step, io);
}
