#include "SimArgs.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

const char* const SimUsage =
    "usage: qb760-sim [--tcp ADDR:PORT] [--reconnect-port P] [--pty] [--state FILE.dia] [--trace]\n"
    "                 [--delay-ms MS] [--split] [--garbage] [--silent-after N] [--program-change-after S]\n"
    "                 [--corrupt-store]\n"
    "  --tcp ADDR:PORT         listen there (default 127.0.0.1:8899; port 0: any free port; --no-tcp: none)\n"
    "  --reconnect-port P      the reconnection port (default 1200; 0: any free port; -1: none)\n"
    "  --pty                   a pseudo-terminal as the serial port; its path is the first line printed\n"
    "  --pty-byte-us US        wire time of a byte on the pseudo-terminal (default 1042, 9600 baud; 0: "
    "none; at most 60000)\n"
    "  --usb-socket PATH       the USB device on a Unix sequenced-packet socket (QB760_USB_SOCKET for the "
    "host)\n"
    "  --usb-release HEX       the release number the USB device reports (default 0200)\n"
    "  --state FILE.dia        the six programs to start with\n"
    "  --trace                 every frame on stderr: \"> \" from the host, \"< \" to it\n"
    "  --delay-ms MS           answer late (at most 60000)\n"
    "  --split [--split-size N] send replies in pieces (default 7 bytes; USB: one report at a time)\n"
    "  --garbage               noise between replies (USB: in reports of its own and in the padding)\n"
    "  --silent-after N        stop answering after N frames\n"
    "  --drop-after N          after N frames, break the connection in the middle of the next reply\n"
    "  --program-change-after S  switch to the next program after S seconds (decimals; at most 86400)\n"
    "  --corrupt-store         keep one byte of every program stored other than sent (Out1's delay)\n";

namespace {

// Longest waits the options take: a day of seconds, a minute of delay.
constexpr double MaxSeconds = 24 * 3600;
constexpr int MaxDelay = 60000;
constexpr int MaxCount = std::numeric_limits<int>::max();

// A whole decimal number, nothing around it, within [min, max].
bool ToInt(const QString& text, int min, int max, int& out) {
    const std::string s = text.toStdString();
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < min || v > max)
        return false;
    out = v;
    return true;
}

// A finite decimal number of seconds within [0, MaxSeconds].
bool ToSeconds(const QString& text, double& out) {
    const std::string s = text.toStdString();
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0 ||
        v > MaxSeconds)
        return false;
    out = v;
    return true;
}

} // namespace

bool ParseSimArgs(const QStringList& args, SimOptions& options, QString& error) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&](QString& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        const auto number = [&](int min, int max, int& out) {
            QString text;
            if (!value(text))
                return false;
            if (!ToInt(text, min, max, out)) {
                error = QString("%1 wants a whole number from %2 to %3, not %4")
                            .arg(a)
                            .arg(min)
                            .arg(max)
                            .arg(text);
                return false;
            }
            return true;
        };
        QString text;
        if (a == "--tcp") {
            if (!value(text))
                return false;
            const qsizetype colon = text.lastIndexOf(':');
            int port = 0;
            if (colon <= 0 || !ToInt(text.mid(colon + 1), 0, 65535, port)) {
                error = "--tcp wants ADDR:PORT, not " + text;
                return false;
            }
            options.TcpAddress = text.left(colon);
            options.TcpPort = port;
        } else if (a == "--no-tcp") {
            options.TcpPort = -1;
        } else if (a == "--reconnect-port") {
            if (!number(-1, 65535, options.ReconnectPort))
                return false;
        } else if (a == "--pty") {
            options.Pty = true;
        } else if (a == "--pty-byte-us") {
            if (!number(0, MaxDelay, options.PtyByteMicros))
                return false;
        } else if (a == "--usb-socket") {
            if (!value(options.UsbSocket))
                return false;
        } else if (a == "--usb-release") {
            if (!value(text))
                return false;
            const std::string hex = text.toStdString();
            unsigned v = 0;
            const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
            if (hex.empty() || hex.size() > 4 || ec != std::errc() || end != hex.data() + hex.size()) {
                error = "--usb-release wants up to four hex digits, not " + text;
                return false;
            }
            options.UsbRelease = static_cast<std::uint16_t>(v);
        } else if (a == "--state") {
            if (!value(options.State))
                return false;
        } else if (a == "--trace") {
            options.Trace = true;
        } else if (a == "-h" || a == "--help") {
            options.Help = true;
        } else if (a == "--delay-ms") {
            if (!number(0, MaxDelay, options.DelayMs))
                return false;
        } else if (a == "--split") {
            if (options.SplitSize == 0)
                options.SplitSize = SimDefaultSplitSize;
        } else if (a == "--split-size") {
            if (!number(1, MaxCount, options.SplitSize))
                return false;
        } else if (a == "--garbage") {
            options.Garbage = true;
        } else if (a == "--silent-after") {
            if (!number(0, MaxCount, options.SilentAfter))
                return false;
        } else if (a == "--drop-after") {
            if (!number(0, MaxCount, options.DropAfter))
                return false;
        } else if (a == "--corrupt-store") {
            options.CorruptStore = true;
        } else if (a == "--program-change-after") {
            if (!value(text))
                return false;
            if (!ToSeconds(text, options.ProgramChangeAfterS)) {
                error = "--program-change-after wants seconds from 0 to 86400, not " + text;
                return false;
            }
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}
