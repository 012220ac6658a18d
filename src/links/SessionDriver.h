#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "ClientSocket.h"
#include "FrameScanner.h"
#include "HidAccess.h"
#include "Session.h"

struct DriverSettings {
    // Tick periods; tests shorten them to run time-outs quickly.
    int SerialNetworkTickMs = Session::TickMillis(LinkKind::Network);
    int UsbTickMs = Session::TickMillis(LinkKind::Usb);
    NetworkSettings Network;
};

class CClientSocket;

// Opens links for a session, hands their received bytes to it and runs the
// link timer that drives it. Used by the windows and by qb760ctl alike. A
// failed open or a lost link goes to the session as a failure kind; the
// session shows the message.
class SessionDriver : public QObject {
    Q_OBJECT

public:
    // Every frame written or received, whole (USB chunks are joined again).
    using TraceFunction = std::function<void(bool sent, std::span<const std::uint8_t> frame)>;

    explicit SessionDriver(Session& session, DriverSettings settings = {}, QObject* parent = nullptr);
    ~SessionDriver() override;

    // Each ends with Opened; a failure has shown its message through the session.
    // While a link is open or a network connection is on its way, another
    // open is refused at once (false, Opened(false), no message) and the
    // link or the connection carries on untouched.
    bool OpenSerial(const QString& port);
    bool OpenUsb(std::unique_ptr<HidAccess> access);
    // Returns at once; Opened follows when the connection succeeds or fails.
    // False only when refused.
    bool OpenNetwork(const QString& host);
    bool IsOpening() const { return static_cast<bool>(PendingSocket); }

    // Called by the session's host when the session reports the link closed.
    void LinkClosed() { Timer.stop(); }
    bool IsTicking() const { return Timer.isActive(); }
    int TickMs() const { return Timer.interval(); }
    // Ticks run since the link was opened.
    long long Ticks() const { return TickCount; }
    const DriverSettings& Settings() const { return Config; }

    void SetTrace(TraceFunction trace) { Trace = std::move(trace); }

signals:
    void Opened(bool ok);
    // After every tick and every batch of received bytes: the session may
    // have moved on.
    void Activity();

private:
    class TracedLink;

    bool Refused();
    void Abandon();
    bool Start(std::unique_ptr<Link> link);
    void Receive(const QByteArray& bytes);
    void Lost(LinkKind kind);
    void Tick();
    void AfterLinkNews();
    void TraceBytes(bool sent, std::span<const std::uint8_t> bytes);
    void FollowDecoder();

    Session& Sess;
    DriverSettings Config;
    QTimer Timer;
    long long TickCount = 0;
    std::unique_ptr<CClientSocket> PendingSocket;
    TraceFunction Trace;
    FrameScanner SentFrames{FrameDirection::ToDevice};
    FrameScanner ReceivedFrames{FrameDirection::FromDevice};
};
