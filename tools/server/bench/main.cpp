// qb760-server-bench: qb760-server under load, for scripts/server-bench.
//   qb760-server-bench --server PATH [--seconds S] [--clients N] [--rate R] [--set-every K]
// Two simulated devices on 127.0.0.1, each on a thread of its own, and
// qb760-server as a child process keeping a session with each. N clients
// read the event stream; R requests a second go to the API from a pool of
// keep-alive connections: one in K (25) sets an output's gain to a value of
// its own, the others read the device list, a device's levels and image.
// A device's link carries at most 10 frames a second, polls included, and
// the change scan takes the outputs in a fixed order: far more sets than
// that and the later outputs wait until the load stops (K of 4 shows it).
// Measured: the rate of answers, the latency from a set request leaving the
// client to the gain it asked for (or a later one of the same output)
// reaching the device's wire, the events each client got, and the server's
// resident memory after a warm-up (a fifth of the run) and at the end.
// Exits 1 when an answer was not 200, an event client was dropped, or the
// memory grew by more than 1 MiB.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DemoDevice.h"
#include "Frame.h"
#include "SimDevice.h"
#include "SimServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Outputs = 4;
constexpr long MemoryLimitKiB = 1024;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One set still waiting for its gain, or a later one, on the wire.
struct PendingSet {
    long long Seq;
    int Code;
    Clock::time_point Sent;
};

// What the devices received, by output, and the latencies found.
class Wire {
public:
    void Sent(int device, int output, long long seq, int code) {
        std::lock_guard lock(Lock);
        Pending[Slot(device, output)].push_back({seq, code, Clock::now()});
    }
    // A frame reached device `device` (on its thread).
    void Frame(int device, const QString& line) {
        if (!line.startsWith(QLatin1String("> ")))
            return;
        const QStringList hex = line.mid(2).split(' ');
        // An output's basic frame: type 0x52, channel 2..5, group 8; the gain at bytes 10 and 11.
        if (hex.size() != ShortFrameLength || hex[3] != QLatin1String("52") || hex[5] != QLatin1String("08"))
            return;
        const int channel = hex[4].toInt(nullptr, 16);
        if (channel < 2 || channel > 5)
            return;
        const int code = hex[10].toInt(nullptr, 16) | (hex[11].toInt(nullptr, 16) << 8);
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(Lock);
        auto& pending = Pending[Slot(device, channel - 2)];
        // The newest set of this gain; it and every set before it have arrived.
        auto it = std::find_if(pending.rbegin(), pending.rend(),
                               [&](const PendingSet& p) { return p.Code == code; });
        if (it == pending.rend())
            return;
        const long long seq = it->Seq;
        while (!pending.empty() && pending.front().Seq <= seq) {
            Latencies.push_back(Ms(now - pending.front().Sent));
            pending.pop_front();
        }
    }
    std::vector<double> TakeLatencies() {
        std::lock_guard lock(Lock);
        return Latencies;
    }

private:
    static int Slot(int device, int output) { return device * Outputs + output; }
    std::mutex Lock;
    std::array<std::deque<PendingSet>, 2 * Outputs> Pending;
    std::vector<double> Latencies;
};

// A simulated device served by a thread of its own, as a real one runs beside the server.
class SimThread : public QThread {
public:
    SimThread(int index, Wire& wire) : Index(index), Trace(wire) {
        DemoDevice::SeedPrograms(Device);
        Device.RecordReceivedFrames(false);
    }
    ~SimThread() override {
        quit();
        wait();
    }
    bool Begin() {
        start();
        std::unique_lock lock(Lock);
        Wake.wait(lock, [this] { return Ready; });
        return Port != 0;
    }
    quint16 Port = 0;
    quint16 ReconnectPort = 0;

protected:
    void run() override {
        SimOptions o;
        o.TcpPort = 0;
        o.ReconnectPort = 0;
        CSimServer server(Device, o);
        server.SetTrace([this](const QString& line) { Trace.Frame(Index, line); });
        QString error;
        const bool ok = server.Start(error);
        {
            std::lock_guard lock(Lock);
            Port = ok ? server.TcpPort() : 0;
            ReconnectPort = server.ReconnectPort();
            Ready = true;
        }
        Wake.notify_all();
        if (ok)
            exec();
    }

private:
    int Index;
    Wire& Trace;
    CSimDevice Device;
    std::mutex Lock;
    std::condition_variable Wake;
    bool Ready = false;
};

long RssKiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(
        stderr,
        "qb760-server-bench: %s\nusage: qb760-server-bench --server PATH [--seconds S] [--clients N] "
        "[--rate R] [--set-every K]\n",
        problem);
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString server;
    int seconds = 60, clients = 50, rate = 200, setEvery = 25;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        bool ok = true;
        if (args[i] == QLatin1String("--server"))
            server = args[i + 1];
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt(&ok);
        else if (args[i] == QLatin1String("--clients"))
            clients = args[i + 1].toInt(&ok);
        else if (args[i] == QLatin1String("--rate"))
            rate = args[i + 1].toInt(&ok);
        else if (args[i] == QLatin1String("--set-every"))
            setEvery = args[i + 1].toInt(&ok);
        else
            Usage("unknown argument");
        if (!ok || seconds < 5 || clients < 0 || rate < 1 || rate > 1000 || setEvery < 1)
            Usage("--seconds from 5, --clients from 0, --rate from 1 to 1000, --set-every from 1");
    }
    if (server.isEmpty() || args.size() % 2 == 0)
        Usage("--server PATH is needed");

    Wire wire;
    SimThread a(0, wire), b(1, wire);
    if (!a.Begin() || !b.Begin())
        Usage("the simulated devices did not start");
    const quint16 port = FreePort();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto link = [](const SimThread& s) {
        return QStringLiteral("tcp:127.0.0.1:%1?reconnect=%2").arg(s.Port).arg(s.ReconnectPort);
    };
    process.start(server, {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--device", "a=" + link(a),
                           "--device", "b=" + link(b)});
    if (!process.waitForStarted() || !process.waitForReadyRead(10000))
        Usage("qb760-server did not start");
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QNetworkAccessManager net;
    // Both devices online.
    QElapsedTimer waited;
    waited.start();
    while (true) {
        QNetworkReply* r = net.get(QNetworkRequest(QUrl(base + "/api/devices")));
        while (!r->isFinished())
            app.processEvents(QEventLoop::AllEvents, 50);
        const QByteArray body = r->readAll();
        r->deleteLater();
        if (body.count("\"online\":true") == 2)
            break;
        if (waited.elapsed() > 30000)
            Usage("the devices did not come online");
        QThread::msleep(100);
    }

    // The event clients.
    std::vector<std::unique_ptr<QTcpSocket>> streams;
    std::vector<long long> eventCounts(static_cast<std::size_t>(clients), 0);
    for (int i = 0; i < clients; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        s->waitForConnected(5000);
        s->write("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
        QObject::connect(s.get(), &QTcpSocket::readyRead, [sock = s.get(), &eventCounts, i] {
            eventCounts[static_cast<std::size_t>(i)] += sock->readAll().count("\n\n");
        });
        streams.push_back(std::move(s));
    }

    long long issued = 0, answered = 0, failed = 0, seq = 0;
    std::array<int, 2 * Outputs> codes{};
    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = seconds * 1000LL;
    const qint64 warmMs = endMs / 5;
    long rss0 = -1, rss1 = -1;
    const auto issue = [&] {
        const long long n = issued++;
        QNetworkRequest request;
        QNetworkReply* reply = nullptr;
        if (n % setEvery == 0) {
            const int slot = static_cast<int>((n / setEvery) % (2 * Outputs));
            const int device = slot / Outputs, output = slot % Outputs;
            int& code = codes[static_cast<std::size_t>(slot)];
            code = code < 100 || code >= 500 ? 100 : code + 1; // -30.0 .. +10.0 dB
            const QByteArray db = QByteArray::number(code * 0.1 - 40.0, 'f', 1);
            request.setUrl(QUrl(base + (device ? "/api/devices/b/set" : "/api/devices/a/set")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            wire.Sent(device, output, ++seq, code);
            reply = net.post(request,
                             "{\"Out" + QByteArray::number(output + 1) + "\":{\"gain\":\"" + db + "\"}}");
        } else {
            static const char* const reads[] = {"/api/devices", "/api/devices/a/levels", "/api/devices/b"};
            request.setUrl(QUrl(base + reads[n % 3]));
            reply = net.get(request);
        }
        QObject::connect(reply, &QNetworkReply::finished, [reply, &answered, &failed] {
            ++answered;
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++failed;
            reply->deleteLater();
        });
    };
    // Requests go out on a schedule, not when the last one is answered: a
    // slow server shows as a lower rate of answers.
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const long long due = clock.elapsed() * rate / 1000;
        while (issued < due)
            issue();
        if (rss0 < 0 && clock.elapsed() >= warmMs)
            rss0 = RssKiB(process.processId());
        if (clock.elapsed() >= endMs)
            app.quit();
    });
    pace.start(5);
    app.exec();
    pace.stop();
    rss1 = RssKiB(process.processId());
    const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
    // The answers still on their way.
    QElapsedTimer draining;
    draining.start();
    while (answered < issued && draining.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(2000); // the last sets reach the wire
    app.processEvents();

    const std::vector<double> latencies = wire.TakeLatencies();
    long long events = 0, dropped = 0;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        events += eventCounts[i];
        dropped += streams[i]->state() != QAbstractSocket::ConnectedState;
    }
    std::printf("server-bench: %d s, %d event clients, %d requests/s asked, one in %d a set\n", seconds,
                clients, rate, setEvery);
    std::printf("server-bench: %lld requests, %lld answered (%.1f a second), %lld not 200\n", issued,
                answered, static_cast<double>(answered) / elapsed, failed);
    std::printf(
        "server-bench: set to wire: %zu sets seen on the wire, median %.0f ms, 99th percentile %.0f ms, "
        "max %.0f ms\n",
        latencies.size(), Percentile(latencies, 0.5), Percentile(latencies, 0.99),
        Percentile(latencies, 1.0));
    std::printf("server-bench: events: %lld in all, %.0f a client a second, %lld clients dropped\n", events,
                clients ? static_cast<double>(events) / clients / elapsed : 0.0, dropped);
    std::printf("server-bench: server memory %ld KiB after %lld s, %ld KiB at the end (%+ld KiB)\n", rss0,
                warmMs / 1000, rss1, rss1 - rss0);
    process.terminate();
    process.waitForFinished(5000);
    const bool ok = failed == 0 && dropped == 0 && answered == issued && rss1 - rss0 <= MemoryLimitKiB;
    return ok ? 0 : 1;
}
