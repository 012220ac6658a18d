// When an edit counts as acknowledged: the device holds it at that moment,
// whatever the coalescing, the stepping and the order of the frames; a link
// that closes or is lost first drops it instead.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PendingScan.h"
#include "SessionRig.h"

namespace {

using Image = CAudio_Data;

// An edit made before the tick numbered `At`, and what the device holds once
// it has arrived.
struct TimedEdit {
    int At = 0;
    std::function<void(Image&)> Apply;
    std::function<bool(const Image&)> Held;
};

struct AckCase {
    const char* What;
    int ReplyDelay = 0; // device ticks before each answer
    std::vector<TimedEdit> Edits;
};

// `later`: a gain the same output takes by a later edit, which the device may
// hold instead once this one is acknowledged.
TimedEdit OutGain(int at, int output, int code, int later = -1) {
    return {
        at, [=](Image& i) { i.Output(output).SetGain(code); },
        [=](const Image& i) { return i.Output(output).Gain() == code || i.Output(output).Gain() == later; }};
}

TimedEdit InGain(int at, int input, int code) {
    return {at, [=](Image& i) { i.Input(input).SetGain(code); },
            [=](const Image& i) { return i.Input(input).Gain() == code; }};
}

const std::vector<AckCase> Cases = {
    {"OneGain", 0, {OutGain(0, 0, 300)}},
    {"NothingMarked", 0, {{0, [](Image&) {}, [](const Image&) { return true; }}}},
    // Two edits of one group before the scan: one frame carries both.
    {"TwoEditsOneFrame", 0, {OutGain(0, 0, 300, 310), OutGain(0, 0, 310)}},
    // The second edit comes while the frame of the first is on its way: that
    // frame does not carry it, the next one does.
    {"EditWhileItsGroupIsOnTheWay", 4, {OutGain(0, 1, 250, 260), OutGain(3, 1, 260)}},
    // A crossover moves an octave a frame: acknowledged once it has arrived.
    {"CrossoverStepsAllTheWay",
     0,
     {{0, [](Image& i) { i.Output(2).Eq().HighPass().SetFreq(8000); },
       [](const Image& i) { return i.Output(2).Eq().HighPass().Freq() == 8000; }}}},
    // Name, a band and the basic group of one channel: three frames.
    {"ThreeGroupsOfOneEdit",
     1,
     {{0,
       [](Image& i) {
           i.Output(3).SetName("Sub");
           i.Output(3).Eq().Filter(2).SetGainCode(300);
           i.Output(3).SetGain(280);
       },
       [](const Image& i) {
           return i.Output(3).Name() == "Sub" && i.Output(3).Eq().Filter(2).GainCode() == 300 &&
                  i.Output(3).Gain() == 280;
       }}}},
    // Inputs go out before outputs, but an edit is never acknowledged before
    // an earlier one.
    {"LaterEditOfAnEarlierGroupWaits", 2, {OutGain(0, 3, 290), InGain(0, 0, 330), OutGain(5, 0, 200)}},
};

class EditAckTest : public testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Rig.Open(GetParam()));
        Rig.Settle();
        Rig.S.NoticeClosed(true);
    }
    const Image& AtDevice() const { return Rig.Dev.Program(Rig.Dev.CurrentProgram()); }
    SessionRig Rig;
};

