#pragma once

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApiServer.h"
#include "DemoDevice.h"
#include "e2e/E2eRig.h"

// The pictures need a GUI application: one for the whole test program, made
// before anything else makes a core application.
inline void EnsureGuiApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 3;
        static char arg0[] = "qb760_server_tests";
        static char arg1[] = "-platform";
        static char arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        new QGuiApplication(argc, argv);
    }
}

// One answer as a client got it.
struct HttpResult {
    int Status = 0;
    QByteArray Body;
    QList<QNetworkReply::RawHeaderPair> Headers;

    // const, so that [] looks members up without adding them.
    const QJsonObject Json() const { return QJsonDocument::fromJson(Body).object(); }
    std::string Error() const { return Json()["error"].toString().toStdString(); }
    QByteArray Header(const QByteArray& name) const {
        for (const auto& [key, value] : Headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// A client of the service made with Qt's own HTTP client.
class HttpClient {
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    explicit HttpClient(quint16 port) : Port(port) {}

    HttpResult Get(const QString& path, const Headers& headers = {}) { return Run("GET", path, {}, headers); }
    HttpResult Post(const QString& path, const QByteArray& body, const Headers& headers = {}) {
        return Run("POST", path, body, headers);
    }
    HttpResult Run(const QByteArray& method, const QString& path, const QByteArray& body,
                   const Headers& headers) {
        QNetworkRequest request(Url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = Net.sendCustomRequest(request, method, body);
        RunUntil([reply] { return reply->isFinished(); }, HangLimitMs);
        HttpResult r;
        r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.Body = reply->readAll();
        r.Headers = reply->rawHeaderPairs();
        reply->deleteLater();
        return r;
    }
    QUrl Url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(Port).arg(path));
    }

    quint16 Port;
    QNetworkAccessManager Net;
};

// One client of GET /api/events, keeping every event it got.
class EventClient {
public:
    struct Event {
        std::string Name;
        QJsonObject Data;
    };

    EventClient(HttpClient& http, const HttpClient::Headers& headers = {}) {
        QNetworkRequest request(http.Url(QStringLiteral("/api/events")));
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        Reply = http.Net.get(request);
        QObject::connect(Reply, &QNetworkReply::readyRead, [this] { Read(); });
    }
    ~EventClient() {
        Reply->abort();
        Reply->deleteLater();
    }

    // Waits for an event after the `from`th one that is named `name` and
    // satisfies `match`; its index, or -1.
    int WaitFor(const std::string& name, const std::function<bool(const QJsonObject&)>& match,
                std::size_t from = 0) {
        int found = -1;
        RunUntil(
            [&] {
                for (std::size_t i = from; i < Got.size(); ++i)
                    if (Got[i].Name == name && match(Got[i].Data)) {
                        found = static_cast<int>(i);
                        return true;
                    }
                return Reply->isFinished();
            },
            HangLimitMs);
        return found;
    }

    QNetworkReply* Reply = nullptr;
    std::vector<Event> Got;

private:
    void Read() {
        Buffer += Reply->readAll();
        for (qsizetype end = Buffer.indexOf("\n\n"); end >= 0; end = Buffer.indexOf("\n\n")) {
            const QByteArray block = Buffer.left(end);
            Buffer.remove(0, end + 2);
            Event e;
            for (const QByteArray& line : block.split('\n')) {
                if (line.startsWith("event: "))
                    e.Name = line.mid(7).toStdString();
                else if (line.startsWith("data: "))
                    e.Data = QJsonDocument::fromJson(line.mid(6)).object();
            }
            if (!e.Name.empty())
                Got.push_back(std::move(e));
        }
    }
    QByteArray Buffer;
};

// The service in this process over simulated devices on 127.0.0.1, each
// served by its own thread: "hall", "stage" (whose fault switches the tests
// throw), and any device given as a link text.
struct RigOptions {
    int Devices = 2;
    std::string Token;
    std::vector<std::pair<std::string, std::string>> MoreDevices; // name, LINK
    int IdleMs = HttpTimes{}.IdleMs;
    int RequestMs = HttpTimes{}.RequestMs;
    int StallMs = HttpTimes{}.StallMs;
};

class ServerRig {
public:
    static SimOptions TcpOnly() {
        SimOptions o;
        o.TcpPort = 0;
        o.ReconnectPort = 0;
        return o;
    }

    explicit ServerRig(RigOptions options = {}) {
        EnsureGuiApp();
        static const char* const Names[] = {"hall", "stage"};
        ServiceConfig config;
        for (int i = 0; i < options.Devices; ++i) {
            auto sim = std::make_unique<InProcessSim>(TcpOnly());
            DemoDevice::SeedPrograms(sim->Device);
            sim->Device.RecordReceivedFrames(true);
            if (!sim->Start())
                ADD_FAILURE() << "simulated device: " << sim->Error.toStdString();
            DeviceSpec spec;
            std::string error;
            const std::string link = "tcp:127.0.0.1:" + std::to_string(sim->TcpPort) +
                                     "?reconnect=" + std::to_string(sim->ReconnectPort);
            if (!ParseDeviceLink(Names[i], link, spec, error))
                ADD_FAILURE() << error;
            config.Devices.push_back(spec);
            Sims.push_back(std::move(sim));
        }
        for (const auto& [name, link] : options.MoreDevices) {
            DeviceSpec spec;
            std::string error;
            if (!ParseDeviceLink(name, link, spec, error))
                ADD_FAILURE() << error;
            config.Devices.push_back(spec);
        }
        config.Token = options.Token;
        config.Times.IdleMs = options.IdleMs;
        config.Times.RequestMs = options.RequestMs;
        config.Times.StallMs = options.StallMs;
        config.Timing.TickMs = 20;
        config.Timing.RetryFirstMs = 50;
        config.Timing.RetryMaxMs = 400;
        config.Timing.ReconnectPauseMs = 50;
        config.Timing.ReconnectSettleMs = 100;
        Server = std::make_unique<ApiServer>(config);
        std::string error;
        if (!Server->Listen(QStringLiteral("127.0.0.1"), {QHostAddress::LocalHost}, 0, error))
            ADD_FAILURE() << error;
        Server->Start();
        Http = std::make_unique<HttpClient>(Server->Port());
    }
    ~ServerRig() {
        Http.reset();
        Server.reset();
        for (auto& sim : Sims)
            sim->Stop();
    }

    RemoteDevice& Device(const std::string& name) { return *Server->Device(name); }
    bool WaitOnline(const std::string& name) {
        return RunUntil([&] { return Device(name).Online(); }, HangLimitMs);
    }
    bool WaitAllOnline() {
        for (int i = 0; i < static_cast<int>(Sims.size()); ++i)
            if (!WaitOnline(i == 0 ? "hall" : "stage"))
                return false;
        return true;
    }
    // Runs `f` on simulated device i's own thread, where its state may be read.
    template <typename F> void OnSim(int i, F f) {
        Sims[static_cast<std::size_t>(i)]->OnSimThread(
            [&](CSimServer&) { f(Sims[static_cast<std::size_t>(i)]->Device); });
    }
    // Waits until `done` holds on simulated device i.
    bool WaitSim(int i, const std::function<bool(CSimDevice&)>& done) {
        return RunUntil(
            [&] {
                bool ok = false;
                OnSim(i, [&](CSimDevice& d) { ok = done(d); });
                return ok;
            },
            HangLimitMs);
    }
    // The device has nothing left to send: every change has reached it.
    bool WaitSettled(const std::string& name) {
        return RunUntil([&] { return Device(name).Sess().Settled(); }, HangLimitMs);
    }

    std::vector<std::unique_ptr<InProcessSim>> Sims;
    std::unique_ptr<ApiServer> Server;
    std::unique_ptr<HttpClient> Http;
};
