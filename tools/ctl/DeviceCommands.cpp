// The commands that talk to a device: each opens one link, lets the session
// synchronise, does its part and ends when the device has answered it all.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cmath>
#include <memory>

#include "Command.h"
#include "CtlCommon.h"
#include "DeviceArgs.h"
#include "DeviceRun.h"
#include "DeviceSet.h"
#include "FailureNotes.h"
#include "Frame.h"
#include "SerialPorts.h"
#include "StoreCheck.h"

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

void PrintInfo(DeviceRun& run, bool json, CtlIo& io) {
    const auto& names = run.Sess().DeviceNames();
    const int current = run.State().CurrentProgram + 1;
    if (json) {
        QJsonArray programs;
        for (int p = 0; p < ProgramCount; ++p)
            programs.append(QString::fromStdString(names[static_cast<std::size_t>(p)]));
        QJsonObject info;
        info["device"] = QString::fromStdString(names[DeviceNameIndex]);
        info["programs"] = programs;
        info["currentProgram"] = current;
        io.Out += QJsonDocument(info).toJson(QJsonDocument::Compact).toStdString() + "\n";
        return;
    }
    io.Out += "device: " + names[DeviceNameIndex] + "\n";
    for (int p = 0; p < ProgramCount; ++p)
        io.Out += "program " + std::to_string(p + 1) + ": " + names[static_cast<std::size_t>(p)] + "\n";
    io.Out += "current program: " + std::to_string(current) + "\n";
}

// store --verify: "verified", or one line per field the device holds otherwise.
int ReportVerify(const std::vector<StoreDifference>& differences, int program, CtlIo& io) {
    if (differences.empty()) {
        io.Out += "verified\n";
        return ExitOk;
    }
    for (const StoreDifference& d : differences)
        io.Out += DifferenceLine(d) + "\n";
    io.Err += "qb760ctl: program " + std::to_string(program) +
              " on the device differs from what was stored (" + std::to_string(differences.size()) +
              (differences.size() == 1 ? " field" : " fields") + ")\n";
    return ExitDevice;
}

// A program name longer than the device keeps is cut on the way (a channel
// record holds no more than the device does); say so before storing. True
// when it was.
bool WarnOfCutName(const CAudio_Data& image, CtlIo& io) {
    const std::string& name = image.ProgramName();
    if (name.size() <= static_cast<std::size_t>(NameTextLength))
        return false;
    io.Err += "qb760ctl: the program name \"" + name + "\" is longer than " + std::to_string(NameTextLength) +
              " characters; the device gets \"" + name.substr(0, NameTextLength) + "\"\n";
    return true;
}

