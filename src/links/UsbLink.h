#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "HidAccess.h"
#include "Link.h"

// The USB HID link. Frames travel in 65-byte reports: report id 0, then 64
// data bytes, zero-filled after the data. A reader thread waits for input
// reports and hands each one's data bytes to the thread that owns the link,
// so the session is only ever called on that thread. The bytes pass through
// an inbox under a standard mutex and only a wake-up goes through Qt's event
// queue, so ThreadSanitizer sees the hand-over (Qt's own locks are hidden
// from it, and a queued functor or argument made on the reader thread and
// read on this one showed as a race, now and then).
class CUsbLink : public QObject, public Link {
    Q_OBJECT

public:
    static constexpr std::uint16_t VendorId = 0x0483;
    static constexpr std::uint16_t ProductId = 0x5750;
    static constexpr std::uint16_t Release = 0x0200;
    static constexpr int ReportLength = 65;
    static constexpr int ReportDataLength = 64;
    // Bounds how long closing waits for the reader.
    static constexpr int ReadTimeoutMs = 100;

    explicit CUsbLink(std::unique_ptr<HidAccess> access, QObject* parent = nullptr);
    ~CUsbLink() override;

    static bool IsQb760(const HidDeviceInfo& device);

    // Finds the first device with the QB760's ids and opens it. On failure
    // `fault` says why: not found, found but not ours to open (with its
    // path), or found and failed.
    bool Open(LinkFault& fault);
    bool IsOpen() const { return Opened; }

    LinkKind Kind() const override { return LinkKind::Usb; }
    // One chunk of at most 64 frame bytes as one report.
    bool Write(std::span<const std::uint8_t> bytes) override { return WriteChunk(bytes); }
    bool WriteChunk(std::span<const std::uint8_t> bytes);
    // Stops the reader; reports still on their way are dropped.
    void Close() override;

signals:
    void BytesReceived(const QByteArray& bytes);
    // The device went away while open; the link is already closed. The
    // failure is LinkFailure::Lost.
    void Closed();

    // From the reader thread to the owning one, queued: the inbox has
    // something. It carries no arguments, whose copies Qt would make on the
    // reader thread and the slot read on this one, out of ThreadSanitizer's sight.
    void InboxFilled();

private:
    struct Received {
        quint64 Generation = 0;
        QByteArray Data;
        bool Failed = false; // the device went away
    };

    void ReaderLoop(quint64 generation);
    void Put(Received received);
    void Drain();
    void Gone(quint64 generation);

    std::unique_ptr<HidAccess> Access;
    bool Opened = false;
    // Tells reports of an earlier opening from those of this one.
    quint64 Generation = 0;
    std::atomic<bool> StopReader{false};
    std::thread Reader;
    std::mutex InboxLock;
    std::vector<Received> Inbox; // read, not yet handed on
};
