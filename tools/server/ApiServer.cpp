#include "ApiServer.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <algorithm>

#include "ApiJson.h"
#include "ApiSecurity.h"
#include "HttpAnswer.h"
#include "ImageJson.h"
#include "SetWords.h"

namespace {

constexpr std::size_t MaxLogins = 64;
constexpr const char* LoginCookie = "qb760_login";

std::string HostPort(const QHostAddress& address, quint16 port) {
    QString text = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const qsizetype scope = text.indexOf('%');
        if (scope >= 0)
            text.truncate(scope);
        text = '[' + text + ']';
    }
    return text.toLower().toStdString() + ":" + std::to_string(port);
}

} // namespace

ApiServer::ApiServer(ServiceConfig config, QObject* parent)
    : QObject(parent), Config(std::move(config)),
      Http(Config.Times, [this](HttpRequest&& request, const std::shared_ptr<HttpAnswer>& out) {
          Handle(std::move(request), out);
      }) {
    for (const DeviceSpec& spec : Config.Devices) {
        Devices.push_back(std::make_unique<RemoteDevice>(
            spec, Config.Timing,
            [this](std::string_view event, const std::string& json) { Hub.Publish(event, json); }));
    }
}

ApiServer::~ApiServer() {
    // Their answers still find their clients; then the connections go.
    Devices.clear();
}

bool ApiServer::Resolve(const QString& host, QList<QHostAddress>& addresses, std::string& error) {
    QHostAddress address;
    if (address.setAddress(host)) {
        addresses = {address};
        return true;
    }
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        error = "--listen: cannot find the address of " + host.toStdString();
        return false;
    }
    addresses = info.addresses();
    return true;
}

bool ApiServer::Exposed(const QList<QHostAddress>& addresses) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [](const QHostAddress& a) { return !a.isLoopback(); });
}

bool ApiServer::Listen(const QString& name, const QList<QHostAddress>& addresses, quint16 port,
                       std::string& error) {
    for (const QHostAddress& address : addresses) {
        QString why;
        // The other addresses take the port the first got.
        if (!Http.Listen(address, port, port, why)) {
            error = "--listen: cannot listen on " + HostPort(address, port) + ": " + why.toStdString();
            return false;
        }
    }
    ListenPort = port;
    const std::string suffix = ":" + std::to_string(port);
    QHostAddress literal;
    Allowed.push_back(literal.setAddress(name) ? HostPort(literal, port)
                                               : name.toLower().toStdString() + suffix);
    for (const QHostAddress& address : addresses) {
        Allowed.push_back(HostPort(address, port));
        if (address.isLoopback()) {
            Allowed.push_back("localhost" + suffix);
        } else if (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6 ||
                   address == QHostAddress::Any) {
            // Every address of this machine, and its names.
            for (const QHostAddress& own : QNetworkInterface::allAddresses())
                Allowed.push_back(HostPort(own, port));
            const std::string host = QHostInfo::localHostName().toLower().toStdString();
            Allowed.push_back(host + suffix);
            Allowed.push_back(host + ".local" + suffix);
            Allowed.push_back("localhost" + suffix);
        }
    }
    std::sort(Allowed.begin(), Allowed.end());
    Allowed.erase(std::unique(Allowed.begin(), Allowed.end()), Allowed.end());
    return true;
}

int ApiServer::OpenConnections() const {
    return Http.OpenConnections();
}

void ApiServer::Start() {
    for (const auto& d : Devices)
        d->Start();
}

RemoteDevice* ApiServer::Device(std::string_view name) {
    for (const auto& d : Devices)
        if (d->Name() == name)
            return d.get();
    return nullptr;
}

std::vector<DeviceSummary> ApiServer::Summaries() const {
    std::vector<DeviceSummary> out;
    for (const auto& d : Devices)
        out.push_back(d->Summary());
    return out;
}

bool ApiServer::Authorised(const HttpRequest& request) const {
    if (Config.Token.empty())
        return true;
    const std::string bearer(BearerToken(request.Header("authorization")));
    if (!bearer.empty())
        return SameSecret(bearer, Config.Token);
    const std::string login(CookieValue(request.Header("cookie"), LoginCookie));
    bool known = false;
    for (const std::string& l : Logins)
        known |= !login.empty() && SameSecret(login, l);
    return known;
}

