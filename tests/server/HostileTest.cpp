// qb760-server as its own process against clients that try to take it:
// each row an attack, what the attacker and an ordinary client get, and how
// much the service's resident memory (from /proc/PID/status) grows meanwhile.
// Each row prints what it measured; its bound stands above that, and far
// below what such an attack costs a service that does not bound it (tens to
// hundreds of MiB).

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>
#include <fstream>
#include <memory>

#include "GraphRenderer.h"
#include "RawHttp.h"
#include "ServerRig.h"

namespace {

long RssKiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// qb760-server with a simulated device, as a process of its own.
class ServiceProcess {
public:
    ServiceProcess() {
        EnsureGuiApp();
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            Port = probe.serverPort();
        }
        Process.setStandardErrorFile(QProcess::nullDevice());
        Process.start(QStringLiteral(QB760_SERVER_PROGRAM),
                      {"--listen", QStringLiteral("127.0.0.1:%1").arg(Port), "--device", "demo=demo"});
        Started =
            Process.waitForStarted(HangLimitMs) && Process.waitForReadyRead(HangLimitMs) &&
            RunUntil([this] { return Get("/api/devices").find("\"online\":true") != std::string::npos; },
                     HangLimitMs);
    }
    ~ServiceProcess() {
        Process.terminate();
        Process.waitForFinished(HangLimitMs);
    }

    // An ordinary client's answer, on a connection of its own.
    std::string Get(const std::string& path, int* status = nullptr, const char* from = "127.0.0.1") {
        RawClient c(Port, from);
        c.Send(Request("GET", path, Port));
        const std::vector<RawAnswer> a = c.Answers(1);
        if (status)
            *status = a.empty() ? 0 : a[0].Status;
        return a.empty() ? std::string() : a[0].Body;
    }
    long Rss() const { return RssKiB(Process.processId()); }
    void Sample() { Peak = std::max(Peak, Rss()); }

    quint16 Port = 0;
    QProcess Process;
    bool Started = false;
    long Peak = 0;
};

