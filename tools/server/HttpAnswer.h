#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>
#include <QtHttpServer/QHttpServerResponder>
#include <string>
#include <utility>
#include <vector>

#include "HttpGuard.h"

// One answer on its way to a client: written once, now or later, and only
// while the client is still there.
class HttpAnswer {
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    HttpAnswer(QHttpServerResponder&& responder, QTcpSocket* socket, bool close)
        : R(std::move(responder)), Socket(socket), Close(close) {}

    // The answer comes later: the connection is not idle meanwhile.
    void Defer() {
        if (ConnectionGuard* g = ConnectionGuard::Of(Socket))
            g->AnswerPending();
        Deferred = true;
    }
    void Json(int status, const std::string& json, const Headers& extra = {}) {
        Send(status, "application/json", QByteArray::fromStdString(json), extra);
    }
    void Send(int status, const QByteArray& type, const QByteArray& body, const Headers& extra = {}) {
        if (!Open())
            return;
        Head(status, type, extra);
        R.writeHeader("Content-Length", QByteArray::number(body.size()));
        if (Close)
            R.writeHeader("Connection", "close");
        R.writeBody(body);
        Written();
    }
    // The head of an answer whose body never ends: the event stream.
    bool StartStream() {
        if (!Open())
            return false;
        Head(200, "text/event-stream", {{"X-Accel-Buffering", "no"}});
        R.writeHeader("Connection", "close");
        R.writeBody(": events of qb760-server\n\n");
        Done = true;
        return true;
    }

private:
    bool Open() const { return !Done && Socket && Socket->state() == QAbstractSocket::ConnectedState; }
    void Head(int status, const QByteArray& type, const Headers& extra) {
        R.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
        R.writeHeader("Content-Type", type);
        R.writeHeader("Cache-Control", "no-store");
        R.writeHeader("X-Content-Type-Options", "nosniff");
        for (const auto& [name, value] : extra)
            R.writeHeader(name, value);
    }
    void Written() {
        Done = true;
        ConnectionGuard* g = ConnectionGuard::Of(Socket);
        if (g && Deferred)
            g->AnswerWritten();
        if (g && Close)
            g->CloseAfterWrite();
    }

    QHttpServerResponder R;
    QPointer<QTcpSocket> Socket;
    bool Close = false;
    bool Deferred = false;
    bool Done = false;
};
