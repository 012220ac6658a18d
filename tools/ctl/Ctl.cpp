#include "Batch.h"
#include "CtlCommon.h"

const char* const CtlUsage =
    "usage: qb760ctl [LINK] [--trace] COMMAND [ARGS]\n"
    "       qb760ctl [LINK] [--trace] [--json] -f FILE   (commands one a line; - for standard input)\n"
    "LINK:  --tcp HOST[:PORT] [--reconnect-port P] | --serial PATH | --usb | --demo\n"
    "       (an IPv6 HOST with a port in brackets: [::1]:8899)\n"
    "COMMANDS\n"
    "  ports\n"
    "  dump FILE\n"
    "  import JSON OUT\n"
    "  response FILE --channel CH [--program N] [--filter K]\n"
    "  info [--json]\n"
    "  recall N [--json]\n"
    "  diff A B [--json]               (each FILE, FILE.dia:N, device or device:N)\n"
    "  read-all OUT.dia\n"
    "  store FILE.dat --program N [--verify]\n"
    "  send-set FILE.dia\n"
    "  set CH PARAM VALUE... [--json]\n"
    "  copy FROM TO                    (CHA CHB, or two of Out1 .. Out4)\n"
    "  monitor [--seconds S] [--json]  (S from 0 to 86400, e.g. 0.5; default 5)\n"
    "  plot FILE [--program N] -o OUT.png [--size WxH]\n"
    "  eq-import TEXT --channel CH --into FILE [--program N] [--rate HZ] [--tolerance DB]\n"
    "                                  (with a LINK instead of --into: to the device, live)\n"
    "  eq-export (FILE | FILE.dia:N | device) --channel CH [-o FILE] [--format rew|apo] [--rate HZ]\n";

bool ParseCtlArgs(const std::vector<std::string>& argv, CtlOptions& options, std::string& error) {
    std::size_t i = 0;
    const auto value = [&](const std::string& flag, std::string& out) {
        if (i + 1 >= argv.size()) {
            error = flag + " needs a value";
            return false;
        }
        out = argv[++i];
        return true;
    };
    // With -f no command follows: every option is the link's or the script's.
    for (; i < argv.size() && options.Command.empty(); ++i) {
        const std::string& a = argv[i];
        if (a == "--tcp") {
            if (!value(a, options.Tcp))
                return false;
        } else if (a == "--serial") {
            if (!value(a, options.Serial))
                return false;
        } else if (a == "--reconnect-port" || a == "--tick-ms") {
            std::string v;
            if (!value(a, v))
                return false;
            options.LinkSettings.push_back(a);
            options.LinkSettings.push_back(v);
        } else if (a == "-f") {
            if (!value(a, options.Batch))
                return false;
        } else if (a == "--usb") {
            options.Usb = true;
        } else if (a == "--demo") {
            options.Demo = true;
        } else if (a == "--trace") {
            options.Trace = true;
        } else if (a == "--json") {
            options.Json = true;
        } else if (a == "-h" || a == "--help") {
            error = "";
            return false; // the caller prints the usage
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            options.Command = a;
        }
    }
    if (!options.Batch.empty() && !options.Command.empty()) {
        error = "-f FILE takes its commands from FILE, not " + options.Command;
        return false;
    }
    if (options.Command.empty() && options.Batch.empty()) {
        error = "no command given";
        return false;
    }
    for (; i < argv.size(); ++i) {
        if (argv[i] == "--json")
            options.Json = true;
        else if (argv[i] == "--trace")
            options.Trace = true;
        else
            options.Args.push_back(argv[i]);
    }
    options.Args.insert(options.Args.end(), options.LinkSettings.begin(), options.LinkSettings.end());
    const int links = (options.Tcp.empty() ? 0 : 1) + (options.Serial.empty() ? 0 : 1) +
                      (options.Usb ? 1 : 0) + (options.Demo ? 1 : 0);
    if (links > 1) {
        error = "give at most one of --tcp, --serial, --usb, --demo";
        return false;
    }
    return true;
}

int RunCtl(const std::vector<std::string>& argv, CtlIo& io) {
    CtlOptions options;
    std::string error;
    if (!ParseCtlArgs(argv, options, error)) {
        if (error.empty()) { // --help
            io.Out += CtlUsage;
            return ExitOk;
        }
        io.Err += "qb760ctl: " + error + "\n";
        io.Err += CtlUsage;
        return ExitUsage;
    }
    if (!options.Batch.empty())
        return RunBatch(options, io);
    if (IsFileCommand(options.Command))
        return RunFileCommand(options, io);
    if (IsDeviceCommand(options.Command))
        return RunDeviceCommand(options, io);
    if (IsPlotCommand(options.Command))
        return RunPlotCommand(options, io);
    if (IsEqImportCommand(options.Command))
        return RunEqImportCommand(options, io);
    if (IsEqExportCommand(options.Command))
        return RunEqExportCommand(options, io);
    io.Err += "qb760ctl: unknown command " + options.Command + "\n" + CtlUsage;
    return ExitUsage;
}
