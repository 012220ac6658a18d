#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The clients of GET /api/events: one server-sent event stream each
// (text/event-stream), every event written to all of them. A client that
// reads so slowly that MaxBacklog bytes wait for it is dropped: the server's
// memory never grows with a client's backlog.
class EventHub : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 MaxBacklog = 128 * 1024;
    static constexpr int MaxStreams = 256;
    // A comment line now and then keeps idle connections open through
    // routers and tells a dead client from a quiet one.
    static constexpr int HeartbeatMs = 15000;

    explicit EventHub(QObject* parent = nullptr);

    // The socket's response head has been written; from now on it carries
    // events, the first ones `greeting` (name, JSON).
    void Add(QTcpSocket* socket, const std::vector<std::pair<std::string, std::string>>& greeting);
    bool Full() const;
    void Publish(std::string_view event, const std::string& json);
    int Count() const;
    long long Dropped() const { return DroppedCount; }

private:
    void Write(QTcpSocket* socket, const QByteArray& bytes);
    void Heartbeat();
    void Sweep();

    std::vector<QPointer<QTcpSocket>> Streams;
    QTimer Beat;
    long long DroppedCount = 0;
};
