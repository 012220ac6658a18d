// eq-import: a measurement program's filter list into one channel's EQ
// bands and crossovers, written into a program file or sent to a device live.

#include <QCoreApplication>
#include <fstream>
#include <iostream>
#include <memory>

#include "CtlCommon.h"
#include "DeviceArgs.h"
#include "DeviceRun.h"
#include "DeviceSet.h"
#include "EqArgs.h"
#include "EqImport.h"
#include "ProgramFiles.h"

namespace {

// Filter lists are a few hundred bytes; anything this long is not one.
constexpr std::size_t MaxListBytes = 1 << 20;

int Usage(CtlIo& io, const std::string& error) {
    io.Err += "qb760ctl: " + error + "\n";
    return ExitUsage;
}

bool ReadList(const std::string& path, std::string& text, CtlIo& io) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            io.Err += "qb760ctl: cannot open " + path + "\n";
            return false;
        }
        in = &file;
    }
    text.clear();
    char buffer[4096];
    while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in->gcount()));
        if (text.size() > MaxListBytes) {
            io.Err += "qb760ctl: " + path + " is too long for a filter list\n";
            return false;
        }
    }
    if (in->bad()) {
        io.Err += "qb760ctl: cannot read " + path + "\n";
        return false;
    }
    return true;
}

void Report(const EqImport& import, CtlIo& io) {
    for (const std::string& line : EqImportReport(import))
        io.Out += line + "\n";
}

// Program N of a program-set file, or the program file itself; written whole
// to a temporary file that replaces FILE only when complete.
int IntoFile(const EqArgs& a, int program, int channel, const EqImport& import, CtlIo& io) {
    std::vector<std::uint8_t> bytes;
    const FileResult read = ReadWholeFile(a.Into, bytes);
    if (!read.Ok) {
        io.Err += "qb760ctl: " + read.Error + "\n";
        return ExitFile;
    }
    ProgramSetStored set{};
    bool isSet = false;
    const FileResult decoded = DecodeEitherFile(bytes, set, isSet);
    if (!decoded.Ok) {
        io.Err += "qb760ctl: " + a.Into + ": " + decoded.Error + "\n";
        return ExitFile;
    }
    ImageStored& one = set[0];
    if (isSet && program == 0)
        return Usage(io, a.Into + " holds six programs: give --program N (1..6)");
    if (!isSet && program != 0)
        return Usage(io, a.Into + " holds one program; --program applies to program-set files");

    ImageStored& target = isSet ? set[static_cast<std::size_t>(program - 1)] : one;
    CAudio_Data image;
    image.AssignStored(target);
    std::string error;
    if (!CheckEqImport(image, channel, import, error))
        return Usage(io, error);
    ApplyEqImport(image, AppState{}, channel, import);
    target = image.Stored();
    const FileResult written =
        WriteFileAtomically(a.Into, isSet ? EncodeProgramSet(set) : EncodeProgram(one));
    if (!written.Ok) {
        io.Err += "qb760ctl: " + written.Error + "\n";
        return ExitFile;
    }
    Report(import, io);
    return ExitOk;
}

// The bands go to the device as edits of the image it is showing, as `set`
// sends its changes; the list was checked whole before connecting, and the
// crossover order against the device's channel before the first edit, so
// nothing can stop it half-way.
int Live(const CtlOptions& options, const DeviceArgs& args, int channel, const EqImport& import, CtlIo& io) {
    DeviceTarget target;
    std::string error;
    if (!MakeTarget(options, args, target, error))
        return Usage(io, error);
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "qb760ctl";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    DeviceRun run(target, options.Trace, io);
    int frames = 0;
    run.SetFailureNote([&](const RunProgress& p) { return ChangesNote("eq-import", frames, p); });
    const int status = run.Run(
        [&] {
            CAudio_Data& image = run.Sess().DeviceImage();
            std::string refused;
            if (!CheckEqImport(image, channel, import, refused)) {
                io.Err += "qb760ctl: " + refused + "\n";
                return int{ExitUsage};
            }
            ApplyEqImport(image, run.State(), channel, import);
            frames = run.CountChanges();
            return int{ExitOk};
        },
        {});
    if (status == ExitOk)
        Report(import, io);
    return status;
}

} // namespace

bool IsEqImportCommand(const std::string& command) {
    return command == "eq-import";
}

int RunEqImportCommand(const CtlOptions& options, CtlIo& io) {
    const char* const form = "eq-import TEXT --channel CH (--into FILE [--program N] | with a LINK) "
                             "[--rate HZ] [--tolerance DB]";
    std::vector<std::string> rest = options.Args;
    EqArgs a;
    DeviceArgs args;
    std::string error;
    if (!TakeEqArgs(rest, {"--channel", "--into", "--rate", "--tolerance"}, a, error) ||
        !ParseDeviceArgs(rest, args, error))
        return Usage(io, error);
    if (args.Positional.size() != 1 || a.Channel.empty())
        return Usage(io, std::string("eq-import wants ") + form);
    const std::string& path = args.Positional[0];
    const int channel = ChannelNumberOf(a.Channel);
    if (channel < 0)
        return Usage(io, "no channel " + a.Channel + " (CHA, CHB, Out1 .. Out4)");
    const bool link = !options.Tcp.empty() || !options.Serial.empty() || options.Usb || options.Demo;
    if (link == !a.Into.empty())
        return Usage(io, a.Into.empty() ? "eq-import wants --into FILE or a LINK"
                                        : "eq-import takes --into FILE or a LINK, not both");
    if (link && args.Program != 0)
        return Usage(io, "--program goes with --into FILE");

    std::string text;
    if (!ReadList(path, text, io))
        return ExitFile;
    EqImport import;
    if (!ReadEqImport(text, channel < CAudio_Data::InputCount(), import, error, a.Rate))
        return Usage(io, path + ": " + error);
    if (a.HasTolerance && import.Deviation > a.Tolerance) {
        Report(import, io);
        return Usage(io, path + ": max deviation " + DeviationText(import.Deviation, 3) +
                             " dB is above the tolerance " + a.ToleranceText + " dB: nothing imported");
    }
    return link ? Live(options, args, channel, import, io) : IntoFile(a, args.Program, channel, import, io);
}
