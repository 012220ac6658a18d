#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class LinkKind { Serial, Network, Usb };

// What went wrong with a link, as the link sees it. The session turns it into
// the program's message (LinkMessage); a link never speaks to the user.
enum class LinkFailure {
    NotFound,        // no such port or device
    NoPermission,    // found, but this user may not open it
    CouldNotOpen,    // found, and opening it failed
    SettingsRefused, // opened, but it refused the line settings
    Lost,            // it went away, or stopped answering, while open
};

// A failure and, when the link knows it, the device it concerns (a path).
struct LinkFault {
    LinkFailure Failure = LinkFailure::CouldNotOpen;
    std::string Device;
};

// A byte pipe to the device, opened by the host. Received bytes travel the
// other way: the host hands them to the session's ReceiveBytes.
class Link {
public:
    virtual ~Link() = default;
    virtual LinkKind Kind() const = 0;
    // Serial and network: one whole frame. USB: one chunk of at most 64 bytes,
    // which the link sends as one 65-byte report (report id 0, zero-padded).
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    virtual void Close() = 0;
    // Network only: close, pause, connect to the reconnection port, pause, and
    // then report the outcome to the session (Session::ReconnectFinished).
    // Never blocks the caller.
    virtual void StartReconnect() {}
};
