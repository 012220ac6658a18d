#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <tuple>

#include "FrameBuilders.h"
#include "SessionRig.h"

namespace {

class ConnectTest : public testing::TestWithParam<LinkKind> {
protected:
    SessionRig Rig;
};

TEST_P(ConnectTest, SynchronisesNamesThenProgramZeroThenPolls) {
    ASSERT_TRUE(Rig.Open(GetParam()));
    Rig.Settle();
    Rig.Ticks(6);

    std::vector<Wire> expected{{TypeNameRequest, 0, 7}};
    for (int p = 0; p < 6; ++p)
        expected.push_back({TypeNameRequest, 0, p});
    for (int ch = 0; ch < 6; ++ch)
        expected.push_back({TypeRecall, ch, 0});
    ASSERT_GT(Rig.SentFrames.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<Wire>(Rig.SentFrames.begin(), Rig.SentFrames.begin() + 13), expected);
    for (std::size_t i = expected.size(); i < Rig.SentFrames.size(); ++i)
        EXPECT_EQ(Rig.SentFrames[i], (Wire{TypeStatus, 0, 0})) << i;

    // The upload notice belongs to the sending of the last recall request,
    // before anything else goes out.
    EXPECT_EQ(Rig.Host.Count("notice up"), 1);
    const int lastRecall = Rig.Find(WriteEvent(18, TypeRecall, 5, 0));
    const int notice = Rig.Find("notice up");
    ASSERT_GE(lastRecall, 0);
    EXPECT_GT(notice, lastRecall);
    for (int i = lastRecall + 1; i < notice; ++i)
        EXPECT_NE(Rig.Host.Events[static_cast<std::size_t>(i)].rfind("write", 0), 0u) << i;

    EXPECT_EQ(Rig.S.DeviceNames()[7], "QB760");
    EXPECT_EQ(Rig.S.DeviceNames()[4], "Prog4");
    EXPECT_EQ(Rig.Host.Count("recalled 0"), 1);
    EXPECT_EQ(Rig.Device.Input(0).Gain(), GainFor(0, 0));
    EXPECT_EQ(Rig.Device.Output(3).Gain(), GainFor(0, 5));
    EXPECT_GT(Rig.Host.Count("status 0"), 0);
    EXPECT_EQ(Rig.Host.Count("program changed 0"), 0);
    EXPECT_TRUE(Rig.S.IsOpen());
}

// A host that connects again by itself leaves the device on its program:
// names, a status poll, then the recall of the program the poll reported.
TEST_P(ConnectTest, ReadingTheProgramInUseKeepsTheDeviceOnIt) {
    Rig.Dev.SetCurrentProgram(3);
    Rig.S.SetConnectRead(ConnectRead::ProgramInUse);
    ASSERT_TRUE(Rig.Open(GetParam()));
    Rig.Ticks(40);

    std::vector<Wire> names{{TypeNameRequest, 0, 7}};
    for (int p = 0; p < 6; ++p)
        names.push_back({TypeNameRequest, 0, p});
    ASSERT_GT(Rig.SentFrames.size(), 20u);
    EXPECT_EQ(std::vector<Wire>(Rig.SentFrames.begin(), Rig.SentFrames.begin() + 7), names);
    EXPECT_EQ(Rig.SentFrames[7], (Wire{TypeStatus, 0, 0}));
    std::vector<Wire> recalls;
    for (const Wire& w : Rig.SentFrames)
        if (w.Type == TypeRecall)
            recalls.push_back(w);
    std::vector<Wire> expected;
    for (int ch = 0; ch < 6; ++ch)
        expected.push_back({TypeRecall, ch, 3});
    EXPECT_EQ(recalls, expected);

    EXPECT_EQ(Rig.Dev.CurrentProgram(), 3);
    EXPECT_EQ(Rig.State.CurrentProgram, 3);
    EXPECT_EQ(Rig.Host.Count("recalled 3"), 1);
    EXPECT_EQ(Rig.Host.Count("program changed 3"), 0);
    for (int ch = 0; ch < CAudio_Data::ChannelCount; ++ch)
        EXPECT_EQ(Rig.Device.Channel(ch).Gain(), GainFor(3, ch)) << ch;
    EXPECT_TRUE(Rig.S.IsOpen());
}

TEST_P(ConnectTest, OpeningTwiceKeepsTheFirstLink) {
    ASSERT_TRUE(Rig.Open(GetParam()));
    LinkLog second;
    second.Events = &Rig.Host.Events;
    EXPECT_FALSE(Rig.S.Open(std::make_unique<FakeLink>(LinkKind::Serial, second)));
    EXPECT_TRUE(second.Closed);
    Rig.Tick();
    EXPECT_EQ(Rig.WritesSoFar(), 1);
    EXPECT_TRUE(second.Writes.empty());
}

INSTANTIATE_TEST_SUITE_P(Links, ConnectTest,
                         testing::Values(LinkKind::Serial, LinkKind::Network, LinkKind::Usb), KindName);

// What a close leaves behind differs by link: USB keeps its queue, its
// notices and a pending close for the next open; the others reset them.
struct CloseCase {
    LinkKind Kind;
    bool QueueKept;
    bool StateKept;        // notices armed, CloseAfterStore, progress window, meters
    bool LinkCaptionReset; // the hidden link button back to "UnLink"
};

class CloseTest : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseTest, ResetsWhatItsLinkResets) {
    const CloseCase c = GetParam();
    SessionRig rig;
    ASSERT_TRUE(rig.Open(c.Kind));
    rig.S.ReadAllPrograms();
    const int queued = rig.S.Command().Queue().Count();
    rig.State.CloseAfterStore = true;

