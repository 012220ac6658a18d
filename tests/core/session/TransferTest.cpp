#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "SessionRig.h"

namespace {

// A connected, synchronised session; the connect notice has been closed.
class TransferTest : public testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Rig.Open(GetParam()));
        Rig.Settle();
        Rig.S.NoticeClosed(true);
        FirstFrame = Rig.SentFrames.size();
        FirstEvent = static_cast<int>(Rig.Host.Events.size());
    }
    // Frames written since SetUp, status polls left out.
    std::vector<Wire> Transfer() const {
        std::vector<Wire> out;
        for (std::size_t i = FirstFrame; i < Rig.SentFrames.size(); ++i)
            if (Rig.SentFrames[i].Type != TypeStatus)
                out.push_back(Rig.SentFrames[i]);
        return out;
    }
    // Event index of the write that ends the frame whose first write is
    // `header` (a 90-byte frame takes two USB chunks).
    int EndOfFrame(const Wire& header, int size) const {
        int at = Rig.Find(WriteEvent(Rig.Usb() ? std::min(size, 64) : size, header.Type, header.A, header.B),
                          FirstEvent);
        if (at >= 0 && Rig.Usb() && size > 64)
            at = Rig.Find("write " + std::to_string(size - 64), at);
        return at;
    }
    int CountSince(const std::string& event) const {
        return static_cast<int>(
            std::count(Rig.Host.Events.begin() + FirstEvent, Rig.Host.Events.end(), event));
    }
    int ChunksPerStoreFrame() const { return Rig.Usb() ? 2 : 1; }

    SessionRig Rig;
    std::size_t FirstFrame = 0;
    int FirstEvent = 0;
};

TEST_P(TransferTest, ReadAllNumbersRequestsAndFillsTheProgramImages) {
    Rig.S.ReadAllPrograms();
    EXPECT_TRUE(Rig.State.ProgressActive);
    EXPECT_EQ(Rig.Host.Count("progress 0..35"), 1);
    Rig.Settle();

    std::vector<Wire> expected;
    for (int q = 0; q < 6; ++q)
        for (int ch = 0; ch < 6; ++ch)
            expected.push_back({TypeUpload, ch, q});
    EXPECT_EQ(Transfer(), expected);

    std::vector<int> positions(36);
    for (int n = 0; n < 36; ++n)
        positions[static_cast<std::size_t>(n)] = n;
    EXPECT_EQ(Rig.Host.ProgressPositions, positions);
    // Hidden as request 35 goes out: no other write lies between the two.
    const int hidden = Rig.Find("progress hidden", FirstEvent);
    const int last = Rig.Find(WriteEvent(18, TypeUpload, 5, 5), FirstEvent);
    ASSERT_GE(hidden, 0);
    ASSERT_GE(last, 0);
    for (int i = std::min(hidden, last) + 1; i < std::max(hidden, last); ++i)
        EXPECT_NE(Rig.Host.Events[static_cast<std::size_t>(i)].rfind("write", 0), 0u) << i;
    EXPECT_FALSE(Rig.State.ProgressActive);

    for (int q = 0; q < 6; ++q) {
        const CAudio_Data& image = Rig.Programs[static_cast<std::size_t>(q)];
        EXPECT_EQ(image.ProgramName(), "Prog" + std::to_string(q));
        EXPECT_EQ(image.Input(1).Gain(), GainFor(q, 1));
        EXPECT_EQ(image.Output(2).Gain(), GainFor(q, 4));
        EXPECT_EQ(Rig.Host.Count("uploaded " + std::to_string(q)), 1);
    }
    EXPECT_EQ(Rig.Host.SaveCalls, 1);
    EXPECT_EQ(CountSince("notice up"), 1);
    EXPECT_GT(Rig.Find("notice up", FirstEvent), Rig.Find("save"));
    EXPECT_TRUE(Rig.S.IsOpen());
}

TEST_P(TransferTest, ReadAllShowsNoNoticeWhenTheFileWasNotWritten) {
    Rig.Host.SaveResult = false;
    Rig.S.ReadAllPrograms();
    Rig.Settle();
    EXPECT_EQ(Rig.Host.SaveCalls, 1);
    EXPECT_EQ(CountSince("notice up"), 0);
}