void ApiServer::Handle(HttpRequest&& request, const std::shared_ptr<HttpAnswer>& out) {
    const std::string& host = request.Host;
    if (!HostAllowed(host, Allowed)) {
        out->Json(403, ErrorJson("this service does not answer to the name \"" + Excerpt(host) + "\""));
        return;
    }
    const std::string& path = request.Path;
    if (HasToken(request.Header("upgrade"), "websocket")) {
        // The client waits for a switch of protocols that does not come.
        out->CloseAfter();
        out->Json(400, ErrorJson(path == "/api/events"
                                     ? "/api/events is a stream of server-sent events (text/event-stream), "
                                       "not a WebSocket: read it with EventSource or a plain GET"
                                     : "this service takes no WebSocket"));
        return;
    }
    const Route route = MatchRoute(request.Method, path);
    if (route.Allow) {
        out->Json(405, ErrorJson(Excerpt(path) + " takes " + route.Allow), {{"Allow", route.Allow}});
        return;
    }
    if (route.Target == Endpoint::NotFound) {
        out->Json(404, ErrorJson("no such path: " + Excerpt(path)));
        return;
    }
    if (Changes(route.Target) &&
        CrossOrigin(request.Header("origin"), request.Header("sec-fetch-site"), host)) {
        out->Json(403, ErrorJson("a change from a page of another site is refused"));
        return;
    }
    if (route.Target != Endpoint::Asset && route.Target != Endpoint::Login && !Authorised(request)) {
        out->Json(401, ErrorJson("a token is needed: Authorization: Bearer TOKEN"),
                  {{"WWW-Authenticate", "Bearer realm=\"qb760-server\""}});
        return;
    }
    Dispatch(route, request, out);
}

void ApiServer::Login(const HttpRequest& request, HttpAnswer& out) {
    if (Config.Token.empty()) {
        out.Json(200, "{\"login\":\"no token is needed\"}");
        return;
    }
    // A token never holds a space, so a '+' in the form stands for itself.
    const std::string token = QueryValue(request.Body, "token").value_or("");
    if (!SameSecret(token, Config.Token)) {
        out.Json(401, ErrorJson("wrong token"));
        return;
    }
    // The page's cookie carries a random value of its own, not the token.
    std::array<quint32, 8> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    const std::string login =
        QByteArray(reinterpret_cast<const char*>(random.data()), sizeof random).toHex().toStdString();
    Logins.push_back(login);
    if (Logins.size() > MaxLogins)
        Logins.pop_front();
    const QByteArray cookie = QByteArray(LoginCookie) + "=" + QByteArray::fromStdString(login) +
                              "; Path=/; HttpOnly; SameSite=Strict";
    out.Json(200, "{\"login\":true}", {{"Set-Cookie", cookie}});
}

void ApiServer::Asset(std::string_view resource, HttpAnswer& out) {
    QFile file(QStringLiteral(":/qb760-server/") + QString::fromLatin1(resource.data(), resource.size()));
    if (!file.open(QIODevice::ReadOnly)) {
        out.Json(404, ErrorJson("no such path"));
        return;
    }
    QByteArray type = "text/html; charset=utf-8";
    if (resource.ends_with(".js"))
        type = "text/javascript; charset=utf-8";
    else if (resource.ends_with(".css"))
        type = "text/css; charset=utf-8";
    else if (resource.ends_with(".svg"))
        type = "image/svg+xml";
    out.Send(200, type, file.readAll(),
             {{"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                                          "form-action 'self'"},
              {"X-Frame-Options", "DENY"},
              {"Referrer-Policy", "no-referrer"}});
}

void ApiServer::Events(HttpAnswer& out) {
    if (Hub.Full()) {
        out.Json(503, ErrorJson("too many event streams are open"));
        return;
    }
    out.StartStream([this](QTcpSocket* socket) {
        std::vector<std::pair<std::string, std::string>> greeting;
        for (const auto& d : Devices) {
            const DeviceSummary s = d->Summary();
            greeting.emplace_back(s.Online ? "online" : "offline", OnlineJson(s));
        }
        Hub.Add(socket, greeting);
    });
}

void ApiServer::Dispatch(const Route& route, const HttpRequest& request, std::shared_ptr<HttpAnswer> out) {
    switch (route.Target) {
    case Endpoint::Asset:
        Asset(route.Asset, *out);
        return;
    case Endpoint::Login:
        Login(request, *out);
        return;
    case Endpoint::Devices:
        out->Json(200, DevicesJson(Summaries()));
        return;
    case Endpoint::Events:
        Events(*out);
        return;
    case Endpoint::AllRecall:
    case Endpoint::AllVolume:
        OnAll(route, request.Body, out);
        return;
    default:
        break;
    }
    RemoteDevice* device = Device(route.Device);
    if (!device) {
        out->Json(404, ErrorJson("no device " + route.Device));
        return;
    }
    switch (route.Target) {
    case Endpoint::Device:
    case Endpoint::Levels:
    case Endpoint::Graph:
        if (!device->Online()) {
            out->Json(503, ErrorJson(device->OfflineText()));
            return;
        }
        if (route.Target == Endpoint::Device)
            out->Json(200, ImageJson(device->Image().Stored()));
        else if (route.Target == Endpoint::Levels)
            out->Json(200, LevelsJson(device->Summary()));
        else
            Graph(*device, request, out);
        return;
    default:
        OnDevice(route, *device, request.Body,
                 [out](int status, const std::string& json) { out->Json(status, json); });
        return;
    }
}
