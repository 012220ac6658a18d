#include "UsbLink.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "FrameBuilders.h"
#include "QtTestApp.h"

namespace {

// What a fake HID device sees and what it will send; shared with the test,
// which outlives the link's access object.
struct FakeHid {
    std::vector<HidDeviceInfo> Devices;
    HidOpenStatus OpenResult = HidOpenStatus::Opened;
    std::string OpenedPath;
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<std::vector<std::uint8_t>> Written;
    std::deque<std::vector<std::uint8_t>> Inbox;
    bool Gone = false;
    Qt::HANDLE ReaderThread = nullptr;

    void Send(std::vector<std::uint8_t> report) {
        std::lock_guard g(Lock);
        Inbox.push_back(std::move(report));
        Wake.notify_all();
    }
    void Unplug() {
        std::lock_guard g(Lock);
        Gone = true;
        Wake.notify_all();
    }
};

class FakeHidAccess final : public HidAccess {
public:
    explicit FakeHidAccess(std::shared_ptr<FakeHid> hid) : Hid(std::move(hid)) {}
    std::vector<HidDeviceInfo> Enumerate() override { return Hid->Devices; }
    HidOpenStatus Open(const std::string& path) override {
        Hid->OpenedPath = path;
        return Hid->OpenResult;
    }
    bool Write(std::span<const std::uint8_t> report) override {
        std::lock_guard g(Hid->Lock);
        Hid->Written.emplace_back(report.begin(), report.end());
        return true;
    }
    int Read(std::span<std::uint8_t> data, int timeoutMs) override {
        std::unique_lock g(Hid->Lock);
        Hid->ReaderThread = QThread::currentThreadId();
        Hid->Wake.wait_for(g, std::chrono::milliseconds(timeoutMs),
                           [&] { return Hid->Gone || !Hid->Inbox.empty(); });
        if (Hid->Gone)
            return -1;
        if (Hid->Inbox.empty())
            return 0;
        const std::vector<std::uint8_t> report = std::move(Hid->Inbox.front());
        Hid->Inbox.pop_front();
        std::copy(report.begin(), report.end(), data.begin());
        return static_cast<int>(report.size());
    }
    void Close() override {}

private:
    std::shared_ptr<FakeHid> Hid;
};

const HidDeviceInfo Qb760{"/dev/hidraw7", 0x0483, 0x5750, 0x0200};

class UsbLinkTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
    std::shared_ptr<FakeHid> Hid = std::make_shared<FakeHid>();
    CUsbLink Link{std::make_unique<FakeHidAccess>(Hid)};
};

TEST_F(UsbLinkTest, OpensOnlyTheDeviceWithAllThreeIds) {
    struct Case {
        std::vector<HidDeviceInfo> Devices;
        bool Opens;
        std::string Path;
    } const cases[] = {
        {{Qb760}, true, "/dev/hidraw7"},
        {{{"/dev/hidraw1", 0x0483, 0x5750, 0x0201}}, false, ""}, // another release
        {{{"/dev/hidraw1", 0x0483, 0x5751, 0x0200}}, false, ""},
        {{{"/dev/hidraw1", 0x0484, 0x5750, 0x0200}}, false, ""},
        {{{"/dev/hidraw1", 0x0483, 0x5750, 0x0100}, Qb760}, true, "/dev/hidraw7"},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        Hid->Devices = c.Devices;
        Hid->OpenedPath.clear();
        LinkFault fault;
        EXPECT_EQ(Link.Open(fault), c.Opens) << c.Devices.size();
        EXPECT_EQ(Hid->OpenedPath, c.Path);
        if (!c.Opens) {
            EXPECT_EQ(fault.Failure, LinkFailure::NotFound) << c.Devices.size();
        }
        Link.Close();
    }
}

TEST_F(UsbLinkTest, ADeviceWeMayNotUseIsReportedAsSuchNotAsMissing) {
    Hid->Devices = {Qb760};
    Hid->OpenResult = HidOpenStatus::NoPermission;
    LinkFault fault;
    EXPECT_FALSE(Link.Open(fault));
    EXPECT_FALSE(Link.IsOpen());
    EXPECT_EQ(fault.Failure, LinkFailure::NoPermission);
    EXPECT_EQ(fault.Device, "/dev/hidraw7");
}

