// The HTTP side of the service as a client sees it on the wire: the order of
// pipelined answers, HEAD, the refusals of what the service does not take,
// the deadline of a request, event streams that send, and the pictures.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "GraphRenderer.h"
#include "RawHttp.h"
#include "ServerRig.h"

namespace {

std::string ErrorOf(const RawAnswer& a) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(a.Body))
        .object()["error"]
        .toString()
        .toStdString();
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Rig.WaitOnline("hall")); }
    quint16 Port() const { return Rig.Server->Port(); }
    ServerRig Rig{{1, {}, {}}};
};

// A recall waits for the device; what was sent after it on the same
// connection is answered after it, each answer whole, HEAD's without a body.
TEST_F(HttpTest, PipelinedRequestsAreAnsweredInTheirOrder) {
    RawClient c(Port());
    ASSERT_TRUE(c.Send(Request("POST", "/api/devices/hall/recall", Port(), {}, R"({"program": 2})") +
                       Request("GET", "/api/devices/hall/levels", Port()) +
                       Request("HEAD", "/api/devices/hall", Port()) +
                       Request("POST", "/api/devices/hall/set", Port(), {}, R"({"Out1": {"gain": "-3"}})")));
    const std::vector<RawAnswer> a = c.Answers(4, {2});
    ASSERT_EQ(a.size(), 4u) << c.Received;
    EXPECT_EQ(a[0].Status, 200);
    EXPECT_NE(a[0].Body.find("\"program\":2"), std::string::npos) << a[0].Body;
    EXPECT_NE(a[1].Body.find("\"levels\""), std::string::npos) << a[1].Body;
    EXPECT_EQ(a[2].Status, 200);
    EXPECT_GT(std::stoi(a[2].Header("content-length")), 1000);
    EXPECT_EQ(a[2].Body, "");
    EXPECT_EQ(a[3].Status, 200);
    EXPECT_NE(a[3].Body.find("\"changed\""), std::string::npos) << a[3].Body;
    EXPECT_EQ(c.Received.size(), c.Received.rfind(a[3].Body) + a[3].Body.size()) << "nothing more came";

    // HEAD gives GET's head, byte for byte.
    RawClient page(Port());
    ASSERT_TRUE(page.Send(Request("GET", "/", Port()) + Request("HEAD", "/", Port())));
    const std::vector<RawAnswer> p = page.Answers(2, {1});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Headers, p[1].Headers);
    EXPECT_EQ(std::to_string(p[0].Body.size()), p[1].Header("content-length"));
}