TEST_P(EditAckTest, AnEditIsAcknowledgedOnceTheDeviceHoldsIt) {
    for (const AckCase& c : Cases) {
        SCOPED_TRACE(c.What);
        Rig.Dev.SetReplyDelay(c.ReplyDelay);
        std::map<long long, std::size_t> editOf; // ticket -> index in c.Edits
        std::vector<long long> order;
        std::vector<bool> heldWhenAcknowledged(c.Edits.size(), false);
        Rig.Host.OnAcknowledged = [&](long long ticket) {
            ASSERT_TRUE(editOf.contains(ticket));
            const std::size_t e = editOf[ticket];
            order.push_back(ticket);
            heldWhenAcknowledged[e] = c.Edits[e].Held(AtDevice());
        };
        for (int tick = 0; tick < 200 && order.size() < c.Edits.size(); ++tick) {
            for (std::size_t e = 0; e < c.Edits.size(); ++e) {
                if (c.Edits[e].At != tick)
                    continue;
                c.Edits[e].Apply(Rig.Device);
                editOf[Rig.S.MarkEdit()] = e;
            }
            Rig.Tick();
        }
        ASSERT_EQ(order.size(), c.Edits.size()) << "every edit acknowledged";
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(editOf[order[i]], i) << "in the order made";
            EXPECT_TRUE(heldWhenAcknowledged[i]) << "edit " << i << " not on the device yet";
        }
        Rig.Settle();
        Rig.Host.OnAcknowledged = nullptr;
    }
    EXPECT_EQ(Rig.Host.Count("dropped 1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, EditAckTest,
                         testing::Values(LinkKind::Serial, LinkKind::Network, LinkKind::Usb), KindName);

// The device never answers: the edit waits, and is dropped, not
// acknowledged, when the link goes first. With ReadAfresh a lost network
// connection drops it with every frame and mark, and the reconnection reads
// the device instead of sending what was dropped.
struct LossCase {
    const char* What;
    LinkKind Kind;
    AfterLoss After;
    std::function<void(SessionRig&)> Lose;
    bool Dropped;
};

const LossCase LossCases[] = {
    {"SerialTimesOut", LinkKind::Serial, AfterLoss::Resend,
     [](SessionRig& r) { r.Ticks(Session::GiveUpTicks + 2); }, true},
    {"ClosedByTheUser", LinkKind::Usb, AfterLoss::Resend, [](SessionRig& r) { r.S.CloseOpenLink(); }, true},
    {"NetworkDroppedReadAfresh", LinkKind::Network, AfterLoss::ReadAfresh,
     [](SessionRig& r) { r.S.ConnectionDropped(); }, true},
    {"NetworkTimeOutReadAfresh", LinkKind::Network, AfterLoss::ReadAfresh,
     [](SessionRig& r) { r.Ticks(Session::GiveUpTicks + 2); }, true},
    {"NetworkDroppedResend", LinkKind::Network, AfterLoss::Resend,
     [](SessionRig& r) { r.S.ConnectionDropped(); }, false},
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.What;
}

class EditLoss : public testing::TestWithParam<LossCase> {};

TEST_P(EditLoss, ALinkLostFirstDropsTheEditOrKeepsItForTheNextConnection) {
    const LossCase& c = GetParam();
    SessionRig rig;
    rig.S.SetAfterLoss(c.After);
    ASSERT_TRUE(rig.Open(c.Kind));
    rig.Settle();
    rig.S.NoticeClosed(true);
    rig.Silence(true);
    rig.Device.Output(0).SetGain(300);
    rig.Device.Input(1).Eq().Filter(0).SetGainCode(330);
    const long long ticket = rig.S.MarkEdit();
    rig.Ticks(3);
    c.Lose(rig);
    const std::string acknowledged = "acknowledged " + std::to_string(ticket);
    EXPECT_EQ(rig.Host.Count("dropped " + std::to_string(ticket)), c.Dropped ? 1 : 0);
    EXPECT_EQ(rig.Host.Count(acknowledged), 0);

    if (c.After == AfterLoss::Resend && c.Kind == LinkKind::Network) {
        // The reconnection sends the head again; the answer acknowledges.
        EXPECT_EQ(rig.Log.ReconnectRequests, 1);
        EXPECT_EQ(rig.Host.Count("reconnects 1"), 1);
        rig.Silence(false);
        rig.S.ReconnectFinished(true);
        rig.Settle();
        EXPECT_EQ(rig.Host.Count(acknowledged), 1);
        EXPECT_EQ(rig.Dev.Program(0).Output(0).Gain(), 300);
        return;
    }
    if (c.After != AfterLoss::ReadAfresh)
        return;
    // Gone at once: no frame and no mark left, and the reconnection asks for
    // the names and the program in use, nothing else.
    EXPECT_TRUE(rig.S.IsOpen());
    EXPECT_EQ(rig.Log.ReconnectRequests, 1);
    EXPECT_EQ(rig.S.Command().Queue().Count(), 0);
    EXPECT_FALSE(HasPendingChanges(rig.Device));
    const std::size_t sent = rig.SentFrames.size();
    rig.Silence(false);
    rig.Dev.SetCurrentProgram(2);
    rig.S.ReconnectFinished(true);
    for (int i = 0; i < 500 && rig.Find("recalled 2") < 0; ++i)
        rig.Tick();
    std::vector<Wire> after(rig.SentFrames.begin() + static_cast<long>(sent), rig.SentFrames.end());
    std::erase_if(after, [](const Wire& w) { return w.Type == TypeStatus; });
    std::vector<Wire> expected{{TypeNameRequest, 0, DeviceNameIndex}};
    for (int p = 0; p < ProgramCount; ++p)
        expected.push_back({TypeNameRequest, 0, p});
    for (int ch = 0; ch < CAudio_Data::ChannelCount; ++ch)
        expected.push_back({TypeRecall, ch, 2});
    EXPECT_EQ(after, expected);
    EXPECT_EQ(rig.Dev.CurrentProgram(), 2) << "the program in use is kept";
    EXPECT_EQ(rig.State.CurrentProgram, 2);
    EXPECT_EQ(rig.Dev.Program(0).Output(0).Gain(), GainFor(0, 2)) << "the dropped edit never went out";
    EXPECT_EQ(rig.Device.Output(0).Gain(), GainFor(2, 2)) << "the image is the device's";
    EXPECT_EQ(rig.Host.Count(acknowledged), 0);
}

// The device switched programs while an edit waited: the edit was made to
// the program it left, so following the change drops it unsent.
TEST(EditAtAProgramChange, IsDroppedUnsentWhenTheChangeIsFollowed) {
    SessionRig rig;
    ASSERT_TRUE(rig.Open(LinkKind::Network));
    rig.Settle();
    rig.S.NoticeClosed(true);
    rig.Host.OnProgramChange = [&](int program) { rig.S.FollowProgramChange(program); };
    rig.Dev.ChangeProgramAtNextStatus(3);
    rig.Device.Output(0).SetGain(300);
    const long long ticket = rig.S.MarkEdit();
    for (int i = 0; i < 500 && rig.Find("recalled 3") < 0; ++i)
        rig.Tick();
    rig.Settle();
    EXPECT_EQ(rig.Host.Count("program changed 3"), 1);
    EXPECT_EQ(rig.Host.Count("dropped " + std::to_string(ticket)), 1);
    EXPECT_EQ(rig.Host.Count("acknowledged " + std::to_string(ticket)), 0);
    for (const Wire& w : rig.SentFrames)
        EXPECT_NE(w.Type, TypeParameter) << "the edit went out";
    EXPECT_EQ(rig.Dev.Program(3).Output(0).Gain(), GainFor(3, 2));
    EXPECT_EQ(rig.Device.Output(0).Gain(), GainFor(3, 2)) << "the image is the new program";
}

INSTANTIATE_TEST_SUITE_P(Ways, EditLoss, testing::ValuesIn(LossCases),
                         [](const auto& info) { return std::string(info.param.What); });

} // namespace