TEST_P(TransferTest, StoreSendsNameThenOutputsThenInputs) {
    Rig.S.StoreProgramToDevice(3);
    Rig.Settle();

    const std::vector<Wire> expected{{TypeName, 0, 3},  {TypeStore, 2, 3}, {TypeStore, 3, 3},
                                     {TypeStore, 4, 3}, {TypeStore, 5, 3}, {TypeStore, 0, 3},
                                     {TypeStore, 1, 3}};
    EXPECT_EQ(Transfer(), expected);
    EXPECT_EQ(Rig.Host.Count("notice down"), 1);
    EXPECT_GT(Rig.Find("notice down", FirstEvent), EndOfFrame({TypeStore, 1, 3}, LongFrameLength));
    EXPECT_TRUE(Rig.Host.ProgressPositions.empty());
    EXPECT_EQ(Rig.Host.Count("label 3"), 0);
    EXPECT_TRUE(Rig.S.IsOpen());
}

// How far a transfer got is what the device answered, not what was written:
// the frame it fell silent on was written, maybe again, and never counts.
TEST_P(TransferTest, AnsweredFramesCountOnlyFramesTheDeviceAnswered) {
    const CCommand& command = Rig.S.Command();
    EXPECT_EQ(command.AnsweredFrames(TypeNameRequest), 7);
    EXPECT_EQ(command.AnsweredFrames(TypeRecall), 6);
    Rig.S.StoreProgramToDevice(3);
    for (int i = 0; i < 100 && command.AnsweredFrames(TypeStore) < 2; ++i)
        Rig.Tick();
    Rig.Silence(true);
    Rig.Ticks(Session::UsbGiveUpTicks);
    Rig.S.CloseOpenLink();

    EXPECT_EQ(command.AnsweredFrames(TypeName), 1);
    EXPECT_EQ(command.AnsweredFrames(TypeStore), 2);
    EXPECT_GE(std::count(Rig.SentFrames.begin(), Rig.SentFrames.end(), Wire{TypeStore, 4, 3}), 1);
    EXPECT_EQ(command.AnsweredFrames(TypeNameRequest), 7);
}

TEST_P(TransferTest, StoringTheProgramInUseShowsItsLabel) {
    Rig.S.StoreProgramToDevice(0);
    EXPECT_EQ(Rig.Host.Count("label 0"), 1);
}

TEST_P(TransferTest, SendSetNumbersTheChannelFramesAndNamesThePrograms) {
    Rig.S.SendProgramSet();
    EXPECT_EQ(Rig.Host.Count("progress 0..35"), 1);
    Rig.Settle();

    std::vector<Wire> expected;
    for (int q = 0; q < 6; ++q) {
        expected.push_back({TypeName, 0, q});
        for (int ch : {2, 3, 4, 5, 0, 1})
            expected.push_back({TypeStore, ch, q});
    }
    EXPECT_EQ(Transfer(), expected);
    for (int q = 0; q < 6; ++q)
        EXPECT_EQ(Rig.Programs[static_cast<std::size_t>(q)].ProgramName(), "Prog" + std::to_string(q));

    // The position shows at each chunk; the window goes at the last number,
    // and the download notice acts once, after the last frame's last chunk.
    std::vector<int> positions;
    for (int n = 0; n < 36; ++n)
        for (int c = 0; c < (n == 35 ? 1 : ChunksPerStoreFrame()); ++c)
            positions.push_back(n);
    EXPECT_EQ(Rig.Host.ProgressPositions, positions);
    EXPECT_EQ(Rig.Host.Count("progress hidden"), 1);
    EXPECT_EQ(Rig.Host.Count("notice down"), 1);
    EXPECT_GT(Rig.Find("notice down", FirstEvent), EndOfFrame({TypeStore, 1, 5}, LongFrameLength));
}

TEST_P(TransferTest, DisconnectAfterStoreClosesOnceTheLastStoreFrameIsSent) {
    Rig.State.CloseAfterStore = true;
    Rig.S.StoreProgramToDevice(1);
    Rig.Drain();

    EXPECT_FALSE(Rig.S.IsOpen());
    EXPECT_EQ(Transfer().size(), 7u);
    EXPECT_EQ(Transfer().back(), (Wire{TypeStore, 1, 1}));
    const int end = EndOfFrame({TypeStore, 1, 1}, LongFrameLength);
    EXPECT_GT(Rig.Find("link closed", FirstEvent), end);
    EXPECT_EQ(Rig.Host.Events.back().rfind("message", 0), std::string::npos);
    EXPECT_EQ(Rig.Host.Count("lamp red"), 1);
}

