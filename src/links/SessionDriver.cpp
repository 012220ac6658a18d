#include "SessionDriver.h"

#include "Command.h"
#include "Serial.h"
#include "UsbLink.h"

// Owns the real link inside the session and shows every write to the trace.
class SessionDriver::TracedLink final : public Link {
public:
    TracedLink(std::unique_ptr<Link> link, SessionDriver& driver) : Inner(std::move(link)), Driver(driver) {}
    LinkKind Kind() const override { return Inner->Kind(); }
    bool Write(std::span<const std::uint8_t> bytes) override {
        Driver.TraceBytes(true, bytes);
        return Inner->Write(bytes);
    }
    void Close() override { Inner->Close(); }
    void StartReconnect() override { Inner->StartReconnect(); }

private:
    std::unique_ptr<Link> Inner;
    SessionDriver& Driver;
};

SessionDriver::SessionDriver(Session& session, DriverSettings settings, QObject* parent)
    : QObject(parent), Sess(session), Config(settings) {
    // Ticks are the session's clock; a coarse timer would stretch them.
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, &SessionDriver::Tick);
}

SessionDriver::~SessionDriver() = default;

// Also lets go of the last link, which may still be letting its last bytes
// out: a serial port cannot be opened twice.
bool SessionDriver::Refused() {
    if (!Sess.IsOpen() && !PendingSocket) {
        Sess.DropClosedLink();
        return false;
    }
    emit Opened(false);
    return true;
}

bool SessionDriver::OpenSerial(const QString& port) {
    if (Refused())
        return false;
    auto serial = std::make_unique<CSerial>();
    LinkFault fault;
    if (!serial->Open(port, fault)) {
        Sess.LinkFailed(LinkKind::Serial, fault);
        emit Opened(false);
        return false;
    }
    connect(serial.get(), &CSerial::BytesReceived, this, &SessionDriver::Receive);
    connect(serial.get(), &CSerial::Closed, this, [this] { Lost(LinkKind::Serial); });
    return Start(std::move(serial));
}

bool SessionDriver::OpenUsb(std::unique_ptr<HidAccess> access) {
    if (Refused())
        return false;
    auto usb = std::make_unique<CUsbLink>(std::move(access));
    LinkFault fault;
    if (!usb->Open(fault)) {
        Sess.LinkFailed(LinkKind::Usb, fault);
        emit Opened(false);
        return false;
    }
    connect(usb.get(), &CUsbLink::BytesReceived, this, &SessionDriver::Receive);
    connect(usb.get(), &CUsbLink::Closed, this, [this] { Lost(LinkKind::Usb); });
    return Start(std::move(usb));
}

bool SessionDriver::OpenNetwork(const QString& host) {
    if (Refused())
        return false;
    PendingSocket = std::make_unique<CClientSocket>(Config.Network);
    CClientSocket* socket = PendingSocket.get();
    connect(socket, &CClientSocket::Opened, this, [this, socket, host](bool ok) {
        if (PendingSocket.get() != socket)
            return;
        if (!ok) {
            Abandon();
            Sess.LinkFailed(LinkKind::Network, {LinkFailure::CouldNotOpen, host.toStdString()});
            emit Opened(false);
            return;
        }
        if (Sess.IsOpen()) {
            // The session took another link meanwhile, not through us: this
            // connection is not wanted, and the session would refuse it.
            Abandon();
            emit Opened(false);
            return;
        }
        connect(socket, &CClientSocket::BytesReceived, this, &SessionDriver::Receive);
        connect(socket, &CClientSocket::ReconnectFinished, this, [this](bool reconnected) {
            Sess.ReconnectFinished(reconnected);
            AfterLinkNews();
        });
        connect(socket, &CClientSocket::PeerClosed, this, [this] {
            Sess.ConnectionDropped();
            AfterLinkNews();
        });
        Start(std::move(PendingSocket));
    });
    socket->Open(host);
    return true;
}

// Called from inside the pending socket's own signal: it may not be deleted
// before that signal has returned.
void SessionDriver::Abandon() {
    CClientSocket* socket = PendingSocket.release();
    socket->disconnect(this);
    socket->Close();
    socket->deleteLater();
}

bool SessionDriver::Start(std::unique_ptr<Link> link) {
    const LinkKind kind = link->Kind();
    SentFrames.Reset();
    ReceivedFrames.Reset();
    if (!Sess.Open(std::make_unique<TracedLink>(std::move(link), *this))) {
        emit Opened(false);
        return false;
    }
    TickCount = 0;
    Timer.start(kind == LinkKind::Usb ? Config.UsbTickMs : Config.SerialNetworkTickMs);
    emit Opened(true);
    return true;
}

void SessionDriver::Receive(const QByteArray& bytes) {
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                             static_cast<std::size_t>(bytes.size()));
    TraceBytes(false, data);
    Sess.ReceiveBytes(data);
    if (!Sess.IsOpen())
        Timer.stop();
    emit Activity();
}

void SessionDriver::Lost(LinkKind kind) {
    Timer.stop();
    if (!Sess.IsOpen())
        return;
    Sess.LinkFailed(kind, {LinkFailure::Lost, {}});
    emit Activity();
}

void SessionDriver::AfterLinkNews() {
    FollowDecoder();
    emit Activity();
    if (!Sess.IsOpen())
        Timer.stop();
}

void SessionDriver::Tick() {
    ++TickCount;
    Sess.OnTimer();
    FollowDecoder();
    if (!Sess.IsOpen())
        Timer.stop();
    emit Activity();
}

void SessionDriver::TraceBytes(bool sent, std::span<const std::uint8_t> bytes) {
    if (!Trace)
        return;
    for (const FrameBytes& frame : (sent ? SentFrames : ReceivedFrames).Feed(bytes))
        Trace(sent, frame);
}

// The session gives up a reply that stopped halfway when it sends the head
// again; the trace, which saw the same bytes, gives it up with it.
void SessionDriver::FollowDecoder() {
    if (!Sess.Command().Decoder().InFrame())
        ReceivedFrames.DropFrame();
}
