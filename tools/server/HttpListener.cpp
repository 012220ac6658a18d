#include "HttpListener.h"

#include <QTcpServer>
#include <QTcpSocket>

HttpListener::HttpListener(HttpTimes times, HttpConnection::Handler handler, QObject* parent)
    : QObject(parent), Times(times), Handler(std::move(handler)) {
    Clock.start();
}

std::string HttpListener::AddressKey(const QHostAddress& address) {
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).toString().toStdString();
    Q_IPV6ADDR ip6 = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        ip6[i] = 0;
    return QHostAddress(ip6).toString().toStdString() + "/64";
}

bool HttpListener::Listen(const QHostAddress& address, quint16 port, quint16& got, QString& error) {
    auto* server = new QTcpServer(this);
    if (!server->listen(address, port)) {
        error = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] { Accept(server); });
    got = server->serverPort();
    return true;
}

void HttpListener::Accept(QTcpServer* server) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        const std::string key = AddressKey(peer);
        const long long now = Clock.elapsed();
        const ConnectionTable::Decision d = Table.Arrive(key, peer.isLoopback(), now);
        if (d.Close) {
            const auto victim = Connections.find(*d.Close);
            if (victim != Connections.end() && victim->second)
                victim->second->Abort();
            Table.Remove(*d.Close);
            Connections.erase(*d.Close);
        }
        if (!d.Admit) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const ConnectionTable::Id id = NextId++;
        Table.Add(id, key, now);
        auto* connection = new HttpConnection(socket, Times, Handler, this);
        connection->UnfinishedChanged = [this, id](bool unfinished) {
            Table.SetUnfinished(id, unfinished, Clock.elapsed());
        };
        connection->Gone = [this, id] {
            Table.Remove(id);
            Connections.erase(id);
        };
        Connections.emplace(id, connection);
    }
}
