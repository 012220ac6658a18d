#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ApiRoutes.h"
#include "EventHub.h"
#include "GraphRenderer.h"
#include "HttpListener.h"
#include "HttpRequest.h"
#include "RemoteDevice.h"
#include "ServerArgs.h"

class HttpAnswer;

struct ServiceConfig {
    std::vector<DeviceSpec> Devices;
    DeviceTiming Timing;
    std::string Token; // empty: requests need none
    HttpTimes Times;
};

// The remote-control service: its devices, their event streams and the HTTP
// side. Each request, read by HttpConnection within its limits, passes the
// checks (the Host it names, the token, where a change comes from) and
// becomes calls on one device or on all of them.
class ApiServer final : public QObject {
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

    GraphRenderer& Pictures() { return Graphs; }

private:
    using Reply = RemoteDevice::Reply;

    void Handle(HttpRequest&& request, const std::shared_ptr<HttpAnswer>& out);
    bool Authorised(const HttpRequest& request) const;
    void Login(const HttpRequest& request, HttpAnswer& out);
    void Asset(std::string_view resource, HttpAnswer& out);
    void Dispatch(const Route& route, const HttpRequest& request, std::shared_ptr<HttpAnswer> out);
    void Graph(RemoteDevice& device, const HttpRequest& request, const std::shared_ptr<HttpAnswer>& out);
    void OnDevice(const Route& route, RemoteDevice& device, const std::string& body, const Reply& done);
    void OnAll(const Route& route, const std::string& body, const std::shared_ptr<HttpAnswer>& out);
    void Events(HttpAnswer& out);
    std::vector<DeviceSummary> Summaries() const;

    ServiceConfig Config;
    EventHub Hub;
    GraphRenderer Graphs;
    HttpListener Http;
    std::vector<std::unique_ptr<RemoteDevice>> Devices;
    std::vector<std::string> Allowed;
    quint16 ListenPort = 0;
    // Logins of the page: random values its cookie carries, the oldest forgotten first.
    std::deque<std::string> Logins;
};