TEST_F(HttpTest, WhatTheServiceDoesNotTakeIsRefusedWithWhy) {
    const quint16 port = Port();
    std::string headerLines;
    for (int i = 0; i < 70; ++i)
        headerLines += "X-Line-" + std::to_string(i) + ": x\r\n";
    const std::string chunkedSet =
        "POST /api/devices/hall/set HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nTransfer-Encoding: chunked\r\n\r\n"
        "6\r\n{\"Out1\r\n13;x=y\r\n\": {\"mute\": \"on\"}}\r\n0\r\n\r\n";
    struct Case {
        const char* What;
        std::string Bytes;
        int Status;
        std::string Error; // what the error says; empty: no error
        bool Closes;
    } cases[] = {
        {"a WebSocket on the event stream",
         Request("GET", "/api/events", port,
                 "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"),
         400,
         "/api/events is a stream of server-sent events (text/event-stream), not a WebSocket: read it with "
         "EventSource or a plain GET",
         true},
        {"a WebSocket elsewhere",
         Request("GET", "/api/devices", port, "Upgrade: WebSocket\r\nConnection: upgrade\r\n"), 400,
         "this service takes no WebSocket", true},
        {"an upgrade to HTTP/2 is not taken up",
         Request("GET", "/api/devices", port, "Connection: Upgrade, HTTP2-Settings\r\nUpgrade: h2c\r\n"), 200,
         "", false},
        {"headers too large",
         Request("GET", "/api/devices", port, "X-Big: " + std::string(20000, 'a') + "\r\n"), 431,
         "the request's headers are larger than 16384 bytes", true},
        {"too many header lines", Request("GET", "/api/devices", port, headerLines), 431,
         "the request has more than 64 header lines", true},
        {"a request line too long", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", 414,
         "the request line is longer than 16384 bytes", true},
        {"an escaped slash separates nothing", Request("GET", "/api/devices/hall%2Flevels", port), 404,
         "no such path: /api/devices/hall%2Flevels", false},
        {"nor at the start", Request("GET", "/api%2fdevices", port), 404, "no such path: /api%2Fdevices",
         false},
        {"an escaped letter is that letter", Request("GET", "/api/devices/h%61ll/levels", port), 200, "",
         false},
        {"a broken escape", Request("GET", "/api/devices/%zz", port), 400,
         "the path holds a % that is not followed by two hex digits", true},
        {"a long path is quoted in part", Request("GET", "/" + std::string(300, 'x'), port), 404,
         "no such path: /" + std::string(79, 'x') + "...", false},
        {"HTTP/1.0 gets its answer and the end",
         "GET /api/devices HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n", 200, "", true},
        {"HTTP/1.0 that asks to keep the connection",
         "GET /api/devices HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
             "\r\nConnection: keep-alive\r\n\r\n",
         200, "", false},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505, "this service speaks HTTP/1.1 and HTTP/1.0, not HTTP/2.0",
         true},
        {"no Host", "GET /api/devices HTTP/1.1\r\n\r\n", 400, "a request of HTTP/1.1 names its Host", true},
        {"two Hosts", Request("GET", "/api/devices", port, "Host: 127.0.0.1\r\n"), 400,
         "the request names more than one Host", true},
        {"a foreign name in the target",
         "GET http://evil.example/api/devices HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
             "\r\n\r\n",
         403, "this service does not answer to the name \"evil.example\"", false},
        {"a chunked body", chunkedSet, 200, "", false},
        {"another transfer coding",
         Request("POST", "/api/devices/hall/set", port, "Transfer-Encoding: gzip\r\n"), 501,
         "of the transfer codings only chunked is taken", true},
        {"a TLS greeting", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11), 400,
         "the request line is not METHOD PATH HTTP/1.1", true},
        {"a name twice in a body",
         Request("POST", "/api/devices/hall/set", port, {},
                 R"({"Out1": {"gain": "-1"}, "Out1": {"gain": "-2"}})"),
         400, "the body gives \"Out1\" twice", false},
    };
    const int gain = Rig.Device("hall").Image().Output(0).Gain();
    for (const Case& c : cases) {
        RawClient client(port);
        ASSERT_TRUE(client.Send(c.Bytes)) << c.What;
        const std::vector<RawAnswer> a = client.Answers(1);
        ASSERT_EQ(a.size(), 1u) << c.What << ": " << client.Received;
        EXPECT_EQ(a[0].Status, c.Status) << c.What << ": " << a[0].Body;
        EXPECT_EQ(ErrorOf(a[0]), c.Error) << c.What;
        if (c.Closes) {
            EXPECT_EQ(a[0].Header("connection"), "close") << c.What;
            EXPECT_TRUE(client.WaitClosed()) << c.What;
        } else {
            EXPECT_NE(a[0].Header("connection"), "close") << c.What;
            // The connection goes on with the next request.
            ASSERT_TRUE(client.Send(Request("GET", "/api/devices/hall/levels", port))) << c.What;
            const std::vector<RawAnswer> next = client.Answers(2);
            ASSERT_EQ(next.size(), 2u) << c.What;
            EXPECT_EQ(next[1].Status, 200) << c.What;
        }
    }
    EXPECT_EQ(Rig.Device("hall").Image().Output(0).On(), 0) << "the chunked body was taken";
    EXPECT_EQ(Rig.Device("hall").Image().Output(0).Gain(), gain) << "the body with a name twice was not";
}

TEST_F(HttpTest, AClientThatAsksBeforeSendingItsBodyIsTold) {
    RawClient c(Port());
    const std::string body = R"({"Out2": {"polarity": "-"}})";
    ASSERT_TRUE(c.Send("POST /api/devices/hall/set HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port()) +
                       "\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n"));
    std::vector<RawAnswer> a = c.Answers(1);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].Status, 100);
    ASSERT_TRUE(c.Send(body));
    a = c.Answers(2);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1].Status, 200) << a[1].Body;
}

// The clock of a request runs from its first byte: bytes that trickle in do
// not restart it. Others are served meanwhile.
TEST(HttpDeadline, ARequestThatDoesNotArriveWholeInTimeIsAnswered408) {
    ServerRig rig({1, {}, {}, HttpTimes{}.IdleMs, 400});
    ASSERT_TRUE(rig.WaitOnline("hall"));
    const quint16 port = rig.Server->Port();
    struct Case {
        const char* What;
        std::string Start;
        std::string Trickle;
    } cases[] = {
        {"a head", "GET /api/devices HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n",
         "X-More: 1\r\n"},
        {"a body",
         "POST /api/devices/hall/set HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
             "\r\nContent-Length: 60000\r\n\r\n{",
         " "},
    };
    for (const Case& c : cases) {
        RawClient slow(port);
        ASSERT_TRUE(slow.Send(c.Start));
        EXPECT_EQ(rig.Http->Get("/api/devices").Status, 200) << c.What;
        int sent = 0;
        ASSERT_TRUE(RunUntil(
            [&] {
                if (sent++ % 20 == 0)
                    slow.SendSome(c.Trickle);
                return !slow.Read() || slow.Received.find("\r\n\r\n") != std::string::npos;
            },
            HangLimitMs));
        const std::vector<RawAnswer> a = slow.Answers(1);
        ASSERT_EQ(a.size(), 1u) << c.What;
        EXPECT_EQ(a[0].Status, 408) << c.What;
        EXPECT_EQ(ErrorOf(a[0]), "the request did not arrive whole within 0.4 s") << c.What;
        EXPECT_TRUE(slow.WaitClosed()) << c.What;
    }
}

