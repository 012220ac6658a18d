#include "EventHub.h"

#include <algorithm>

namespace {

QByteArray EventBytes(std::string_view event, const std::string& json) {
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(event.size() + json.size() + 16));
    bytes += "event: ";
    bytes.append(event.data(), static_cast<qsizetype>(event.size()));
    bytes += "\ndata: ";
    bytes.append(json.data(), static_cast<qsizetype>(json.size())); // JSON text holds no line ends
    bytes += "\n\n";
    return bytes;
}

} // namespace

EventHub::EventHub(QObject* parent) : QObject(parent) {
    connect(&Beat, &QTimer::timeout, this, &EventHub::Heartbeat);
    Beat.start(HeartbeatMs);
}

void EventHub::Sweep() {
    Streams.erase(std::remove_if(Streams.begin(), Streams.end(),
                                 [](const QPointer<QTcpSocket>& s) {
                                     return !s || s->state() != QAbstractSocket::ConnectedState;
                                 }),
                  Streams.end());
}

bool EventHub::Full() const {
    return Count() >= MaxStreams;
}

int EventHub::Count() const {
    return static_cast<int>(std::count_if(Streams.begin(), Streams.end(), [](const QPointer<QTcpSocket>& s) {
        return s && s->state() == QAbstractSocket::ConnectedState;
    }));
}

void EventHub::Add(QTcpSocket* socket, const std::vector<std::pair<std::string, std::string>>& greeting) {
    Sweep();
    Streams.emplace_back(socket);
    // A browser that loses the stream asks again after a second.
    Write(socket, "retry: 1000\n\n");
    for (const auto& [event, json] : greeting)
        Write(socket, EventBytes(event, json));
}

void EventHub::Publish(std::string_view event, const std::string& json) {
    if (Streams.empty())
        return;
    const QByteArray bytes = EventBytes(event, json);
    for (const QPointer<QTcpSocket>& s : Streams)
        if (s)
            Write(s, bytes);
    Sweep();
}

void EventHub::Write(QTcpSocket* socket, const QByteArray& bytes) {
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (socket->bytesToWrite() + bytes.size() > MaxBacklog) {
        ++DroppedCount;
        socket->abort(); // its connection deletes it
        return;
    }
    socket->write(bytes);
}

void EventHub::Heartbeat() {
    const QByteArray beat = ": still here\n\n";
    for (const QPointer<QTcpSocket>& s : Streams)
        if (s)
            Write(s, beat);
    Sweep();
}
