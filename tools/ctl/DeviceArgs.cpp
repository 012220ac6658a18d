#include "DeviceArgs.h"

#include "CtlCommon.h"

#include <QHostAddress>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A whole number and nothing else.
bool ToInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end && !text.empty();
}

// A finite decimal number and nothing else.
bool ToDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end && !text.empty() && std::isfinite(out);
}

bool IsIpv6(const std::string& text) {
    return QHostAddress(QString::fromStdString(text)).protocol() == QAbstractSocket::IPv6Protocol;
}

} // namespace

bool ParseDeviceArgs(const std::vector<std::string>& args, DeviceArgs& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto number = [&](int min, int max, int& value) {
            if (i + 1 >= args.size() || !ToInt(args[i + 1], value) || value < min || value > max) {
                error = OutOfRange(a, min, max, i + 1 < args.size() ? args[i + 1] : std::string());
                return false;
            }
            ++i;
            return true;
        };
        if (a == "--program") {
            if (!number(1, ProgramCount, out.Program))
                return false;
        } else if (a == "--seconds") {
            double s = 0;
            if (i + 1 >= args.size() || !ToDouble(args[i + 1], s) || s < 0 || s > MaxMonitorSeconds) {
                error = "--seconds wants seconds from 0 to 86400 (e.g. 0.5)";
                if (i + 1 < args.size())
                    error += ", not " + args[i + 1];
                return false;
            }
            out.Seconds = s;
            ++i;
        } else if (a == "--verify") {
            out.Verify = true;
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

bool ParseTcpAddress(const std::string& text, QString& host, quint16& port, std::string& error,
                     std::string_view option) {
    const auto refuse = [&](const std::string& why) {
        error = std::string(option) + " wants HOST[:PORT], [IPV6]:PORT or [IPV6], not " + text + why;
        return false;
    };
    std::string name;
    std::string portText;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return refuse(" (no closing bracket)");
        name = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return refuse("");
            hasPort = true;
            portText = rest.substr(1);
        }
        if (!IsIpv6(name))
            return refuse(" (" + name + " in brackets is no IPv6 address)");
    } else {
        const auto colons = std::count(text.begin(), text.end(), ':');
        if (colons > 1) {
            // An IPv6 address cannot carry a port without brackets.
            if (!IsIpv6(text))
                return refuse(" (an IPv6 address with a port goes in brackets)");
            name = text;
        } else {
            const std::size_t colon = text.find(':');
            name = text.substr(0, colon);
            if (colon != std::string::npos) {
                hasPort = true;
                portText = text.substr(colon + 1);
            }
        }
    }
    if (name.empty() || std::any_of(name.begin(), name.end(), [](unsigned char c) {
            return c <= ' ' || c == '[' || c == ']' || c == '/' || c == 0x7F;
        }))
        return refuse("");
    int number = 0;
    if (hasPort && (!ToInt(portText, number) || number < 1 || number > 65535))
        return refuse(" (ports are 1 to 65535)");
    host = QString::fromStdString(name);
    if (hasPort)
        port = static_cast<quint16>(number);
    return true;
}

bool MakeTarget(const CtlOptions& options, const DeviceArgs& args, DeviceTarget& target, std::string& error) {
    if (!options.Tcp.empty()) {
        target.Type = DeviceTarget::Kind::Tcp;
        if (!ParseTcpAddress(options.Tcp, target.Host, target.Network.Port, error))
            return false;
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
