#pragma once

#include <QString>
#include <string>
#include <vector>

#include "ClientSocket.h"

// One device the service keeps a session for: --device NAME=LINK.
struct DeviceSpec {
    enum class Kind { Tcp, Serial, Usb, Demo };
    std::string Name;
    std::string LinkText; // as given, for the device list
    Kind Type = Kind::Demo;
    QString Host;            // Tcp
    NetworkSettings Network; // Tcp: the first and the reconnection port
    QString Path;            // Serial
};

struct ServerOptions {
    QString ListenHost = QStringLiteral("127.0.0.1");
    quint16 ListenPort = 8760;
    std::string TokenFile;
    std::vector<DeviceSpec> Devices;
    bool Help = false;
};

inline constexpr quint16 DefaultListenPort = 8760;

// The command line after the program's name; false with a usage message.
// Whether the listening address needs a token is the caller's to judge (it
// may have to look the name up).
bool ParseServerArgs(const std::vector<std::string>& args, ServerOptions& out, std::string& error);

// LINK: tcp:HOST[:PORT][?reconnect=PORT], serial:PATH, usb or demo.
bool ParseDeviceLink(const std::string& name, const std::string& link, DeviceSpec& out, std::string& error);

extern const char* const ServerUsage;
