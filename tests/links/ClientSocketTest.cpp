#include "ClientSocket.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "FrameBuilders.h"
#include "QtTestApp.h"

namespace {

// A device's network module on loopback: the first port and the
// reconnection port, each remembering the connections it accepted.
struct Listener {
    explicit Listener(quint16 port = 0) { Listening = Server.listen(QHostAddress::LocalHost, port); }
    QTcpSocket* Next() {
        RunUntil([&] { return Server.hasPendingConnections(); });
        QTcpSocket* s = Server.nextPendingConnection();
        if (s != nullptr)
            Accepted.push_back(s);
        return s;
    }
    quint16 Port() const { return Server.serverPort(); }
    QTcpServer Server;
    bool Listening = false;
    std::vector<QTcpSocket*> Accepted;
};

// A port with nobody listening: taken from a listener that has gone.
quint16 RefusingPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

NetworkSettings Ports(quint16 first, quint16 reconnect) {
    NetworkSettings s;
    s.Port = first;
    s.ReconnectPort = reconnect;
    // Shortened so the test does not sit through the real pauses.
    s.ReconnectPauseMs = 50;
    s.ReconnectSettleMs = 50;
    return s;
}

class NetworkLink : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
};

TEST(NetworkSettings, DefaultToTheDevicesPortsAndABoundedConnect) {
    const NetworkSettings s;
    EXPECT_EQ(s.Port, 8899);
    EXPECT_EQ(s.ReconnectPort, 1200);
    EXPECT_EQ(s.ReconnectPauseMs, 500);
    EXPECT_EQ(s.ReconnectSettleMs, 1000);
    EXPECT_GT(s.ConnectTimeoutMs, 0);
}

