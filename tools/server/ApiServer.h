#pragma once

#include <QHostAddress>
#include <QList>
#include <QtHttpServer/QAbstractHttpServer>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ApiRoutes.h"
#include "EventHub.h"
#include "HttpGuard.h"
#include "RemoteDevice.h"
#include "ServerArgs.h"

class HttpAnswer;
class QHttpServerRequest;
class QTcpSocket;

struct ServiceConfig {
    std::vector<DeviceSpec> Devices;
    DeviceTiming Timing;
    std::string Token;                           // empty: requests need none
    int IdleMs = ConnectionGuard::DefaultIdleMs; // a connection without requests closes
};

// The remote-control service: its devices, their event streams and the HTTP
// side. Each request passes the checks (the Host it names, the size of its
// body, the token, where a change comes from) and becomes calls on one
// device or on all of them; the HTTP library parses it and writes the
// answer, this class only routes.
class ApiServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    explicit ApiServer(ServiceConfig config, QObject* parent = nullptr);
    ~ApiServer() override;

    // The addresses a --listen host stands for (an address, or a name looked up).
    static bool Resolve(const QString& host, QList<QHostAddress>& addresses, std::string& error);
    // Whether listening on these needs a token: any of them is not the loopback.
    static bool Exposed(const QList<QHostAddress>& addresses);
    // Listens on every address at `port` (0: a free one, the same on all);
    // `name` is the host as given, which requests may name.
    bool Listen(const QString& name, const QList<QHostAddress>& addresses, quint16 port, std::string& error);
    quint16 Port() const { return ListenPort; }
    // Connections open now, on every address.
    int OpenConnections() const;
    // The Host headers taken, "name:port" in lower case.
    const std::vector<std::string>& AllowedHosts() const { return Allowed; }

    // Connects every device.
    void Start();
    RemoteDevice* Device(std::string_view name);
    EventHub& Events() { return Hub; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    using Reply = RemoteDevice::Reply;

    bool Authorised(const QHttpServerRequest& request) const;
    void Login(const QHttpServerRequest& request, HttpAnswer& out);
    void Asset(std::string_view resource, HttpAnswer& out);
    void Dispatch(const Route& route, const QHttpServerRequest& request, QTcpSocket* socket,
                  std::shared_ptr<HttpAnswer> out);
    void Graph(RemoteDevice& device, const QHttpServerRequest& request, HttpAnswer& out);
    void OnDevice(const Route& route, RemoteDevice& device, const std::string& body, const Reply& done);
    void OnAll(const Route& route, const std::string& body, const std::shared_ptr<HttpAnswer>& out);
    void Events(QTcpSocket* socket, HttpAnswer& out);
    std::vector<DeviceSummary> Summaries() const;

    ServiceConfig Config;
    EventHub Hub;
    std::vector<std::unique_ptr<RemoteDevice>> Devices;
    std::vector<std::string> Allowed;
    quint16 ListenPort = 0;
    // Logins of the page: random values its cookie carries, the oldest forgotten first.
    std::deque<std::string> Logins;
};
