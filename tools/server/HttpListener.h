#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <map>
#include <string>

#include "ConnectionTable.h"
#include "HttpConnection.h"

class QTcpServer;

// The listening side of the service: its listening sockets, and a
// connection for each client that ConnectionTable lets in.
class HttpListener : public QObject {
    Q_OBJECT

public:
    HttpListener(HttpTimes times, HttpConnection::Handler handler, QObject* parent = nullptr);

    // Listens on `address` at `port` (0: a free one); the port it got.
    bool Listen(const QHostAddress& address, quint16 port, quint16& got, QString& error);
    int OpenConnections() const { return Table.Open(); }

    // The address a client counts under: an IPv6 client's /64.
    static std::string AddressKey(const QHostAddress& address);

private:
    void Accept(QTcpServer* server);

    HttpTimes Times;
    HttpConnection::Handler Handler;
    ConnectionTable Table;
    std::map<ConnectionTable::Id, QPointer<HttpConnection>> Connections;
    ConnectionTable::Id NextId = 1;
    QElapsedTimer Clock;
};
