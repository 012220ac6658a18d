#include "SessionDriver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "FrameBuilders.h"
#include "QtTestApp.h"
#include "UsbLink.h"
#include "core/session/SessionRig.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A QB760 on USB that counts every call the link makes on it.
class CountingHid final : public HidAccess {
public:
    explicit CountingHid(int& calls) : Calls(calls) {}
    std::vector<HidDeviceInfo> Enumerate() override {
        ++Calls;
        return {{"qb760", CUsbLink::VendorId, CUsbLink::ProductId, CUsbLink::Release}};
    }
    HidOpenStatus Open(const std::string&) override {
        ++Calls;
        return HidOpenStatus::Opened;
    }
    bool Write(std::span<const std::uint8_t>) override { return true; }
    int Read(std::span<std::uint8_t>, int timeoutMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 10)));
        return 0;
    }
    void Close() override {}

private:
    int& Calls;
};

// A QB760 on USB that sends exactly the reports the test hands it.
class ScriptedHid final : public HidAccess {
public:
    struct Script {
        std::mutex Lock;
        std::deque<std::vector<std::uint8_t>> Reports;
        void Send(std::span<const std::uint8_t> data) {
            std::vector<std::uint8_t> report(CUsbLink::ReportDataLength, 0);
            std::copy_n(data.begin(), std::min(data.size(), report.size()), report.begin());
            const std::lock_guard lock(Lock);
            Reports.push_back(std::move(report));
        }
    };
    explicit ScriptedHid(std::shared_ptr<Script> script) : S(std::move(script)) {}
    std::vector<HidDeviceInfo> Enumerate() override {
        return {{"qb760", CUsbLink::VendorId, CUsbLink::ProductId, CUsbLink::Release}};
    }
    HidOpenStatus Open(const std::string&) override { return HidOpenStatus::Opened; }
    bool Write(std::span<const std::uint8_t>) override { return true; }
    int Read(std::span<std::uint8_t> data, int timeoutMs) override {
        {
            const std::lock_guard lock(S->Lock);
            if (!S->Reports.empty()) {
                const std::vector<std::uint8_t> report = std::move(S->Reports.front());
                S->Reports.pop_front();
                std::copy(report.begin(), report.end(), data.begin());
                return static_cast<int>(report.size());
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 2)));
        return 0;
    }
    void Close() override {}

private:
    std::shared_ptr<Script> S;
};

// The slave side of a fresh pseudo-terminal: a serial port that would open.
class Terminal {
public:
    Terminal() {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        if (Master >= 0 && grantpt(Master) == 0 && unlockpt(Master) == 0)
            Path = ptsname(Master);
    }
    ~Terminal() {
        if (Master >= 0)
            ::close(Master);
    }
    int Master = -1;
    QString Path;
};

// A session and its driver, with a listener that plays the device's network
// module; the driver's first port points at it.
class ConnectingDriver : public ::testing::Test {
protected:
    ConnectingDriver() {
        EnsureQtApp();
        Device.listen(QHostAddress::LocalHost, 0);
        DriverSettings settings;
        settings.Network.Port = Device.serverPort();
        Driver = std::make_unique<SessionDriver>(Sess, settings);
    }
    ~ConnectingDriver() override { Driver.reset(); }

    int Messages() const {
        return static_cast<int>(
            std::count_if(Host.Events.begin(), Host.Events.end(),
                          [](const std::string& e) { return e.starts_with("message "); }));
    }

    QTcpServer Device;
    AppState State;
    RecordingHost Host;
    CAudio_Data Image;
    ProgramImages Programs;
    Session Sess{State, Host, Image, Programs};
    std::unique_ptr<SessionDriver> Driver;
};

class SecondOpenWhileConnecting : public ConnectingDriver, public ::testing::WithParamInterface<LinkKind> {};