TEST_F(NetworkLink, ConnectsToTheFirstPortWithoutNagleAndCarriesBytesBothWays) {
    Listener device;
    ASSERT_TRUE(device.Listening);
    CClientSocket link(Ports(device.Port(), RefusingPort()));
    QSignalSpy opened(&link, &CClientSocket::Opened);
    QSignalSpy received(&link, &CClientSocket::BytesReceived);
    link.Open("127.0.0.1");
    EXPECT_TRUE(opened.isEmpty()); // never decided inside the call
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    EXPECT_TRUE(opened.first().at(0).toBool());
    EXPECT_EQ(link.PeerPort(), device.Port());
    EXPECT_EQ(link.Kind(), LinkKind::Network);

    QTcpSocket* peer = device.Next();
    ASSERT_NE(peer, nullptr);
    int nodelay = 0;
    socklen_t size = sizeof nodelay;
    ASSERT_EQ(
        getsockopt(static_cast<int>(link.SocketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &nodelay, &size), 0);
    EXPECT_NE(nodelay, 0);

    const FrameBytes poll = BuildStatusPoll();
    ASSERT_TRUE(link.Write(poll));
    QByteArray atDevice;
    ASSERT_TRUE(RunUntil([&] {
        atDevice += peer->readAll();
        return atDevice.size() >= ShortFrameLength;
    }));
    EXPECT_EQ(atDevice, QByteArray(reinterpret_cast<const char*>(poll.data()), ShortFrameLength));

    // Two replies in one segment arrive together; the session frames them.
    peer->write(atDevice + atDevice);
    QByteArray got;
    ASSERT_TRUE(RunUntil([&] {
        for (; !received.isEmpty(); received.removeFirst())
            got += received.first().at(0).toByteArray();
        return got.size() >= 2 * ShortFrameLength;
    }));
    EXPECT_EQ(got, atDevice + atDevice);
}

TEST_F(NetworkLink, ARefusedConnectionFailsOnceAndStaysClosed) {
    CClientSocket link(Ports(RefusingPort(), RefusingPort()));
    QSignalSpy opened(&link, &CClientSocket::Opened);
    link.Open("127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    EXPECT_FALSE(opened.first().at(0).toBool());
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.Write(BuildStatusPoll()));
    RunFor(100);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(NetworkLink, ReconnectionClosesFirstThenConnectsToTheReconnectionPort) {
    Listener device;
    Listener again;
    ASSERT_TRUE(device.Listening && again.Listening);
    CClientSocket link(Ports(device.Port(), again.Port()));
    QSignalSpy opened(&link, &CClientSocket::Opened);
    QSignalSpy reconnected(&link, &CClientSocket::ReconnectFinished);
    link.Open("127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    QTcpSocket* first = device.Next();
    ASSERT_NE(first, nullptr);

    bool firstSawClose = false;
    bool closedBeforeReconnecting = false;
    QObject::connect(first, &QTcpSocket::disconnected, [&] { firstSawClose = true; });
    QObject::connect(&again.Server, &QTcpServer::newConnection,
                     [&] { closedBeforeReconnecting = firstSawClose; });
    link.StartReconnect();
    EXPECT_TRUE(reconnected.isEmpty());
    ASSERT_TRUE(RunUntil([&] { return !reconnected.isEmpty(); }));
    EXPECT_TRUE(reconnected.first().at(0).toBool());
    EXPECT_TRUE(closedBeforeReconnecting);
    EXPECT_EQ(link.PeerPort(), again.Port());
    QTcpSocket* second = again.Next();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(device.Server.hasPendingConnections()); // the first port is not tried again

    ASSERT_TRUE(link.Write(BuildStatusPoll()));
    ASSERT_TRUE(RunUntil([&] { return second->bytesAvailable() >= ShortFrameLength; }));
}

TEST_F(NetworkLink, AReconnectionNobodyAcceptsReportsFailure) {
    Listener device;
    CClientSocket link(Ports(device.Port(), RefusingPort()));
    QSignalSpy opened(&link, &CClientSocket::Opened);
    QSignalSpy reconnected(&link, &CClientSocket::ReconnectFinished);
    link.Open("127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    link.StartReconnect();
    ASSERT_TRUE(RunUntil([&] { return !reconnected.isEmpty(); }));
    EXPECT_FALSE(reconnected.first().at(0).toBool());
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(opened.size(), 1); // a failed reconnection is not a failed open
}

// The device ends the connection, in order or by a reset: the link says so
// at once, once, and is ready for the session's reconnection.
class PeerGone : public NetworkLink, public testing::WithParamInterface<bool> {};

TEST_P(PeerGone, SaysSoAtOnceAndReconnectsWhenAsked) {
    const bool reset = GetParam();
    Listener device;
    Listener again;
    CClientSocket link(Ports(device.Port(), again.Port()));
    QSignalSpy opened(&link, &CClientSocket::Opened);
    QSignalSpy gone(&link, &CClientSocket::PeerClosed);
    QSignalSpy reconnected(&link, &CClientSocket::ReconnectFinished);
    link.Open("127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    QTcpSocket* peer = device.Next();
    ASSERT_NE(peer, nullptr);
    if (reset) {
        const linger hard{1, 0};
        setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        peer->abort();
    } else {
        peer->disconnectFromHost();
    }
    ASSERT_TRUE(RunUntil([&] { return !gone.isEmpty(); }));
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.Write(BuildStatusPoll()));
    RunFor(100);
    EXPECT_EQ(gone.size(), 1);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(reconnected.isEmpty());

    link.StartReconnect();
    ASSERT_TRUE(RunUntil([&] { return !reconnected.isEmpty(); }));
    EXPECT_TRUE(reconnected.first().at(0).toBool());
    EXPECT_EQ(link.PeerPort(), again.Port());
    EXPECT_EQ(gone.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, PeerGone, testing::Bool(),
                         [](const auto& info) { return info.param ? "Reset" : "Closed"; });

TEST_F(NetworkLink, ClosingDuringAReconnectionCancelsIt) {
    Listener device;
    Listener again;
    CClientSocket link(Ports(device.Port(), again.Port()));
    QSignalSpy opened(&link, &CClientSocket::Opened);
    QSignalSpy reconnected(&link, &CClientSocket::ReconnectFinished);
    link.Open("127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    link.StartReconnect();
    link.Close();
    RunFor(300);
    EXPECT_TRUE(reconnected.isEmpty());
    EXPECT_FALSE(again.Server.hasPendingConnections());
    EXPECT_FALSE(link.IsConnected());
}

} // namespace
