#pragma once

#include <QByteArray>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HttpConnection.h"

// One answer on its way to a client: given once, now or later, and written
// in the order of the connection's requests while the client is still
// there. An answer to HEAD is the same without its body. One never given
// is answered 500 when the last holder lets it go.
class HttpAnswer {
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    // `keptOpen`: an HTTP/1.0 client asked to keep the connection, and is told it is kept.
    HttpAnswer(HttpConnection* connection, std::shared_ptr<AnswerSlot> slot, bool headOnly, bool close,
               bool keptOpen = false);
    ~HttpAnswer();
    HttpAnswer(const HttpAnswer&) = delete;
    HttpAnswer& operator=(const HttpAnswer&) = delete;

    void Json(int status, const std::string& json, const Headers& extra = {});
    void Send(int status, const QByteArray& type, const QByteArray& body, const Headers& extra = {});
    // The connection closes once this answer is out.
    void CloseAfter() { Close = true; }
    // The head of an answer whose body never ends: the event stream. `begun`
    // gets the socket that carries it once the head is on its way.
    void StartStream(std::function<void(QTcpSocket*)> begun);
    bool Given() const { return Done; }

private:
    QByteArray Head(int status, const QByteArray& type, const Headers& extra) const;
    void Give(QByteArray bytes, std::function<void(QTcpSocket*)> stream = {});

    QPointer<HttpConnection> Connection;
    std::shared_ptr<AnswerSlot> Slot;
    bool HeadOnly = false;
    bool Close = false;
    bool KeptOpen = false;
    bool Done = false;
};
