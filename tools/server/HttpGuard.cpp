#include "HttpGuard.h"

#include <sys/socket.h>

namespace {

const QByteArray TooLarge = "HTTP/1.1 413 Request Entity Too Large\r\n"
                            "Content-Type: application/json\r\n"
                            "Content-Length: 47\r\n"
                            "Connection: close\r\n"
                            "\r\n"
                            "{\"error\":\"the body is larger than 65536 bytes\"}";

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, QObject* httpServer, int idleMs)
    : QObject(socket), Socket(socket), Server(httpServer), IdleMs(idleMs) {
    setObjectName(QStringLiteral("qb760-guard"));
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::BytesArrived);
    IdleTimer.setSingleShot(true);
    connect(&IdleTimer, &QTimer::timeout, this, &ConnectionGuard::Idle);
    RestartIdle();
}

ConnectionGuard* ConnectionGuard::Of(QTcpSocket* socket) {
    return socket ? socket->findChild<ConnectionGuard*>(QStringLiteral("qb760-guard"),
                                                        Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ConnectionGuard::RestartIdle() {
    if (!Stream && !Refused)
        IdleTimer.start(IdleMs);
}

// Runs before the library reads: what is available now is what came since
// it last read, all of it unread.
void ConnectionGuard::BytesArrived() {
    if (Refused) {
        Drain();
        return;
    }
    Received += Socket->bytesAvailable();
    RestartIdle();
    if (Received > MaxRequestBytes && !Stream)
        RefuseTooLarge();
}

void ConnectionGuard::RequestHandled() {
    Received = 0;
    RestartIdle();
}

void ConnectionGuard::AnswerWritten() {
    if (Pending > 0)
        --Pending;
    RestartIdle();
}

// Also ends a connection the HTTP library has let go of: after a request it
// cannot parse it only drops its own handlers, leaving the socket open.
void ConnectionGuard::Idle() {
    if (Stream || Pending > 0)
        return;
    Socket->abort();
    Socket->deleteLater();
}

void ConnectionGuard::RefuseTooLarge() {
    if (Refused)
        return;
    Refused = true;
    IdleTimer.stop();
    // The library reads no more of this connection.
    QObject::disconnect(Socket, &QTcpSocket::readyRead, Server, nullptr);
    Drain();
    Socket->write(TooLarge);
    CloseAfterWrite();
    // A client still sending is not waited for long.
    QTimer::singleShot(LingerMs, Socket, [socket = Socket] { socket->abort(); });
}

// Whatever arrives is thrown away, so that the client can finish sending and
// read the answer instead of meeting a reset.
void ConnectionGuard::Drain() {
    if (Socket->isTransactionStarted())
        Socket->commitTransaction();
    Socket->readAll();
}

void ConnectionGuard::CloseAfterWrite() {
    const auto shut = [socket = QPointer<QTcpSocket>(Socket)] {
        if (socket && socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    };
    if (Socket->bytesToWrite() == 0) {
        shut();
        return;
    }
    connect(Socket, &QTcpSocket::bytesWritten, this, shut);
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (Open >= MaxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++Open;
    connect(socket, &QObject::destroyed, this, [this] { --Open; });
    new ConnectionGuard(socket, HttpServer, IdleMs);
    addPendingConnection(socket);
}
