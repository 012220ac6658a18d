#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

// Limits on the connections of the service that hold whatever the HTTP
// library does with them: a request larger than MaxRequestBytes is answered
// 413 and its connection closed before more of it is read into memory, a
// connection that sends no request for a while (DefaultIdleMs) is closed,
// unless it carries an event stream or waits for an answer, and at most
// MaxConnections are open at once on each listening address.
class ConnectionGuard : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 MaxBodyBytes = 64 * 1024;
    // A body of MaxBodyBytes and headers of some size. The library reads a
    // whole request into memory before it is handed on; past this, nothing
    // it could hand on would be taken.
    static constexpr qint64 MaxRequestBytes = MaxBodyBytes + 8 * 1024;
    static constexpr int DefaultIdleMs = 30000;
    static constexpr int LingerMs = 2000;

    // Connected before the library's own handler, so it counts first.
    ConnectionGuard(QTcpSocket* socket, QObject* httpServer, int idleMs);
    static ConnectionGuard* Of(QTcpSocket* socket);

    // A whole request reached the library's handler.
    void RequestHandled();
    // An answer that comes later is on its way / was written.
    void AnswerPending() { ++Pending; }
    void AnswerWritten();
    // The connection carries the event stream from now on.
    void BecomeStream() { Stream = true; }
    bool IsStream() const { return Stream; }
    // Answers 413 and closes once the answer is out, the rest unread.
    void RefuseTooLarge();
    // Closes after the answers written so far have left.
    void CloseAfterWrite();

private:
    void BytesArrived();
    void Idle();
    void Drain();
    void RestartIdle();

    QTcpSocket* Socket;
    QObject* Server;
    qint64 Received = 0;
    int Pending = 0;
    bool Stream = false;
    bool Refused = false;
    int IdleMs;
    QTimer IdleTimer;
};

// A TCP server that puts a guard on each connection before the HTTP library
// sees it.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT

public:
    static constexpr int MaxConnections = 512;
    GuardedTcpServer(QObject* httpServer, int idleMs, QObject* parent = nullptr)
        : QTcpServer(parent), HttpServer(httpServer), IdleMs(idleMs) {}
    int OpenConnections() const { return Open; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QObject* HttpServer;
    int IdleMs;
    int Open = 0;
};
