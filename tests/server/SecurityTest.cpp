// What a service that listens on a network refuses, whatever the client.

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <sys/stat.h>

#include "HttpRequest.h"
#include "ServerArgs.h"
#include "ServerRig.h"
#include "TokenFile.h"

namespace {

const std::string Token = "k3y-for-tests-0123456789";

class SecurityTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Rig.WaitOnline("hall")); }
    HttpClient::Headers Bearer(const std::string& token) const {
        return {{"Authorization", QByteArray::fromStdString("Bearer " + token)}};
    }
    ServerRig Rig{{1, Token, {}}};
};

TEST_F(SecurityTest, RequestsWithoutTheRightTokenFromElsewhereOrTooLargeAreRefused) {
    const QByteArray port = QByteArray::number(Rig.Server->Port());
    const QByteArray big(HttpLimits::MaxBodyBytes + 1, ' ');
    struct Case {
        const char* What;
        const char* Method;
        const char* Path;
        QByteArray Body;
        HttpClient::Headers Headers;
        int Status;
    } cases[] = {
        {"no token", "GET", "/api/devices", {}, {}, 401},
        {"no token, events", "GET", "/api/devices/hall/levels", {}, {}, 401},
        {"no token, change", "POST", "/api/devices/hall/set", R"({"Out1": {"gain": "1"}})", {}, 401},
        {"wrong token", "GET", "/api/devices", {}, Bearer("k3y-for-tests-012345678X"), 401},
        {"token as a prefix", "GET", "/api/devices", {}, Bearer("k3y-for-tests"), 401},
        {"token", "GET", "/api/devices", {}, Bearer(Token), 200},
        {"the page needs none", "GET", "/", {}, {}, 200},
        {"nor its script", "GET", "/app.js", {}, {}, 200},
        {"foreign Host", "GET", "/api/devices", {}, {{"Host", "evil.example:" + port}}, 403},
        {"foreign Host with the token", "GET", "/api/devices", {}, {{"Host", "rebound.example"}}, 403},
        {"cross-origin POST",
         "POST",
         "/api/devices/hall/volume",
         R"({"step_db": -1})",
         {{"Origin", "http://evil.example"}, {"Authorization", QByteArray::fromStdString("Bearer " + Token)}},
         403},
        {"cross-site fetch",
         "POST",
         "/api/devices/hall/volume",
         R"({"step_db": -1})",
         {{"Sec-Fetch-Site", "cross-site"}, {"Authorization", QByteArray::fromStdString("Bearer " + Token)}},
         403},
        {"same-origin POST",
         "POST",
         "/api/devices/hall/volume",
         R"({"step_db": -1})",
         {{"Origin", "http://127.0.0.1:" + port},
          {"Authorization", QByteArray::fromStdString("Bearer " + Token)}},
         200},
        {"oversized body",
         "POST",
         "/api/devices/hall/set",
         big,
         {{"Authorization", QByteArray::fromStdString("Bearer " + Token)}},
         413},
        {"oversized body, no token",
         "POST",
         "/api/devices/hall/set",
         QByteArray(10 * 1024 * 1024, 'x'),
         {},
         413},
    };
    for (const Case& c : cases) {
        const HttpResult r = Rig.Http->Run(c.Method, c.Path, c.Body, c.Headers);
        EXPECT_EQ(r.Status, c.Status) << c.What << ": " << r.Body.left(200).toStdString();
        if (c.Status >= 400) {
            EXPECT_FALSE(r.Error().empty()) << c.What;
        }
    }
    // Nothing refused reached the device: the only change is the same-origin one.
    EXPECT_EQ(Rig.Device("hall").Image().Output(0).Gain(), 390);
    EXPECT_EQ(Rig.Http->Get("/api/devices").Header("WWW-Authenticate"), "Bearer realm=\"qb760-server\"");
}

