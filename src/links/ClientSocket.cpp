#include "ClientSocket.h"

CClientSocket::CClientSocket(NetworkSettings settings, QObject* parent) : QObject(parent), Ports(settings) {
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &CClientSocket::OnTimer);
    connect(&Socket, &QTcpSocket::connected, this, &CClientSocket::OnConnected);
    connect(&Socket, &QTcpSocket::errorOccurred, this, &CClientSocket::OnSocketError);
    connect(&Socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = Socket.readAll();
        if (!bytes.isEmpty())
            emit BytesReceived(bytes);
    });
}

CClientSocket::~CClientSocket() {
    Socket.disconnect(this);
    Socket.abort();
}

void CClientSocket::Open(const QString& host) {
    Close();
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

void CClientSocket::Close() {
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
    // Errors on an established connection (the device closed or reset it)
    // are left to the session's time-out, which reconnects.
    if (State == Phase::Connecting || State == Phase::Reconnecting)
        Fail();
}

void CClientSocket::OnTimer() {
    switch (State) {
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