TEST_P(SecondOpenWhileConnecting, IsRefusedAndTheConnectionCarriesOn) {
    ASSERT_TRUE(Device.isListening());
    QSignalSpy opened(Driver.get(), &SessionDriver::Opened);
    ASSERT_TRUE(Driver->OpenNetwork("127.0.0.1"));
    ASSERT_TRUE(Driver->IsOpening()); // a connection is never decided inside the call

    // A second open of every kind, each to a place that would have opened.
    Terminal terminal;
    ASSERT_FALSE(terminal.Path.isEmpty());
    int hidCalls = 0;
    bool second = true;
    switch (GetParam()) {
    case LinkKind::Serial:
        second = Driver->OpenSerial(terminal.Path);
        break;
    case LinkKind::Usb:
        second = Driver->OpenUsb(std::make_unique<CountingHid>(hidCalls));
        break;
    case LinkKind::Network:
        second = Driver->OpenNetwork("127.0.0.1");
        break;
    }
    EXPECT_FALSE(second);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(opened.first().at(0).toBool());
    EXPECT_FALSE(Sess.IsOpen());
    EXPECT_TRUE(Driver->IsOpening());
    EXPECT_EQ(hidCalls, 0); // the USB device not even looked for
    EXPECT_EQ(Messages(), 0);

    // The first connection goes on to carry the session: the device gets
    // its first request.
    ASSERT_TRUE(RunUntil([&] { return opened.size() == 2; }));
    EXPECT_TRUE(opened.at(1).at(0).toBool());
    EXPECT_TRUE(Sess.IsOpen());
    EXPECT_TRUE(State.LinkIsNetwork);
    EXPECT_FALSE(Driver->IsOpening());
    EXPECT_TRUE(Driver->IsTicking());
    ASSERT_TRUE(RunUntil([&] { return Device.hasPendingConnections(); }));
    QTcpSocket* peer = Device.nextPendingConnection();
    QByteArray request;
    ASSERT_TRUE(RunUntil([&] {
        request += peer->readAll();
        return request.size() >= ShortFrameLength;
    }));
    const FrameBytes nameRequest = BuildNameRequest(DeviceNameIndex);
    EXPECT_EQ(request.left(ShortFrameLength),
              QByteArray(reinterpret_cast<const char*>(nameRequest.data()), ShortFrameLength));
    EXPECT_FALSE(Device.hasPendingConnections()); // one connection only
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(Messages(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SecondOpenWhileConnecting,
                         ::testing::Values(LinkKind::Serial, LinkKind::Usb, LinkKind::Network), KindName);

TEST_F(ConnectingDriver, GivesUpAConnectionThatArrivesWhenTheSessionHasAnotherLink) {
    ASSERT_TRUE(Device.isListening());
    QSignalSpy opened(Driver.get(), &SessionDriver::Opened);
    ASSERT_TRUE(Driver->OpenNetwork("127.0.0.1"));
    LinkLog log;
    log.Events = &Host.Events;
    ASSERT_TRUE(Sess.Open(std::make_unique<FakeLink>(LinkKind::Serial, log)));

    // The connection succeeds, inside the socket's own signal, and is let go.
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    EXPECT_FALSE(opened.first().at(0).toBool());
    EXPECT_FALSE(Driver->IsOpening());
    EXPECT_TRUE(Sess.IsOpen());
    EXPECT_TRUE(State.LinkIsSerial);
    EXPECT_FALSE(log.Closed);
    ASSERT_TRUE(RunUntil([&] { return Device.hasPendingConnections(); }));
    QTcpSocket* peer = Device.nextPendingConnection();
    ASSERT_TRUE(RunUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(peer->readAll().isEmpty());
    EXPECT_EQ(opened.size(), 1);

    // And the driver opens the next link as ever once the session is free.
    Sess.CloseOpenLink();
    ASSERT_TRUE(Driver->OpenNetwork("127.0.0.1"));
    ASSERT_TRUE(RunUntil([&] { return opened.size() == 2; }));
    EXPECT_TRUE(opened.at(1).at(0).toBool());
    EXPECT_TRUE(State.LinkIsNetwork);
}

// The trace shows a reply exactly when the session acts on it, whatever run
// of 0xFF comes before it: the session takes a fourth 0xFF as a type byte and
// drops that frame, so the trace must drop it too.
TEST_F(ConnectingDriver, TraceShowsTheRepliesTheSessionActsOn) {
    std::vector<FrameBytes> received;
    Driver->SetTrace([&received](bool sent, std::span<const std::uint8_t> frame) {
        if (!sent)
            received.emplace_back(frame.begin(), frame.end());
    });
    ASSERT_TRUE(Driver->OpenNetwork("127.0.0.1"));
    ASSERT_TRUE(RunUntil([&] { return Device.hasPendingConnections() && Sess.IsOpen(); }));
    QTcpSocket* peer = Device.nextPendingConnection();

    FrameBytes stream;
    for (int leading = 1; leading <= 8; ++leading) {
        stream.insert(stream.end(), static_cast<std::size_t>(leading), SyncByte);
        const FrameBytes status = StatusReply(0);
        stream.insert(stream.end(), status.begin() + SyncLength, status.end());
    }
    const std::array<std::uint8_t, NameTextLength> name{'Q', 'B', '7', '6', '0', ' ', ' ', ' '};
    const FrameBytes lastName = MakeFrame(TypeNameRequest, 0, 5, name, ShortFrameLength);
    stream.insert(stream.end(), lastName.begin(), lastName.end());
    peer->write(reinterpret_cast<const char*>(stream.data()), static_cast<qint64>(stream.size()));
    peer->flush();
    ASSERT_TRUE(RunUntil([&] { return Host.Count("names ") == 1; }));

    const auto statusFrames = std::count_if(received.begin(), received.end(),
                                            [](const FrameBytes& f) { return f[SyncLength] == TypeStatus; });
    EXPECT_EQ(Host.Count("status 0"), 2) << "after 3 and after 7 bytes 0xFF";
    EXPECT_EQ(statusFrames, Host.Count("status 0"));
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), lastName);
}

// A reply that stops halfway is given up when the head is written again; the
// trace gives it up too, and does not join its start to the bytes that
// follow into a reply the session never saw.
TEST(TraceAfterTimeOut, DropsTheReplyTheSessionGaveUp) {
    EnsureQtApp();
    AppState state;
    RecordingHost host;
    CAudio_Data image;
    ProgramImages programs;
    Session sess(state, host, image, programs);
    DriverSettings settings;
    settings.UsbTickMs = 1;
    SessionDriver driver(sess, settings);
    std::vector<FrameBytes> sent, received;
    driver.SetTrace([&](bool isSent, std::span<const std::uint8_t> frame) {
        (isSent ? sent : received).emplace_back(frame.begin(), frame.end());
    });
    auto script = std::make_shared<ScriptedHid::Script>();
    ASSERT_TRUE(driver.OpenUsb(std::make_unique<ScriptedHid>(script)));

    const FrameBytes reply = MakeFrame(TypeUpload, 2, 0, {}, LongFrameLength);
    const FrameBytes head = BuildNameRequest(DeviceNameIndex);
    ASSERT_TRUE(RunUntil([&] { return !sent.empty(); }));
    script->Send(std::span(reply).first(CUsbLink::ReportDataLength));
    ASSERT_TRUE(RunUntil([&] { return std::count(sent.begin(), sent.end(), head) == 2; }, 20000));
    script->Send(std::span(reply).subspan(CUsbLink::ReportDataLength));
    script->Send(Ack());
    ASSERT_TRUE(RunUntil([&] { return !received.empty(); }));

    EXPECT_EQ(received, std::vector<FrameBytes>{Ack()});
    sess.CloseOpenLink();
}

} // namespace