TEST(Hostile, AttacksCostTheAttackerAndBoundedMemory) {
    // Each row has a service of its own; these are its port and requests.
    std::unique_ptr<ServiceProcess> service;
    quint16 port = 0;
    std::string devices;
    const auto get = [&](const std::string& path) { return service->Get(path); };
    const auto sample = [&] { service->Sample(); };
    struct Row {
        const char* What;
        std::function<void()> Attack;
        long BoundKiB;
    } rows[] = {
        // Clients that send a head a line at a time fill what the service
        // has for unfinished connections; a new client still gets in, even
        // from their own address, and each of them is answered 408 at the
        // deadline or let go.
        {"trickling heads",
         [&] {
             std::vector<std::unique_ptr<RawClient>> slow;
             for (const char* from : {"127.0.0.2", "127.0.0.3"})
                 for (int i = 0; i < 280; ++i) {
                     slow.push_back(std::make_unique<RawClient>(port, from));
                     slow.back()->SendSome(devices.substr(0, devices.size() - 2));
                 }
             const auto trickle = [&] {
                 int open = 0;
                 for (auto& c : slow) {
                     c->SendSome("X-Slow: 1\r\n");
                     open += c->Read();
                 }
                 return open;
             };
             // Older than what a newcomer may close.
             for (int i = 0; i < 3; ++i) {
                 trickle();
                 RunFor(500);
             }
             sample();
             EXPECT_NE(service->Get("/api/devices", nullptr, "127.0.0.1").find("\"devices\""),
                       std::string::npos);
             EXPECT_NE(service->Get("/api/devices", nullptr, "127.0.0.3").find("\"devices\""),
                       std::string::npos);
             ASSERT_TRUE(RunUntil(
                 [&] {
                     RunFor(200);
                     return trickle() == 0;
                 },
                 HangLimitMs));
             int timedOut = 0;
             for (auto& c : slow) {
                 const std::vector<RawAnswer> a = c->Arrived();
                 ASSERT_LE(a.size(), 1u);
                 if (!a.empty()) {
                     EXPECT_EQ(a[0].Status, 408) << a[0].Body;
                     ++timedOut;
                 }
             }
             EXPECT_GT(timedOut, 0);
         },
         16 * 1024},
        {"bytes after an event stream",
         [&] {
             RawClient stream(port);
             ASSERT_TRUE(stream.Send(Request("GET", "/api/events", port)));
             ASSERT_TRUE(RunUntil(
                 [&] { return stream.Read() && stream.Received.find("retry:") != std::string::npos; },
                 HangLimitMs));
             const std::string chunk(64 * 1024, 'x');
             std::size_t sent = 0;
             RunUntil(
                 [&] {
                     sent += stream.SendSome(chunk);
                     return !stream.Read() || sent >= 128u * 1024 * 1024;
                 },
                 HangLimitMs);
             sample();
             EXPECT_FALSE(stream.Open) << "closed after " << sent << " bytes";
             EXPECT_LT(sent, 128u * 1024 * 1024);
         },
         4 * 1024},
        {"pipelined requests whose answers are never read",
         [&] {
             RawClient greedy(port, "127.0.0.1", 4096);
             std::string requests;
             for (int i = 0; i < 20000; ++i)
                 requests += devices;
             std::string_view rest = requests;
             int quiet = 0;
             ASSERT_TRUE(RunUntil(
                 [&] {
                     const std::size_t n = greedy.SendSome(rest);
                     rest.remove_prefix(n);
                     quiet = n == 0 ? quiet + 1 : 0;
                     if (quiet % 200 == 199)
                         sample();
                     return greedy.ClosedUnread();
                 },
                 HangLimitMs))
                 << "the connection is closed";
         },
         4 * 1024},
        {"oversized headers",
         [&] {
             std::vector<std::unique_ptr<RawClient>> big;
             for (int i = 0; i < 20; ++i) {
                 big.push_back(std::make_unique<RawClient>(port));
                 big.back()->SendSome(devices.substr(0, devices.size() - 2));
             }
             const std::string line = "X-Big: " + std::string(1024, 'a') + "\r\n";
             for (int round = 0; round < 1024; ++round)
                 for (auto& c : big)
                     if (c->Read())
                         c->SendSome(line);
             sample();
             for (auto& c : big) {
                 const std::vector<RawAnswer> a = c->Answers(1);
                 ASSERT_EQ(a.size(), 1u);
                 EXPECT_EQ(a[0].Status, 431);
                 EXPECT_NE(a[0].Body.find("headers are larger than"), std::string::npos) << a[0].Body;
                 EXPECT_TRUE(c->WaitClosed());
             }
         },
         4 * 1024},
        {"a name twice in a body",
         [&] {
             const std::string before = get("/api/devices/demo");
             RawClient c(port);
             const std::string twice = Request("POST", "/api/devices/demo/set", port, {},
                                               R"({"Out1": {"gain": "-9"}, "Out1": {"gain": "-8"}})");
             for (int round = 0; round < 10; ++round) {
                 std::string batch;
                 for (int i = 0; i < 20; ++i)
                     batch += twice;
                 ASSERT_TRUE(c.Send(batch));
                 const std::vector<RawAnswer> a = c.Answers(20 * (round + 1));
                 ASSERT_EQ(a.size(), 20u * (round + 1));
                 for (const RawAnswer& r : a) {
                     EXPECT_EQ(r.Status, 400);
                     EXPECT_EQ(r.Body, "{\"error\":\"the body gives \\\"Out1\\\" twice\"}");
                 }
             }
             sample();
             EXPECT_EQ(get("/api/devices/demo"), before);
         },
         2 * 1024},
        {"sixty large pictures at once",
         [&] {
             std::vector<std::unique_ptr<RawClient>> pictures;
             for (int i = 0; i < 60; ++i) {
                 pictures.push_back(std::make_unique<RawClient>(port));
                 pictures.back()->SendSome(Request(
                     "GET", "/api/devices/demo/graph.png?size=" + std::to_string(2500 + i) + "x1600", port));
             }
             RawClient other(port);
             other.Send(devices);
             int drawnBeforeOther = -1, drawn = 0, refused = 0;
             ASSERT_TRUE(RunUntil(
                 [&] {
                     sample();
                     if (drawnBeforeOther < 0 && !other.Arrived().empty())
                         drawnBeforeOther = drawn;
                     drawn = refused = 0;
                     for (auto& p : pictures) {
                         const std::vector<RawAnswer> a = p->Arrived();
                         if (a.empty())
                             continue;
                         if (a[0].Status == 200 && a[0].Header("content-type") == "image/png")
                             ++drawn;
                         else if (a[0].Status == 503 && a[0].Header("retry-after") == "1")
                             ++refused;
                     }
                     return drawnBeforeOther >= 0 && drawn + refused == 60;
                 },
                 HangLimitMs))
                 << drawn << " drawn, " << refused << " refused";
             EXPECT_GE(drawn, GraphRenderer::MaxDrawing);
             EXPECT_LT(drawnBeforeOther, drawn) << "the other request waited for the pictures";
         },
         96 * 1024},
    };
    for (const Row& row : rows) {
        service = std::make_unique<ServiceProcess>();
        ASSERT_TRUE(service->Started) << row.What;
        port = service->Port;
        devices = Request("GET", "/api/devices", port);
        // Every kind of answer once, so that what is made once is there before the attack.
        get("/api/devices/demo/graph.png?size=2560x1600");
        get("/api/devices/demo");
        const long before = service->Rss();
        service->Peak = before;
        row.Attack();
        sample();
        const long grown = service->Peak - before;
        std::printf("[ memory   ] %s: %ld KiB before, %+ld KiB at most\n", row.What, before, grown);
        EXPECT_LT(grown, row.BoundKiB) << row.What;
        int status = 0;
        service->Get("/api/devices", &status);
        EXPECT_EQ(status, 200) << "served after " << row.What;
    }
}

// Not an attack: many clients of one address at once (a script, a room of
// pages behind one router) all get in.
TEST(Hostile, ABurstOfClientsFromOneAddressAllGetIn) {
    ServiceProcess service;
    ASSERT_TRUE(service.Started);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 200; ++i)
        clients.push_back(std::make_unique<RawClient>(service.Port));
    for (auto& c : clients)
        c->SendSome(Request("GET", "/api/events", service.Port));
    EXPECT_TRUE(RunUntil(
        [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) {
                return c->Read() && c->Received.find("event: online") != std::string::npos;
            });
        },
        HangLimitMs));
    EXPECT_TRUE(std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->Open; }));
}

} // namespace
