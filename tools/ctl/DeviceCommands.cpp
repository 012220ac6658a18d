// The commands that talk to a device: each opens one link, lets the session
// synchronise, does its part and ends when the device has answered it all.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <charconv>
#include <memory>

#include "CtlCommon.h"
#include "DeviceRun.h"
#include "DeviceSet.h"
#include "Frame.h"
#include "SerialPorts.h"

namespace {

// What follows the command word: its own options and its positional arguments.
struct DeviceArgs {
    std::vector<std::string> Positional;
    int Program = 0; // 1..6 as the user counts; 0 when not given
    double Seconds = 5;
    int ReconnectPort = -1;
    int TickMs = 0;
};

bool ToInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end && !text.empty();
}

bool ParseDeviceArgs(const std::vector<std::string>& args, DeviceArgs& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto number = [&](int min, int max, int& value) {
            if (i + 1 >= args.size() || !ToInt(args[i + 1], value) || value < min || value > max) {
                error = a + " wants a number from " + std::to_string(min) + " to " + std::to_string(max);
                return false;
            }
            ++i;
            return true;
        };
        if (a == "--program") {
            if (!number(1, ProgramCount, out.Program))
                return false;
        } else if (a == "--seconds") {
            int s = 0;
            if (!number(0, 24 * 3600, s))
                return false;
            out.Seconds = s;
        } else if (a == "--reconnect-port") {
            if (!number(1, 65535, out.ReconnectPort))
                return false;
        } else if (a == "--tick-ms") {
            // Shorter ticks let tests run the time-outs quickly.
            if (!number(1, 1000, out.TickMs))
                return false;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            error = "unknown option " + a;
            return false;
        } else {
            out.Positional.push_back(a);
        }
    }
    return true;
}

bool MakeTarget(const CtlOptions& options, const DeviceArgs& args, DeviceTarget& target, std::string& error) {
    if (!options.Tcp.empty()) {
        target.Type = DeviceTarget::Kind::Tcp;
        const std::string& text = options.Tcp;
        const std::size_t colon = text.rfind(':');
        target.Host = QString::fromStdString(text.substr(0, colon));
        if (colon != std::string::npos) {
            int port = 0;
            if (!ToInt(text.substr(colon + 1), port) || port < 1 || port > 65535) {
                error = "--tcp wants HOST[:PORT], not " + text;
                return false;
            }
            target.Network.Port = static_cast<quint16>(port);
        }
        if (target.Host.isEmpty()) {
            error = "--tcp wants HOST[:PORT], not " + text;
            return false;
        }
    } else if (!options.Serial.empty()) {
        target.Type = DeviceTarget::Kind::Serial;
        target.Port = QString::fromStdString(options.Serial);
    } else if (options.Usb) {
        target.Type = DeviceTarget::Kind::Usb;
    } else if (options.Demo) {
        target.Type = DeviceTarget::Kind::Demo;
    } else {
        error = "give a link: --tcp, --serial, --usb or --demo";
        return false;
    }
    if (args.ReconnectPort > 0)
        target.Network.ReconnectPort = static_cast<quint16>(args.ReconnectPort);
    target.TickMs = args.TickMs;
    return true;
}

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

    if (command == "info") {
        if (!wantPositional(0, "no arguments"))
            return Usage(io, error);
        DeviceRun run(target, options.Trace, io);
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
        return run.Run(
            [&] {
                run.Sess().ReadAllPrograms();
                return int{ExitOk};
            },
            [&] { return run.ProgramSetSaved() || run.FileFailed(); });
    }
    if (command == "store") {
        if (!wantPositional(1, "FILE.dat --program N"))
            return Usage(io, error);
        if (args.Program == 0)
            return Usage(io, "store wants --program N (1..6)");
        CAudio_Data image;
        const FileResult loaded = LoadProgramFile(args.Positional[0], image);
        if (!loaded.Ok) {
            io.Err += "qb760ctl: " + args.Positional[0] + ": " + loaded.Error + "\n";
            return ExitFile;
        }
        DeviceRun run(target, options.Trace, io);
        return run.Run(
            [&] {
                // As after opening a program file in the windows: it becomes
                // what the editors show, then goes to the device.
                run.Sess().DeviceImage() = image;
                run.Sess().StoreProgramToDevice(args.Program - 1);
                return int{ExitOk};
            },
            {});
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
        return run.Run(
            [&] {
                run.Sess().Programs() = *programs;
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
        return run.Run(
            [&] {
                // Again against what the device holds; one refused change
                // leaves the image, and so the device, as it was.
                std::string why;
                if (!ApplySets(run.Sess().DeviceImage(), changes, why)) {
                    io.Err += "qb760ctl: " + why + "\n";
                    return int{ExitUsage};
                }
                return int{ExitOk};
            },
            {});
    }
    if (command == "monitor") {
        if (!wantPositional(0, "[--seconds S]"))
            return Usage(io, error);
        DeviceRun run(target, options.Trace, io);
        run.SetMonitor(true);
        bool over = false;
        QTimer clock;
        clock.setSingleShot(true);
        QObject::connect(&clock, &QTimer::timeout, [&] { over = true; });
        return run.Run(
            [&] {
                clock.start(static_cast<int>(args.Seconds * 1000));
                return int{ExitOk};
            },
            [&] { return over; });
    }
    return Usage(io, "unknown command " + command);
}

} // namespace

bool IsDeviceCommand(const std::string& command) {
    return command == "ports" || command == "info" || command == "read-all" || command == "store" ||
           command == "send-set" || command == "set" || command == "monitor";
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