// Channel copy and the link switch change a channel as a whole: it goes to
// the device as its whole-channel frame for program byte 0, and an input
// copy sends input 0's after the target's. The same frames for every client.
TEST_P(TransferTest, ACopiedOrLinkedChannelIsSentWhole) {
    struct Case {
        const char* Name;
        std::function<void(Session&)> Send;
        std::vector<Wire> Frames;
    } cases[] = {
        {"copy onto Out2", [](Session& s) { s.SendCopiedChannel(false, 1); }, {{TypeStore, 3, 0}}},
        {"copy onto Out4", [](Session& s) { s.SendCopiedChannel(false, 3); }, {{TypeStore, 5, 0}}},
        {"copy onto CHB",
         [](Session& s) { s.SendCopiedChannel(true, 1); },
         {{TypeStore, 1, 0}, {TypeStore, 0, 0}}},
        {"copy onto CHA",
         [](Session& s) { s.SendCopiedChannel(true, 0); },
         {{TypeStore, 0, 0}, {TypeStore, 0, 0}}},
        {"link CHA&B", [](Session& s) { s.SendLinkedPair(0); }, {{TypeStore, 1, 0}}},
        {"link Out1&2", [](Session& s) { s.SendLinkedPair(1); }, {{TypeStore, 3, 0}}},
        {"link Out3&4", [](Session& s) { s.SendLinkedPair(2); }, {{TypeStore, 5, 0}}},
    };
    for (const Case& c : cases) {
        const std::size_t first = Rig.SentFrames.size();
        Rig.Device.Channel(c.Frames[0].A).SetGain(222); // as a copy leaves it: not marked
        Rig.Device.ClearAllMarks();
        c.Send(Rig.S);
        Rig.Settle();
        std::vector<Wire> sent;
        for (std::size_t i = first; i < Rig.SentFrames.size(); ++i)
            if (Rig.SentFrames[i].Type != TypeStatus)
                sent.push_back(Rig.SentFrames[i]);
        EXPECT_EQ(sent, c.Frames) << c.Name;
        EXPECT_EQ(Rig.Dev.Program(0).Channel(c.Frames[0].A).Gain(), 222) << c.Name;
        Rig.Device.Channel(c.Frames[0].A).SetGain(400);
        Rig.Device.ClearAllMarks();
    }
}

TEST_P(TransferTest, OperationsQueueNothingOnAClosedLink) {
    Rig.S.CloseOpenLink();
    const int queued = Rig.S.Command().Queue().Count();
    const std::size_t events = Rig.Host.Events.size();
    Rig.S.RecallProgram(1);
    Rig.S.ReadAllPrograms();
    Rig.S.StoreProgramToDevice(1);
    Rig.S.SendProgramSet();
    Rig.S.SendCopiedChannel(false, 1);
    Rig.S.SendLinkedPair(0);
    EXPECT_EQ(Rig.S.Command().Queue().Count(), queued);
    EXPECT_EQ(Rig.Host.Events.size(), events);
}

// The device switched to program 2 behind our back.
TEST_P(TransferTest, ProgramChangeAtTheDeviceStopsPollsAndAsksOnce) {
    Rig.Dev.ChangeProgramAtNextStatus(2);
    Rig.Ticks(3);
    ASSERT_EQ(Rig.Host.Count("program changed 2"), 1);
    EXPECT_TRUE(Rig.State.ProgramChangeClose);

    // The polls already queued drain; no new one follows.
    Rig.Drain();
    const int writes = Rig.WritesSoFar();
    Rig.Ticks(50);
    EXPECT_EQ(Rig.WritesSoFar(), writes);
    EXPECT_EQ(Rig.S.Command().Queue().Count(), 0);
    Rig.Reply(StatusReply(3)); // a late status reply changes nothing
    EXPECT_EQ(Rig.Host.Count("program changed 3"), 0);
    EXPECT_TRUE(Rig.S.IsOpen());
}