TEST_F(UsbLinkTest, WritesEachChunkAsOneZeroFilledReportWithReportIdZero) {
    Hid->Devices = {Qb760};
    LinkFault fault;
    ASSERT_TRUE(Link.Open(fault));
    // A long frame travels as two chunks of 64 and 26 bytes.
    const FrameBytes store = BuildDeviceNameFrame("QB760");
    FrameBytes longFrame(LongFrameLength);
    for (int i = 0; i < LongFrameLength; ++i)
        longFrame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    ASSERT_TRUE(Link.WriteChunk(std::span(longFrame).first(64)));
    ASSERT_TRUE(Link.WriteChunk(std::span(longFrame).subspan(64)));
    ASSERT_TRUE(Link.Write(store));
    std::lock_guard g(Hid->Lock);
    ASSERT_EQ(Hid->Written.size(), 3u);
    for (const auto& report : Hid->Written) {
        ASSERT_EQ(report.size(), 65u);
        EXPECT_EQ(report[0], 0);
    }
    EXPECT_TRUE(std::equal(longFrame.begin(), longFrame.begin() + 64, Hid->Written[0].begin() + 1));
    EXPECT_TRUE(std::equal(longFrame.begin() + 64, longFrame.end(), Hid->Written[1].begin() + 1));
    EXPECT_TRUE(
        std::all_of(Hid->Written[1].begin() + 27, Hid->Written[1].end(), [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::equal(store.begin(), store.end(), Hid->Written[2].begin() + 1));
    EXPECT_TRUE(
        std::all_of(Hid->Written[2].begin() + 19, Hid->Written[2].end(), [](auto b) { return b == 0; }));
}

TEST_F(UsbLinkTest, HandsEachReportToTheOwningThreadAndDropsThoseAfterClosing) {
    Hid->Devices = {Qb760};
    LinkFault fault;
    ASSERT_TRUE(Link.Open(fault));
    Qt::HANDLE deliveredOn = nullptr;
    QList<QByteArray> got;
    QObject::connect(&Link, &CUsbLink::BytesReceived, [&](const QByteArray& bytes) {
        deliveredOn = QThread::currentThreadId();
        got.push_back(bytes);
    });
    std::vector<std::uint8_t> report(64, 0);
    report[0] = 0xFF;
    report[63] = 0x42;
    Hid->Send(report);
    Hid->Send(std::vector<std::uint8_t>(64, 7));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], QByteArray(reinterpret_cast<const char*>(report.data()), 64));
    EXPECT_EQ(got[1], QByteArray(64, 7));
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
    {
        std::lock_guard g(Hid->Lock); // the reader writes it under the lock
        EXPECT_NE(Hid->ReaderThread, QThread::currentThreadId());
    }

    // A report read but not yet delivered when the link closes is dropped:
    // no events run between the read and the close, and the close waits for
    // the reader, so the delivery is queued by then.
    Hid->Send(std::vector<std::uint8_t>(64, 9));
    for (;;) {
        std::lock_guard g(Hid->Lock);
        if (Hid->Inbox.empty())
            break;
    }
    Link.Close();
    RunFor(100);
    EXPECT_EQ(got.size(), 2);
    EXPECT_FALSE(Link.WriteChunk(report));
}

TEST_F(UsbLinkTest, AnUnpluggedDeviceClosesTheLinkOnce) {
    Hid->Devices = {Qb760};
    LinkFault fault;
    ASSERT_TRUE(Link.Open(fault));
    QSignalSpy closed(&Link, &CUsbLink::Closed);
    Hid->Unplug();
    ASSERT_TRUE(RunUntil([&] { return !closed.isEmpty(); }));
    EXPECT_FALSE(Link.IsOpen());
    RunFor(100);
    EXPECT_EQ(closed.size(), 1);
}

} // namespace