TEST_F(HttpTest, AnEventStreamThatSendsAnythingIsClosed) {
    struct Case {
        const char* What;
        std::string After; // sent once the stream has begun
        std::string With;  // sent with its request
    } cases[] = {
        {"a byte", "x", ""},
        {"a request", Request("GET", "/api/devices", Port()), ""},
        {"a request in the same write", "", Request("GET", "/api/devices", Port())},
    };
    for (const Case& c : cases) {
        RawClient stream(Port());
        ASSERT_TRUE(stream.Send(Request("GET", "/api/events", Port()) + c.With));
        if (c.With.empty()) {
            ASSERT_TRUE(RunUntil([&] { return Rig.Server->Events().Count() == 1; }, HangLimitMs)) << c.What;
            ASSERT_TRUE(stream.Send(c.After)) << c.What;
        }
        EXPECT_TRUE(stream.WaitClosed()) << c.What;
        EXPECT_TRUE(RunUntil([&] { return Rig.Server->Events().Count() == 0; }, HangLimitMs)) << c.What;
        EXPECT_EQ(stream.Received.find("HTTP/1.1 200", 1), std::string::npos) << c.What << ": no answer more";
    }
    // HEAD of the stream: its head, and the end.
    RawClient head(Port());
    ASSERT_TRUE(head.Send(Request("HEAD", "/api/events", Port())));
    const std::vector<RawAnswer> a = head.Answers(1, {0});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].Header("content-type"), "text/event-stream");
    EXPECT_TRUE(head.WaitClosed());
    EXPECT_EQ(head.Received.find("events of"), std::string::npos);
    EXPECT_EQ(Rig.Server->Events().Count(), 0);
}

// The same picture asked for again is not drawn again.
TEST_F(HttpTest, APictureOfTheSameImageAndSizeIsDrawnOnce) {
    const int before = Rig.Server->Pictures().Drawn();
    const HttpResult first = Rig.Http->Get("/api/devices/hall/graph.png?channel=Out2&size=640x320");
    const HttpResult again = Rig.Http->Get("/api/devices/hall/graph.png?size=640x320&channel=Out2");
    ASSERT_EQ(first.Status, 200);
    EXPECT_EQ(again.Body, first.Body);
    EXPECT_EQ(Rig.Server->Pictures().Drawn(), before + 1);
    ASSERT_EQ(Rig.Http->Post("/api/devices/hall/set", R"({"Out2": {"eq1-gain": "6"}})").Status, 200);
    const HttpResult changed = Rig.Http->Get("/api/devices/hall/graph.png?channel=Out2&size=640x320");
    EXPECT_NE(changed.Body, first.Body);
    EXPECT_EQ(Rig.Server->Pictures().Drawn(), before + 2);
}

// Pictures are drawn on threads of their own, two at a time, with a short
// queue; the thread that asks never waits for one.
TEST(GraphRendererTest, DrawsTwoAtATimeQueuesAFewAndRefusesTheRest) {
    EnsureGuiApp();
    std::mutex lock;
    std::condition_variable wake;
    bool open = false;
    std::atomic<int> started{0};
    const auto draw = [&] {
        ++started;
        std::unique_lock hold(lock);
        wake.wait(hold, [&] { return open; });
        return QImage(8, 8, QImage::Format_RGB32);
    };
    GraphRenderer renderer;
    const auto key = [](int width) { return GraphRenderer::Key{ImageStored{}, 2, QSize(width, 100)}; };
    int done = 0;
    const auto count = [&](const QByteArray& png) { done += png.startsWith("\x89PNG") ? 1 : 100; };
    const int capacity = GraphRenderer::MaxDrawing + static_cast<int>(GraphRenderer::MaxWaiting);
    for (int i = 0; i < capacity; ++i)
        ASSERT_TRUE(renderer.Picture(key(200 + i), draw, count)) << i;
    EXPECT_FALSE(renderer.Picture(key(999), draw, count)) << "the queue is full";
    EXPECT_TRUE(renderer.Picture(key(200 + capacity - 1), draw, count))
        << "the same one waits with the other";
    ASSERT_TRUE(RunUntil([&] { return started == GraphRenderer::MaxDrawing; }, HangLimitMs));
    RunFor(100);
    EXPECT_EQ(started, GraphRenderer::MaxDrawing) << "no third one at once";
    EXPECT_EQ(done, 0);
    {
        std::lock_guard hold(lock);
        open = true;
    }
    wake.notify_all();
    ASSERT_TRUE(RunUntil([&] { return done == capacity + 1; }, HangLimitMs)) << done;
    EXPECT_EQ(renderer.Drawn(), capacity);
    // Kept: given at once, not drawn again.
    EXPECT_TRUE(renderer.Picture(key(200), draw, count));
    EXPECT_EQ(done, capacity + 2);
    EXPECT_EQ(started, capacity);
}

} // namespace