TEST_P(TransferTest, ProgramChangeFollowedReadsTheNewProgramAndPollsOn) {
    Rig.Host.OnProgramChange = [this](int program) { Rig.S.FollowProgramChange(program); };
    Rig.Dev.ChangeProgramAtNextStatus(2);
    Rig.Ticks(3);
    ASSERT_EQ(Rig.Host.Count("program changed 2"), 1);
    Rig.Settle();
    Rig.Ticks(5);

    EXPECT_TRUE(Rig.S.IsOpen());
    EXPECT_FALSE(Rig.State.ProgramChangeClose);
    EXPECT_EQ(Rig.State.CurrentProgram, 2);
    EXPECT_EQ(Rig.Host.Count("recalled 2"), 1);
    for (int ch = 0; ch < CAudio_Data::ChannelCount; ++ch)
        EXPECT_EQ(Rig.Device.Channel(ch).Gain(), GainFor(2, ch)) << ch;
    const int recalled = Rig.Find("recalled 2");
    EXPECT_GT(Rig.Find("status 2", recalled), recalled) << "the polls go on";
    EXPECT_EQ(Rig.Host.Count("program changed 2"), 1) << "asked once";
    EXPECT_EQ(Rig.Host.Count("link closed"), 0);
}

// A poll out when a host switches programs comes back with the program the
// recall is leaving: that is no program change at the device.
TEST_P(TransferTest, SwitchingProgramsReadsTheNewOneWithoutAskingAboutTheOld) {
    Rig.S.OnTimer(); // a status poll goes out; its answer is still on the way
    if (Rig.Usb())
        Rig.S.OnTimer();
    Rig.S.SwitchProgram(3);
    EXPECT_EQ(Rig.State.CurrentProgram, 3);
    Rig.Settle();
    Rig.Ticks(5);

    EXPECT_EQ(Rig.Host.Count("program changed 0"), 0);
    EXPECT_EQ(Rig.Host.Count("recalled 3"), 1);
    EXPECT_EQ(Rig.Dev.CurrentProgram(), 3);
    for (int ch = 0; ch < CAudio_Data::ChannelCount; ++ch)
        EXPECT_EQ(Rig.Device.Channel(ch).Gain(), GainFor(3, ch)) << ch;
    EXPECT_GT(Rig.Find("status 3", Rig.Find("recalled 3")), 0) << "the polls go on";
    EXPECT_TRUE(Rig.S.IsOpen());

    // Later, a change at the device is one again.
    Rig.Dev.ChangeProgramAtNextStatus(1);
    Rig.Ticks(4);
    EXPECT_EQ(Rig.Host.Count("program changed 1"), 1);
}

TEST_P(TransferTest, ProgramChangeAnsweredWithCancelClosesAtOnce) {
    Rig.Host.OnProgramChange = [this](int) { Rig.S.CloseOpenLink(); };
    Rig.Dev.ChangeProgramAtNextStatus(2);
    Rig.Ticks(3);

    EXPECT_FALSE(Rig.S.IsOpen());
    EXPECT_EQ(Rig.Host.Count("lamp red"), 1);
    EXPECT_EQ(Rig.Host.Count("message Unable to Open COM-Port"), 0);
    EXPECT_EQ(Transfer().size(), 0u);
    EXPECT_FALSE(Rig.State.ProgramChangeClose) << "the close is done";
}

TEST_P(TransferTest, ProgramChangeAnsweredWithAStoreClosesAfterIt) {
    Rig.Host.OnProgramChange = [this](int) { Rig.S.StoreProgramToDevice(0); };
    Rig.Dev.ChangeProgramAtNextStatus(2);
    Rig.Drain();

    EXPECT_FALSE(Rig.S.IsOpen());
    ASSERT_EQ(Transfer().size(), 7u);
    EXPECT_EQ(Transfer().back(), (Wire{TypeStore, 1, 0}));
    EXPECT_GT(Rig.Find("link closed", FirstEvent), EndOfFrame({TypeStore, 1, 0}, LongFrameLength));
    EXPECT_EQ(Rig.Host.Count("lamp red"), 1);
    for (const std::string& e : Rig.Host.Events)
        EXPECT_NE(e.rfind("message", 0), 0u) << e;
    EXPECT_FALSE(Rig.State.ProgramChangeClose) << "the close is done";
}

