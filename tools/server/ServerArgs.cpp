#include "ServerArgs.h"

#include <algorithm>
#include <charconv>

#include "ApiRoutes.h"
#include "DeviceArgs.h"

const char* const ServerUsage =
    "usage: qb760-server [--listen ADDR:PORT] [--token-file FILE] --device NAME=LINK ...\n"
    "The remote-control service: a JSON API, live events and a page for phones,\n"
    "for one QB760 or a room full of them.\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8760); an address\n"
    "                       other than the loopback needs --token-file\n"
    "  --token-file FILE    the token that API clients send as \"Authorization:\n"
    "                       Bearer TOKEN\" and the page's login form asks for; the\n"
    "                       file may be readable by its owner only\n"
    "  --device NAME=LINK   a device, named by letters, digits, - and _; LINK is\n"
    "                       tcp:HOST[:PORT][?reconnect=PORT]  network (ports 8899, 1200)\n"
    "                       serial:PATH                       serial port\n"
    "                       usb                               the USB device\n"
    "                       demo                              a simulated device\n"
    "  --help               this text\n"
    "Every device is connected at start and again, with growing pauses, after a\n"
    "lost link. The API is described in docs/api.md.\n";

namespace {

bool ToPort(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && !text.empty() && out >= 1 && out <= 65535;
}

} // namespace

bool ParseDeviceLink(const std::string& name, const std::string& link, DeviceSpec& out, std::string& error) {
    DeviceSpec d;
    d.Name = name;
    d.LinkText = link;
    const std::string what = "--device " + name + "=";
    if (link == "usb") {
        d.Type = DeviceSpec::Kind::Usb;
    } else if (link == "demo") {
        d.Type = DeviceSpec::Kind::Demo;
    } else if (link.starts_with("serial:")) {
        d.Type = DeviceSpec::Kind::Serial;
        d.Path = QString::fromLocal8Bit(link.substr(7).c_str());
        if (d.Path.isEmpty()) {
            error = what + "serial:PATH wants the path of a serial port";
            return false;
        }
    } else if (link.starts_with("tcp:")) {
        d.Type = DeviceSpec::Kind::Tcp;
        std::string address = link.substr(4);
        const std::size_t query = address.find('?');
        if (query != std::string::npos) {
            const std::string option = address.substr(query + 1);
            address.resize(query);
            int port = 0;
            if (!option.starts_with("reconnect=") || !ToPort(option.substr(10), port)) {
                error = what +
                        "tcp:HOST[:PORT]?reconnect=PORT wants a reconnection port from 1 to 65535, not " +
                        option;
                return false;
            }
            d.Network.ReconnectPort = static_cast<quint16>(port);
        }
        if (!ParseTcpAddress(address, d.Host, d.Network.Port, error, what + "tcp:"))
            return false;
    } else {
        error = what + "LINK wants tcp:HOST[:PORT][?reconnect=PORT], serial:PATH, usb or demo, not " + link;
        return false;
    }
    out = std::move(d);
    return true;
}

bool ParseServerArgs(const std::vector<std::string>& args, ServerOptions& out, std::string& error) {
    ServerOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help") {
            o.Help = true;
        } else if (a == "--listen" && hasValue) {
            if (!ParseTcpAddress(args[++i], o.ListenHost, o.ListenPort, error, "--listen"))
                return false;
        } else if (a == "--token-file" && hasValue) {
            o.TokenFile = args[++i];
            if (o.TokenFile.empty()) {
                error = "--token-file wants a file";
                return false;
            }
        } else if (a == "--device" && hasValue) {
            const std::string& spec = args[++i];
            const std::size_t eq = spec.find('=');
            const std::string name = spec.substr(0, eq);
            if (eq == std::string::npos || !ValidDeviceName(name)) {
                error = "--device wants NAME=LINK, NAME of letters, digits, - and _ (at most 32, not "
                        "\"all\"), not " +
                        spec;
                return false;
            }
            if (std::any_of(o.Devices.begin(), o.Devices.end(),
                            [&](const DeviceSpec& d) { return d.Name == name; })) {
                error = "--device " + name + " is given twice";
                return false;
            }
            DeviceSpec d;
            if (!ParseDeviceLink(name, spec.substr(eq + 1), d, error))
                return false;
            o.Devices.push_back(std::move(d));
        } else if (a == "--listen" || a == "--token-file" || a == "--device") {
            error = a + " wants a value";
            return false;
        } else {
            error = "unknown argument " + a;
            return false;
        }
    }
    if (!o.Help && o.Devices.empty()) {
        error = "give at least one --device NAME=LINK";
        return false;
    }
    const auto usb = std::count_if(o.Devices.begin(), o.Devices.end(),
                                   [](const DeviceSpec& d) { return d.Type == DeviceSpec::Kind::Usb; });
    if (usb > 1) {
        error = "only one device can be usb";
        return false;
    }
    out = std::move(o);
    return true;
}