TEST_F(SecurityTest, ThePagesLoginGivesACookieThatIsNotTheToken) {
    EXPECT_EQ(Rig.Http->Post("/login", "token=wrong", {{"Content-Type", "application/x-www-form-urlencoded"}})
                  .Status,
              401);
    EXPECT_EQ(
        Rig.Http
            ->Post("/login", QByteArray::fromStdString("token=" + Token),
                   {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", "http://evil.example"}})
            .Status,
        403)
        << "a login from another site";
    const HttpResult login = Rig.Http->Post("/login", QByteArray::fromStdString("token=" + Token),
                                            {{"Content-Type", "application/x-www-form-urlencoded"}});
    ASSERT_EQ(login.Status, 200);
    const QByteArray cookie = login.Header("Set-Cookie");
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    EXPECT_TRUE(cookie.contains("SameSite=Strict"));
    EXPECT_FALSE(cookie.contains(QByteArray::fromStdString(Token)));
    // Qt's client keeps the cookie: the API answers it.
    EXPECT_EQ(Rig.Http->Get("/api/devices").Status, 200);
    HttpClient stranger(Rig.Server->Port());
    EXPECT_EQ(stranger.Get("/api/devices", {{"Cookie", "qb760_login=0123"}}).Status, 401);
}

// A client that never reads its events is dropped once its backlog is full.
TEST_F(SecurityTest, AnEventClientThatReadsTooSlowlyIsDropped) {
    QTcpSocket slow;
    slow.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    slow.connectToHost(QHostAddress::LocalHost, Rig.Server->Port());
    ASSERT_TRUE(slow.waitForConnected(HangLimitMs));
    slow.write("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(Rig.Server->Port()) +
               "\r\nAuthorization: Bearer " + QByteArray::fromStdString(Token) + "\r\n\r\n");
    ASSERT_TRUE(RunUntil([&] { return Rig.Server->Events().Count() == 1; }, HangLimitMs));
    slow.setReadBufferSize(1); // and reads no more
    const std::string big(4000, 'x');
    for (int i = 0; i < 5000 && Rig.Server->Events().Dropped() == 0; ++i) {
        Rig.Server->Events().Publish("test", "\"" + big + "\"");
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(Rig.Server->Events().Dropped(), 1);
    EXPECT_TRUE(RunUntil([&] { return Rig.Server->Events().Count() == 0; }, HangLimitMs));
}

// Clients that send what no server takes, or nothing at all, leave nothing
// behind, and the service answers the next one.
TEST(Connections, BrokenAndSilentClientsAreLetGo) {
    ServerRig rig({1, {}, {}, 300, 300});
    ASSERT_TRUE(rig.WaitOnline("hall"));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (const QByteArray& bytes :
         {QByteArray("GARBAGE \x01\x02\r\n\r\n"), QByteArray("GET / HTTP/1.1\r\nHo"), QByteArray(),
          QByteArray("GET /api/devices HTTP/1.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nHost: 127.0.0.1\r\n\r\n")}) {
        auto c = std::make_unique<QTcpSocket>();
        c->connectToHost(QHostAddress::LocalHost, rig.Server->Port());
        ASSERT_TRUE(c->waitForConnected(HangLimitMs));
        c->write(bytes);
        clients.push_back(std::move(c));
    }
    // Each is closed from the server's side, and nothing of it stays.
    EXPECT_TRUE(RunUntil(
        [&] {
            return std::all_of(clients.begin(), clients.end(),
                               [](const auto& c) { return c->state() == QAbstractSocket::UnconnectedState; });
        },
        HangLimitMs));
    EXPECT_TRUE(RunUntil([&] { return rig.Server->OpenConnections() == 0; }, HangLimitMs));
    EXPECT_EQ(rig.Http->Get("/api/devices").Status, 200);
}

TEST(ServerArgs, CommandLines) {
    struct Case {
        std::vector<std::string> Args;
        const char* Error; // empty: taken
    } cases[] = {
        {{"--device", "hall=tcp:10.0.0.5"}, ""},
        {{"--device", "hall=tcp:10.0.0.5:9000?reconnect=1300", "--device", "b=serial:/dev/ttyUSB0"}, ""},
        {{"--listen", "0.0.0.0:9000", "--token-file", "/etc/t", "--device", "d=demo", "--device", "u=usb"},
         ""},
        {{"--device", "[fe80::1]=demo"}, "--device wants NAME=LINK"},
        {{"--device", "all=demo"}, "--device wants NAME=LINK"},
        {{"--device", "a=demo", "--device", "a=usb"}, "--device a is given twice"},
        {{"--device", "a=ftp:host"}, "LINK wants tcp:HOST[:PORT][?reconnect=PORT], serial:PATH, usb or demo"},
        {{"--device", "a=tcp:host:0"}, "--device a=tcp: wants HOST[:PORT]"},
        {{"--device", "a=tcp:host?reconnect=70000"}, "wants a reconnection port from 1 to 65535"},
        {{"--device", "a=serial:"}, "serial:PATH wants the path"},
        {{"--device", "a=usb", "--device", "b=usb"}, "only one device can be usb"},
        {{"--listen", "127.0.0.1:x", "--device", "a=demo"}, "--listen wants HOST[:PORT]"},
        {{"--listen"}, "--listen wants a value"},
        {{}, "give at least one --device NAME=LINK"},
        {{"--verbose", "--device", "a=demo"}, "unknown argument --verbose"},
    };
    for (const Case& c : cases) {
        ServerOptions o;
        std::string error;
        const bool ok = ParseServerArgs(c.Args, o, error);
        EXPECT_EQ(ok, std::string(c.Error).empty()) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        }
    }
    ServerOptions o;
    std::string error;
    ASSERT_TRUE(ParseServerArgs({"--device", "hall=tcp:10.0.0.5:9000?reconnect=1300"}, o, error));
    EXPECT_EQ(o.ListenHost, "127.0.0.1");
    EXPECT_EQ(o.ListenPort, 8760);
    EXPECT_EQ(o.Devices[0].Host, "10.0.0.5");
    EXPECT_EQ(o.Devices[0].Network.Port, 9000);
    EXPECT_EQ(o.Devices[0].Network.ReconnectPort, 1300);
    EXPECT_EQ(o.Devices[0].LinkText, "tcp:10.0.0.5:9000?reconnect=1300");
}

TEST(TokenFile, ReadOnceAndRefusedWhenOthersCanReadIt) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("token").toStdString();
    struct Case {
        const char* Contents;
        mode_t Mode;
        const char* Token;
        const char* Error;
    } cases[] = {
        {"s3cret-0123456789\n", 0600, "s3cret-0123456789", ""},
        {"  s3cret-0123456789  \r\nsecond line\n", 0400, "s3cret-0123456789", ""},
        {"s3cret-0123456789\n", 0640, "", "can be read or written by other users (mode 0640)"},
        {"s3cret-0123456789\n", 0604, "", "chmod 600"},
        {"\n", 0600, "", "holds no token"},
        {"two words 0123456789\n", 0600, "", "printable ASCII without spaces"},
        {"0123456789abcdef\n", 0600, "0123456789abcdef", ""},
        {"0123456789abcde\n", 0600, "",
         "a token of 15 characters is too easily guessed; it takes at least 16"},
    };
    for (const Case& c : cases) {
        {
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.Contents);
        }
        ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
        std::string token, error;
        const bool ok = ReadTokenFile(path, token, error);
        EXPECT_EQ(ok, std::string(c.Error).empty()) << c.Contents << error;
        EXPECT_EQ(token, c.Token);
        if (!ok) {
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        }
    }
    std::string token, error;
    EXPECT_FALSE(ReadTokenFile(dir.filePath("none").toStdString(), token, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(ReadTokenFile(dir.path().toStdString(), token, error));
}

} // namespace