// What the user queued before asking to close decides when the link goes:
// after the frame that ends that transfer, or at once when nothing queued
// will end in a close (a file saved on the PC, a cancelled file dialog).
TEST_P(TransferTest, CloseAfterStoreWaitsOnlyForATransferThatEndsInAClose) {
    struct Case {
        const char* Name;
        std::function<void(Session&)> Queue;
        std::size_t Frames; // written before the close, polls left out
    } const cases[] = {
        {"nothing queued", [](Session&) {}, 0},
        {"a store", [](Session& s) { s.StoreProgramToDevice(3); }, 7},
        {"a program set", [](Session& s) { s.SendProgramSet(); }, 42},
        {"a read-all", [](Session& s) { s.ReadAllPrograms(); }, 36},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        ASSERT_TRUE(rig.Open(GetParam()));
        rig.Settle();
        rig.S.NoticeClosed(true);
        const std::size_t first = rig.SentFrames.size();
        c.Queue(rig.S);
        rig.S.CloseAfterStore();
        EXPECT_EQ(rig.S.IsOpen(), c.Frames > 0) << c.Name;
        rig.Drain();
        EXPECT_FALSE(rig.S.IsOpen()) << c.Name;
        std::size_t frames = 0;
        for (std::size_t i = first; i < rig.SentFrames.size(); ++i)
            frames += rig.SentFrames[i].Type != TypeStatus;
        EXPECT_EQ(frames, c.Frames) << c.Name;
        EXPECT_EQ(rig.Host.Count("save"), c.Frames == 36 ? 1 : 0) << c.Name;
    }
}

// A USB close keeps its pending close; the next link must not inherit it.
TEST_P(TransferTest, ACloseLeftFromAnEarlierLinkDoesNotCloseTheNextOne) {
    Rig.State.CloseAfterStore = true;
    Rig.S.CloseOpenLink();
    ASSERT_TRUE(Rig.Open(GetParam()));
    Rig.Settle();
    Rig.S.StoreProgramToDevice(2);
    Rig.Drain();
    EXPECT_TRUE(Rig.S.IsOpen());
    Rig.S.ReadAllPrograms();
    Rig.Drain();
    EXPECT_TRUE(Rig.S.IsOpen());
}

// With a program change pending, a manager that ends with nothing queued
// leaves no link open without polls.
TEST_P(TransferTest, ProgramChangeAnsweredWithAFileSavedOnThePcClosesAtOnce) {
    Rig.Host.OnProgramChange = [this](int) { Rig.S.CloseAfterStore(); };
    Rig.Dev.ChangeProgramAtNextStatus(2);
    Rig.Ticks(3);
    EXPECT_FALSE(Rig.S.IsOpen());
    EXPECT_EQ(Transfer().size(), 0u);
    EXPECT_FALSE(Rig.S.ProgramChangePending());
    EXPECT_FALSE(Rig.State.ProgramChangeClose) << "the close is done";
}

INSTANTIATE_TEST_SUITE_P(Links, TransferTest,
                         testing::Values(LinkKind::Serial, LinkKind::Network, LinkKind::Usb), KindName);

} // namespace

namespace {

// What a host waits for before it lets a link go: every change the user made
// has been sent and answered.
TEST(SettledTest, OnlyWhenNothingTheUserChangedIsOnItsWay) {
    SessionRig rig;
    ASSERT_TRUE(rig.Open(LinkKind::Network));
    EXPECT_FALSE(rig.S.Settled()) << "the requests after connecting are queued";
    rig.Settle();
    rig.Ticks(3);
    EXPECT_TRUE(rig.S.Settled()) << "status polls alone";

    rig.Device.Output(2).SetGain(250);
    EXPECT_FALSE(rig.S.Settled()) << "a marked change";
    rig.S.OnTimer(); // the change becomes a frame; the device has not seen it yet
    EXPECT_FALSE(rig.S.Settled()) << "queued, not answered";
    for (int i = 0; i < 10 && !rig.S.Settled(); ++i)
        rig.Tick();
    EXPECT_TRUE(rig.S.Settled());
    EXPECT_EQ(rig.Dev.Program(0).Output(2).Gain(), 250);
}

// A store asked for with no link names the link kind chosen last.
TEST(NoLinkTextTest, FollowsTheLinkKindChosenLast) {
    struct {
        bool Serial, Network, Usb;
        std::string_view Text;
    } const cases[] = {{false, false, true, "Please to Open USB"},
                       {true, false, false, "Please to Open COM-Port"},
                       {false, true, false, "Please to Open NetWork"},
                       {false, false, false, "Please to Open Link"}};
    for (const auto& c : cases) {
        SessionRig rig;
        rig.State.LinkIsSerial = c.Serial;
        rig.State.LinkIsNetwork = c.Network;
        rig.State.LinkIsUsb = c.Usb;
        EXPECT_EQ(rig.S.NoLinkText(), c.Text);
    }
}

} // namespace