int RunWith(const CtlOptions& options, const DeviceArgs& args, CtlIo& io) {
    DeviceTarget target;
    std::string error;
    if (!MakeTarget(options, args, target, error))
        return Usage(io, error);
    const std::string& command = options.Command;
    const auto wantPositional = [&](std::size_t n, const char* form) {
        if (args.Positional.size() == n)
            return true;
        error = command + " wants " + form;
        return false;
    };

    if (args.Verify && command != "store")
        return Usage(io, "--verify goes with store");

    if (command == "info") {
        if (!wantPositional(0, "no arguments"))
            return Usage(io, error);
        DeviceRun run(target, options.Trace, io);
        run.SetFailureNote(InfoNote);
        const int status = run.Run({}, {});
        if (status == ExitOk)
            PrintInfo(run, options.Json, io);
        return status;
    }
    if (command == "read-all") {
        if (!wantPositional(1, "OUT.dia"))
            return Usage(io, error);
        DeviceRun run(target, options.Trace, io);
        run.SetProgramSetPath(args.Positional[0]);
        run.SetFailureNote([&](const RunProgress& p) { return ReadAllNote(args.Positional[0], p); });
        return run.Run(
            [&] {
                run.CountWork({TypeUpload});
                run.Sess().ReadAllPrograms();
                return int{ExitOk};
            },
            [&] { return run.ProgramSetSaved() || run.FileFailed(); });
    }
    if (command == "store") {
        if (!wantPositional(1, "FILE.dat --program N [--verify]"))
            return Usage(io, error);
        if (args.Program == 0)
            return Usage(io, "store wants --program N (1..6)");
        CAudio_Data image;
        const FileResult loaded = LoadProgramFile(args.Positional[0], image);
        if (!loaded.Ok) {
            io.Err += "qb760ctl: " + args.Positional[0] + ": " + loaded.Error + "\n";
            return ExitFile;
        }
        const bool cut = WarnOfCutName(image, io);
        DeviceRun run(target, options.Trace, io);
        const int program = args.Program - 1;
        StoredProgramBytes sent;
        run.SetFailureNote([&](const RunProgress& p) { return StoreNote(args.Program, args.Verify, p); });
        const int status = run.Run(
            [&] {
                // As after opening a program file in the windows: its fields
                // replace the device image's in place, with no change mark (a
                // mark would send them live to the program the device plays),
                // then it goes to the device as the program asked for.
                run.Sess().DeviceImage().AssignStored(image.Stored());
                run.CountWork({TypeName, TypeStore});
                run.Sess().StoreProgramToDevice(program);
                if (args.Verify) {
                    sent = StoreBytes(run.Sess().DeviceImage(), program);
                    run.Sess().ReadProgram(program);
                }
                return int{ExitOk};
            },
            // The run ends once every frame queued, the read too, has its
            // answer; a reply that never came shows in the comparison.
            {});
        if (status != ExitOk || !args.Verify)
            return status;
        if (cut)
            io.Err += "qb760ctl: the program name was compared as sent, cut to " +
                      std::to_string(NameTextLength) + " characters\n";
        return ReportVerify(CompareStoredProgram(sent, run.Sess().Command().Decoder()), args.Program, io);
    }
    if (command == "send-set") {
        if (!wantPositional(1, "FILE.dia"))
            return Usage(io, error);
        auto programs = std::make_unique<ProgramImages>();
        const FileResult loaded = LoadProgramSetFile(args.Positional[0], *programs);
        if (!loaded.Ok) {
            io.Err += "qb760ctl: " + args.Positional[0] + ": " + loaded.Error + "\n";
            return ExitFile;
        }
        DeviceRun run(target, options.Trace, io);
        run.SetFailureNote(SendSetNote);
        return run.Run(
            [&] {
                run.Sess().Programs() = *programs;
                run.CountWork({TypeName, TypeStore});
                run.Sess().SendProgramSet();
                return int{ExitOk};
            },
            {});
    }
    if (command == "set") {
        std::vector<SetRequest> changes;
        if (!ParseSetArgs(args.Positional, changes, error) || !CheckSets(changes, error))
            return Usage(io, error);
        DeviceRun run(target, options.Trace, io);
        int frames = 0;
        run.SetFailureNote([&](const RunProgress& p) { return ChangesNote("set", frames, p); });
        return run.Run(
            [&] {
                // Again against what the device holds; one refused change
                // leaves the image, and so the device, as it was.
                std::string why;
                if (!ApplySets(run.Sess().DeviceImage(), changes, why)) {
                    io.Err += "qb760ctl: " + why + "\n";
                    return int{ExitUsage};
                }
                frames = run.CountChanges();
                return int{ExitOk};
            },
            {});
    }
    if (command == "copy") {
        int from = 0;
        int to = 0;
        if (!ParseCopyArgs(args.Positional, from, to, error))
            return Usage(io, error);
        DeviceRun run(target, options.Trace, io);
        return run.Run(
            [&] {
                CopyOnDevice(run.Sess(), from, to);
                return int{ExitOk};
            },
            {});
    }
    if (command == "monitor") {
        if (!wantPositional(0, "[--seconds S]"))
            return Usage(io, error);
        DeviceRun run(target, options.Trace, io);
        run.SetMonitor(true, options.Json);
        bool over = false;
        QTimer clock;
        clock.setSingleShot(true);
        QObject::connect(&clock, &QTimer::timeout, [&] { over = true; });
        return run.Run(
            [&] {
                clock.start(static_cast<int>(std::lround(args.Seconds * 1000)));
                return int{ExitOk};
            },
            [&] { return over; });
    }
    return Usage(io, "unknown command " + command);
}

} // namespace

bool IsDeviceCommand(const std::string& command) {
    return command == "ports" || command == "info" || command == "read-all" || command == "store" ||
           command == "send-set" || command == "set" || command == "copy" || command == "monitor";
}

int RunDeviceCommand(const CtlOptions& options, CtlIo& io) {
    DeviceArgs args;
    std::string error;
    if (!ParseDeviceArgs(options.Args, args, error))
        return Usage(io, error);
    if (options.Command == "ports")
        return args.Positional.empty() ? Ports(io) : Usage(io, "ports wants no arguments");
    // The links need an event loop; the tests bring their own application.
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "qb760ctl";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RunWith(options, args, io);
}
