#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include "Link.h"

struct NetworkSettings {
    quint16 Port = 8899;          // first connection
    quint16 ReconnectPort = 1200; // reconnection after a time-out
    // A connection attempt that has neither succeeded nor failed by then has
    // failed; the system's own limit is minutes.
    int ConnectTimeoutMs = 5000;
    int ReconnectPauseMs = 500;   // after closing, before connecting again
    int ReconnectSettleMs = 1000; // after reconnecting, before reporting success
};

// The network link, a TCP client of the device. Nothing here blocks: opening
// and reconnecting report their outcome through signals.
class CClientSocket : public QObject, public Link {
    Q_OBJECT

public:
    explicit CClientSocket(NetworkSettings settings = {}, QObject* parent = nullptr);
    ~CClientSocket() override;

    // Connects to `host` on the first port; Opened follows.
    void Open(const QString& host);
    bool IsConnected() const { return Socket.state() == QAbstractSocket::ConnectedState; }
    const NetworkSettings& Settings() const { return Ports; }
    quint16 PeerPort() const { return Socket.peerPort(); }
    qintptr SocketDescriptor() const { return Socket.socketDescriptor(); }

    // How long a close waits for written bytes to leave and the device to
    // end its side, checked every poll.
    static constexpr int DrainPollMs = 10;
    static constexpr int DrainLimitMs = 1000;

    LinkKind Kind() const override { return LinkKind::Network; }
    // One frame, one send; a failed send is noticed only as a missing answer.
    bool Write(std::span<const std::uint8_t> bytes) override;
    // Ends the connection and any reconnection in progress, without signals.
    // What was written still goes out: the sending side is shut once Qt's
    // buffer is empty, and the socket is dropped when the device has closed
    // its side, or after DrainLimitMs, never blocking.
    void Close() override;
    // Drops the connection at once.
    void Abort();
    bool IsDraining() const { return State == Phase::Draining; }
    // Close, pause, connect to the reconnection port, pause; ReconnectFinished follows.
    void StartReconnect() override;

signals:
    // ok false: the connection failed (LinkFailure::CouldNotOpen) and the
    // socket is closed.
    void Opened(bool ok);
    void ReconnectFinished(bool ok);
    void BytesReceived(const QByteArray& bytes);
    // The device closed or reset the open connection (or it broke otherwise).
    // The link is closed; what follows is the session's choice: a
    // reconnection, or the close.
    void PeerClosed();

private:
    enum class Phase { Closed, Connecting, Open, Pausing, Reconnecting, Settling, Draining };

    void Connect(quint16 port);
    void OnConnected();
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnTimer();
    void Fail();
    void DrainStep();

    NetworkSettings Ports;
    QString Host;
    Phase State = Phase::Closed;
    QTcpSocket Socket;
    QTimer Timer;
    int DrainPolls = 0;
    bool SendingShut = false;
};