    rig.S.CloseOpenLink();

    EXPECT_FALSE(rig.S.IsOpen());
    EXPECT_TRUE(rig.Log.Closed);
    EXPECT_EQ(rig.Host.Count("link closed"), 1);
    EXPECT_EQ(rig.Host.Events.back(), "lamp red");
    EXPECT_EQ(rig.Host.Count("connect caption UnConnect"), 1);
    EXPECT_EQ(rig.Host.Count("link caption UnLink"), c.LinkCaptionReset ? 1 : 0);
    EXPECT_FALSE(rig.State.LinkIsNetwork);
    EXPECT_FALSE(rig.State.LinkIsUsb);
    EXPECT_EQ(rig.S.Command().Queue().Count(), c.QueueKept ? queued : 0);
    EXPECT_EQ(rig.State.UpNoticeArmed, c.StateKept);
    EXPECT_EQ(rig.State.DownNoticeArmed, c.StateKept);
    EXPECT_EQ(rig.State.CloseAfterStore, c.StateKept);
    EXPECT_EQ(rig.State.ProgressActive, c.StateKept);
    EXPECT_EQ(rig.Host.Count("progress hidden"), c.StateKept ? 0 : 1);
    EXPECT_EQ(rig.Host.Count("levels off"), c.StateKept ? 0 : 1);

