// eq-export: one channel's EQ as a filter list that measurement programs and
// system-wide equalisers load, from a program file, one program of a
// program-set file, or the device.

#include <memory>

#include "CtlCommon.h"
#include "DeviceArgs.h"
#include "DeviceRun.h"
#include "DeviceSet.h"
#include "DeviceSteps.h"
#include "EqArgs.h"
#include "EqExport.h"
#include "ProgramFiles.h"
#include "ProgramSource.h"

namespace {

int Usage(CtlIo& io, const std::string& error) {
    io.Err += "qb760ctl: " + error + "\n";
    return ExitUsage;
}

int FromDevice(const CtlOptions& options, const DeviceArgs& args, int channel, const EqExportOptions& format,
               std::string& text, CtlIo& io) {
    DeviceTarget target;
    std::string error;
    if (!MakeTarget(options, args, target, error))
        return Usage(io, error);
    const auto app = EnsureCoreApplication();
    DeviceRun run(target, options.Trace, io);
    return run.Run(
        [&] {
            text = ExportEqList(run.Sess().DeviceImage(), channel, format);
            return int{ExitOk};
        },
        {});
}

} // namespace

bool IsEqExportCommand(const std::string& command) {
    return command == "eq-export";
}

int RunEqExportCommand(const CtlOptions& options, CtlIo& io) {
    const char* const form =
        "eq-export (FILE | FILE.dia:N | device) --channel CH [-o FILE] [--format rew|apo] "
        "[--rate HZ]";
    std::vector<std::string> rest = options.Args;
    EqArgs a;
    DeviceArgs args;
    std::string error;
    if (!TakeEqArgs(rest, {"--channel", "-o", "--format", "--rate"}, a, error) ||
        !ParseDeviceArgs(rest, args, error))
        return Usage(io, error);
    if (args.Positional.size() != 1 || a.Channel.empty())
        return Usage(io, std::string("eq-export wants ") + form);
    if (args.Program != 0)
        return Usage(io, "eq-export names a program as FILE.dia:N, not with --program");
    const std::string& source = args.Positional[0];
    const int channel = ChannelNumberOf(a.Channel);
    if (channel < 0)
        return Usage(io, "no channel " + a.Channel + " (CHA, CHB, Out1 .. Out4)");
    const bool link = !options.Tcp.empty() || !options.Serial.empty() || options.Usb || options.Demo;
    const bool device = source == "device";
    if (link != device)
        return Usage(io, device ? "eq-export device wants a LINK"
                                : "eq-export reads a file or, with a LINK, device");

    const EqExportOptions format{a.Format == "apo" ? EqListFormat::Apo : EqListFormat::Rew, a.Rate};
    std::string text;
    if (device) {
        const int status = FromDevice(options, args, channel, format, text, io);
        if (status != ExitOk)
            return status;
    } else {
        CAudio_Data image;
        const int status = ReadProgramSource(source, image, io);
        if (status != ExitOk)
            return status;
        text = ExportEqList(image, channel, format);
    }
    if (a.Output.empty()) {
        io.Out += text;
        return ExitOk;
    }
    const FileResult written = WriteFileAtomically(
        a.Output, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written.Ok) {
        io.Err += "qb760ctl: " + written.Error + "\n";
        return ExitFile;
    }
    return ExitOk;
}
