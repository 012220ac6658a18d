#include "ClientSocket.h"

#include <sys/socket.h>

CClientSocket::CClientSocket(NetworkSettings settings, QObject* parent) : QObject(parent), Ports(settings) {
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &CClientSocket::OnTimer);
    connect(&Socket, &QTcpSocket::connected, this, &CClientSocket::OnConnected);
    connect(&Socket, &QTcpSocket::errorOccurred, this, &CClientSocket::OnSocketError);
    connect(&Socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = Socket.readAll();
        if (!bytes.isEmpty() && State != Phase::Draining)
            emit BytesReceived(bytes);
    });
}

CClientSocket::~CClientSocket() {
    Socket.disconnect(this);
    Socket.abort();
}

void CClientSocket::Open(const QString& host) {
    Abort();
    Host = host;
    State = Phase::Connecting;
    Connect(Ports.Port);
}

void CClientSocket::Connect(quint16 port) {
    Timer.start(Ports.ConnectTimeoutMs);
    Socket.connectToHost(Host, port);
}

bool CClientSocket::Write(std::span<const std::uint8_t> bytes) {
    if (Socket.state() != QAbstractSocket::ConnectedState)
        return false;
    return Socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
}

// A write waits in Qt's buffer until the event loop runs, and an abort
// drops it (and resets the connection): the last frame of a store would never
// leave when the link closes right after writing it.
void CClientSocket::Close() {
    if (State == Phase::Draining)
        return;
    if (State != Phase::Open || Socket.state() != QAbstractSocket::ConnectedState) {
        Abort();
        return;
    }
    State = Phase::Draining;
    Timer.stop();
    Socket.flush();
    DrainPolls = 0;
    SendingShut = false;
    DrainStep();
    if (State == Phase::Draining)
        Timer.start(DrainPollMs);
}

void CClientSocket::DrainStep() {
    if (Socket.state() != QAbstractSocket::ConnectedState || ++DrainPolls * DrainPollMs >= DrainLimitMs) {
        Abort(); // the device has closed its side, or it takes too long
        return;
    }
    Socket.flush();
    if (!SendingShut && Socket.bytesToWrite() == 0) {
        // Everything written has gone to the system; the device sees the end
        // after the last byte and closes its side.
        ::shutdown(static_cast<int>(Socket.socketDescriptor()), SHUT_WR);
        SendingShut = true;
    }
}

void CClientSocket::Abort() {
    State = Phase::Closed;
    Timer.stop();
    Socket.abort();
}

void CClientSocket::StartReconnect() {
    State = Phase::Pausing;
    Socket.close();
    Timer.start(Ports.ReconnectPauseMs);
}

void CClientSocket::OnConnected() {
    // Frames are small and each waits for its answer: no Nagle delay.
    Socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (State == Phase::Connecting) {
        Timer.stop();
        State = Phase::Open;
        emit Opened(true);
    } else if (State == Phase::Reconnecting) {
        State = Phase::Settling;
        Timer.start(Ports.ReconnectSettleMs);
    }
}

void CClientSocket::OnSocketError(QAbstractSocket::SocketError) {
    switch (State) {
    case Phase::Connecting:
    case Phase::Reconnecting:
    case Phase::Settling:
        Fail();
        break;
    case Phase::Open:
        // Said at once: nothing more can arrive on this connection, and the
        // session's time-out would only wait for it.
        State = Phase::Closed;
        Timer.stop();
        emit PeerClosed();
        break;
    case Phase::Closed:
    case Phase::Pausing:
    case Phase::Draining:
        break;
    }
}

void CClientSocket::OnTimer() {
    switch (State) {
    case Phase::Draining:
        DrainStep();
        if (State == Phase::Draining)
            Timer.start(DrainPollMs);
        break;
    case Phase::Pausing:
        if (Socket.state() != QAbstractSocket::UnconnectedState)
            Socket.abort();
        State = Phase::Reconnecting;
        Connect(Ports.ReconnectPort);
        break;
    case Phase::Connecting:
    case Phase::Reconnecting:
        Fail();
        break;
    case Phase::Settling:
        State = Phase::Open;
        emit ReconnectFinished(true);
        break;
    case Phase::Closed:
    case Phase::Open:
        break;
    }
}

void CClientSocket::Fail() {
    const bool reconnecting = State == Phase::Reconnecting;
    State = Phase::Closed;
    Timer.stop();
    Socket.abort();
    if (reconnecting)
        emit ReconnectFinished(false);
    else
        emit Opened(false);
}
