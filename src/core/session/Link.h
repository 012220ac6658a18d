#pragma once

#include <cstdint>
#include <span>

enum class LinkKind { Serial, Network, Usb };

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