    // Nothing more goes out on a closed link.
    rig.Ticks(5);
    EXPECT_EQ(rig.WritesSoFar(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, CloseTest,
                         testing::Values(CloseCase{LinkKind::Serial, false, false, true},
                                         CloseCase{LinkKind::Network, false, false, false},
                                         CloseCase{LinkKind::Usb, true, true, true}));

TEST(ReopenTest, OnlyUsbDropsFramesLeftFromTheLastConnection) {
    const std::size_t afterConnect = 13;
    struct Case {
        LinkKind Second;
        int Expected;
    };
    for (const Case c :
         {Case{LinkKind::Usb, int(afterConnect)}, Case{LinkKind::Serial, int(2 * afterConnect)},
          Case{LinkKind::Network, int(2 * afterConnect)}}) {
        SessionRig rig;
        ASSERT_TRUE(rig.Open(LinkKind::Usb));
        rig.S.CloseOpenLink(); // a USB close keeps what was queued
        ASSERT_TRUE(rig.Open(c.Second));
        EXPECT_EQ(rig.S.Command().Queue().Count(), c.Expected) << static_cast<int>(c.Second);
    }
}

TEST(ReopenTest, AMarkLeftFromBeforeTheConnectionIsNotSent) {
    SessionRig rig;
    rig.Device.Output(0).SetGain(370);
    ASSERT_TRUE(rig.Open(LinkKind::Serial));
    rig.Settle();
    EXPECT_EQ(std::count(rig.SentFrames.begin(), rig.SentFrames.end(), Wire{TypeParameter, 2, 8}), 0);

    // A change made while connected is.
    rig.Device.Output(0).SetGain(360);
    rig.Ticks(4);
    EXPECT_EQ(std::count(rig.SentFrames.begin(), rig.SentFrames.end(), Wire{TypeParameter, 2, 8}), 1);
}

TEST(NoticeTest, CloseBoxRearmsItsOwnKindOkRearmsBoth) {
    struct Case {
        bool ByOk;
        bool Up;
        bool Down;
    };
    for (const Case c : {Case{true, true, true}, Case{false, false, true}}) {
        SessionRig rig;
        ASSERT_TRUE(rig.Open(LinkKind::Serial));
        rig.Settle();
        rig.S.StoreProgramToDevice(1);
        rig.Drain();
        ASSERT_EQ(rig.Host.Count("notice down"), 1);
        ASSERT_TRUE(rig.State.NoticeOpen);
        rig.State.UpNoticeArmed = rig.State.DownNoticeArmed = false;

        rig.S.NoticeClosed(c.ByOk);

        EXPECT_FALSE(rig.State.NoticeOpen);
        EXPECT_EQ(rig.State.UpNoticeArmed, c.Up);
        EXPECT_EQ(rig.State.DownNoticeArmed, c.Down);
    }
}

TEST(NoticeTest, StoringClosesAnOpenNoticeAsItsOkWould) {
    SessionRig rig;
    ASSERT_TRUE(rig.Open(LinkKind::Serial));
    rig.Settle();
    ASSERT_TRUE(rig.State.NoticeOpen); // the upload notice after connecting
    rig.State.DownNoticeArmed = false;

    rig.S.StoreProgramToDevice(2);

    EXPECT_EQ(rig.Host.Count("notice closed"), 1);
    EXPECT_FALSE(rig.State.NoticeOpen);
    EXPECT_TRUE(rig.State.DownNoticeArmed);
}

// The Connect dialog's choice: exactly one kind, or none while it is open.
TEST(ChooseLinkTest, SetsExactlyTheChosenKind) {
    struct Case {
        std::optional<LinkKind> Kind;
        bool Serial, Network, Usb;
    } const cases[] = {
        {std::nullopt, false, false, false},
        {LinkKind::Serial, true, false, false},
        {LinkKind::Network, false, true, false},
        {LinkKind::Usb, false, false, true},
    };
    for (const Case& c : cases) {
        AppState state;
        state.LinkIsSerial = state.LinkIsNetwork = state.LinkIsUsb = true; // left from earlier choices
        Session::ChooseLink(state, c.Kind);
        EXPECT_EQ(state.LinkIsSerial, c.Serial);
        EXPECT_EQ(state.LinkIsNetwork, c.Network);
        EXPECT_EQ(state.LinkIsUsb, c.Usb);
    }
}

// A new link is a new byte stream: what the last one left in the reply
// decoder (half a reply, stray sync bytes) must not cost the new link a
// reply. Every request after the reopening goes out once and is answered.
TEST_P(ConnectTest, ANewLinkStartsTheReplyDecoderClean) {
    CSimDevice answering;
    answering.Receive(BuildNameRequest(DeviceNameIndex));
    answering.OnTick();
    const std::vector<std::uint8_t> reply = answering.TakeOutput();
    ASSERT_FALSE(reply.empty());
    const std::pair<const char*, std::vector<std::uint8_t>> leftovers[] = {
        {"half a reply", std::vector<std::uint8_t>(reply.begin(), reply.begin() + 9)},
        {"one sync byte", {0xFF}},
        {"two sync bytes", {0xFF, 0xFF}},
    };
    for (const auto& [name, left] : leftovers) {
        SessionRig rig;
        ASSERT_TRUE(rig.Open(GetParam()));
        rig.S.ReceiveBytes(left);
        rig.S.CloseOpenLink();
        rig.SentFrames.clear();
        ASSERT_TRUE(rig.Open(GetParam()));
        rig.Settle();
        ASSERT_TRUE(rig.S.IsOpen()) << name;
        std::vector<Wire> unique;
        std::copy_if(rig.SentFrames.begin(), rig.SentFrames.end(), std::back_inserter(unique),
                     [](const Wire& w) { return w.Type != TypeStatus; });
        const std::size_t requests = unique.size();
        std::sort(unique.begin(), unique.end(), [](const Wire& a, const Wire& b) {
            return std::tie(a.Type, a.A, a.B) < std::tie(b.Type, b.A, b.B);
        });
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        EXPECT_EQ(unique.size(), requests) << name << ": a request went out again";
        EXPECT_EQ(rig.Log.ReconnectRequests, 0) << name;
        EXPECT_EQ(rig.Host.Count("names QB760"), 1) << name;
    }
}

// Frames a USB link leaves in the queue start their count on the link that
// sends them next: one the device answered on USB is done, one it did not
// answer goes out once more, and none counts the ticks it spent on USB (a
// serial or network head would otherwise time out at once).
TEST(LinkChangeTest, FramesLeftByUsbStartAfreshOnTheNextLink) {
    struct Case {
        const char* Name;
        LinkKind Next;
        bool Answered; // the head's reply came before the USB link closed
    } const cases[] = {
        {"answered, then serial", LinkKind::Serial, true},
        {"answered, then network", LinkKind::Network, true},
        {"unanswered for 90 ticks, then serial", LinkKind::Serial, false},
        {"unanswered for 90 ticks, then network", LinkKind::Network, false},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        ASSERT_TRUE(rig.Open(LinkKind::Usb));
        if (c.Answered) {
            rig.Tick(); // the head is written and its reply comes in
            ASSERT_TRUE(rig.S.Command().Queue().Head().Answered) << c.Name;
        } else {
            rig.Silence(true);
            rig.Ticks(90);
            rig.Silence(false);
        }
        const std::vector<Wire> onUsb = rig.SentFrames;
        ASSERT_FALSE(onUsb.empty());
        rig.S.CloseOpenLink(); // a USB close keeps its queue
        rig.SentFrames.clear();
        rig.Dev.SetReplyDelay(3); // a device that takes a few ticks, as real ones do
        ASSERT_TRUE(rig.Open(c.Next));
        rig.Settle();
        EXPECT_TRUE(rig.S.IsOpen()) << c.Name;
        EXPECT_TRUE(rig.Host.Messages.empty()) << c.Name;
        EXPECT_EQ(rig.Log.ReconnectRequests, 0) << c.Name;
        ASSERT_FALSE(rig.SentFrames.empty()) << c.Name;
        // The new link asks for the names again itself; the head left from
        // USB goes out before that only when USB had no answer to it.
        EXPECT_EQ(rig.SentFrames.front() == onUsb.front(), !c.Answered) << c.Name << ": the head";
        EXPECT_EQ(std::count(rig.SentFrames.begin(), rig.SentFrames.end(), onUsb.front()), c.Answered ? 1 : 2)
            << c.Name;
    }
}

// Every link failure reaches the user through one table: the message the
// host is told and the text it shows.
struct FailureCase {
    LinkKind Kind;
    LinkFailure Failure;
    std::string Device;
    std::optional<SessionMessage> Id; // none: nothing shown
    std::string Text;
};

TEST(LinkFailedTest, AFailedOpenShowsTheMessageOfItsLinkAndKind) {
    const std::string usbDenied = "Unable to Open USB: no permission to use /dev/hidraw7; install the udev "
                                  "rule udev/60-qb760.rules (see docs/usb.md)";
    const FailureCase cases[] = {
        {LinkKind::Serial, LinkFailure::NotFound, "ttyS9", SessionMessage::SerialOpenFailed,
         "Unable to open COM-port"},
        {LinkKind::Serial, LinkFailure::NoPermission, "ttyS0", SessionMessage::SerialOpenFailed,
         "Unable to open COM-port"},
        {LinkKind::Serial, LinkFailure::CouldNotOpen, "ttyS0", SessionMessage::SerialOpenFailed,
         "Unable to open COM-port"},
        {LinkKind::Serial, LinkFailure::SettingsRefused, "ttyS0", std::nullopt, ""},
        {LinkKind::Network, LinkFailure::CouldNotOpen, "10.10.100.254", SessionMessage::NetworkFailed,
         "Unable to Open NetWork"},
        {LinkKind::Usb, LinkFailure::NotFound, "", SessionMessage::UsbFailed, "Unable to Open USB"},
        {LinkKind::Usb, LinkFailure::CouldNotOpen, "/dev/hidraw7", SessionMessage::UsbFailed,
         "Unable to Open USB"},
        {LinkKind::Usb, LinkFailure::NoPermission, "/dev/hidraw7", SessionMessage::UsbNoPermission,
         usbDenied},
    };
    for (const FailureCase& c : cases) {
        SessionRig rig;
        rig.S.LinkFailed(c.Kind, {c.Failure, c.Device});
        const auto expected =
            c.Id ? std::vector<std::string>{"message " + c.Text} : std::vector<std::string>{};
        EXPECT_EQ(rig.Host.Events, expected) << c.Device;
        EXPECT_EQ(rig.Host.Messages,
                  c.Id ? std::vector<SessionMessage>{*c.Id} : std::vector<SessionMessage>{});
        EXPECT_FALSE(rig.S.IsOpen());
    }
}

// A lost link is closed before its message shows; a loss reported for a link
// that is not the open one changes nothing.
TEST(LinkFailedTest, ALostLinkClosesThenShowsItsMessage) {
    const std::pair<LinkKind, std::string> cases[] = {{LinkKind::Serial, "Unable to Open COM-Port"},
                                                      {LinkKind::Network, "Unable to Open NetWork"},
                                                      {LinkKind::Usb, "Unable to Open USB"}};
    for (const auto& [kind, text] : cases) {
        SessionRig rig;
        rig.S.LinkFailed(kind, {LinkFailure::Lost, {}});
        EXPECT_TRUE(rig.Host.Events.empty()) << "nothing open, nothing lost";

        ASSERT_TRUE(rig.Open(kind));
        const LinkKind other = kind == LinkKind::Usb ? LinkKind::Serial : LinkKind::Usb;
        rig.S.LinkFailed(other, {LinkFailure::Lost, {}});
        EXPECT_TRUE(rig.S.IsOpen());

        rig.Host.Events.clear();
        rig.S.LinkFailed(kind, {LinkFailure::Lost, {}});
        EXPECT_FALSE(rig.S.IsOpen());
        ASSERT_FALSE(rig.Host.Events.empty());
        EXPECT_EQ(rig.Host.Events.back(), "message " + text);
        EXPECT_EQ(rig.Host.Count("link closed"), 1);
        EXPECT_LT(std::find(rig.Host.Events.begin(), rig.Host.Events.end(), "link closed"),
                  std::find(rig.Host.Events.begin(), rig.Host.Events.end(), "message " + text));
    }
}

} // namespace

namespace {

// A recall reply names the program in use; a number the device cannot have
// must not become the current program, which indexes the six programs.
TEST(CurrentProgramTest, ARecallReplyOutsideTheSixProgramsIsIgnored) {
    SessionRig rig;
    ASSERT_TRUE(rig.Open(LinkKind::Network));
    rig.Settle();
    rig.State.CurrentProgram = 2;
    for (int program : {6, 200, 3}) {
        std::array<std::uint8_t, 82> payload{};
        rig.Reply(MakeFrame(TypeRecall, 0, static_cast<std::uint8_t>(program), payload, LongFrameLength));
        EXPECT_EQ(rig.State.CurrentProgram, program == 3 ? 3 : 2) << program;
    }
}

} // namespace
