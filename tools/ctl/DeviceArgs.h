#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "CtlCommon.h"
#include "DeviceRun.h"

// What follows a device command's word: its own options and its positional arguments.
struct DeviceArgs {
    std::vector<std::string> Positional;
    int Program = 0;    // 1..6 as the user counts; 0 when not given
    double Seconds = 5; // monitor: finite, 0..MaxMonitorSeconds
    int ReconnectPort = -1;
    int TickMs = 0;
    bool Verify = false; // store: read the program back and compare
};

inline constexpr double MaxMonitorSeconds = 24 * 3600;

// false with a usage message naming the option and the text given.
bool ParseDeviceArgs(const std::vector<std::string>& args, DeviceArgs& out, std::string& error);

// --tcp HOST[:PORT]: a name or IPv4 address with an optional port, an IPv6
// address in brackets with an optional port ([::1]:8899, [::1]), or a bare
// IPv6 address (more than one colon, no brackets: all of it is the address,
// the port is the default). `port` is left alone when none is given. The
// error names `option`, where the text was given.
bool ParseTcpAddress(const std::string& text, QString& host, quint16& port, std::string& error,
                     std::string_view option = "--tcp");

// The link of a device command, from the LINK options and the link settings.
bool MakeTarget(const CtlOptions& options, const DeviceArgs& args, DeviceTarget& target, std::string& error);
