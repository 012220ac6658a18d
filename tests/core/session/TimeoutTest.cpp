#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "SessionRig.h"

namespace {

// A silent device: the first after-connect request is never answered.
class SilentDevice : public testing::Test {
protected:
    void Open(LinkKind kind) {
        ASSERT_TRUE(Rig.Open(kind));
        Rig.Silence(true);
    }
    int WritesOfHead() const {
        int n = 0;
        for (const Wire& w : Rig.SentFrames)
            n += w == Wire{TypeNameRequest, 0, 7};
        return n;
    }
    SessionRig Rig;
};

TEST_F(SilentDevice, SerialSendsTheHeadTwiceThenGivesUpAbove80Ticks) {
    Open(LinkKind::Serial);
    Rig.Ticks(2 + Session::GiveUpTicks); // two sends and 80 ticks of waiting
    EXPECT_TRUE(Rig.S.IsOpen());
    EXPECT_EQ(WritesOfHead(), 2); // at once, and again at 40
    Rig.Tick();

    EXPECT_FALSE(Rig.S.IsOpen());
    EXPECT_EQ(Rig.Host.Count("message Unable to Open COM-Port"), 1);
    EXPECT_EQ(Rig.Host.Events.back(), "message Unable to Open COM-Port");
    EXPECT_EQ(Rig.Host.Count("lamp red"), 1);
    EXPECT_EQ(Rig.Host.Count("link closed"), 1);
    EXPECT_EQ(Rig.S.Command().Queue().Count(), 0);
    Rig.Ticks(50);
    EXPECT_EQ(WritesOfHead(), 2);
    EXPECT_EQ(Rig.WritesSoFar(), 2);
}

TEST_F(SilentDevice, SerialResendDropsTheDoneMarks) {
    Open(LinkKind::Serial);
    Rig.Silence(false);
    while (Rig.S.Command().Queue().Head().Kind != TypeRecall || !Rig.S.Command().Queue().Head().UploadDone)
        Rig.Tick();
    Rig.Silence(true);
    Rig.Ticks(2 * Session::SerialResendTicks);

    EXPECT_EQ(std::count(Rig.SentFrames.begin(), Rig.SentFrames.end(), Wire{TypeRecall, 5, 0}), 2);
    EXPECT_EQ(Rig.Host.Count("notice up"), 1);
}

// Ticks until the network link asks to reconnect; false if it closes first.
bool TickToReconnect(SessionRig& rig) {
    const int before = rig.Log.ReconnectRequests;
    for (int i = 0; i < 1000 && rig.S.IsOpen(); ++i) {
        rig.Tick();
        if (rig.Log.ReconnectRequests > before)
            return true;
    }
    return false;
}

TEST_F(SilentDevice, NetworkReconnectsThreeTimesAndClosesAtTheFourthTimeOut) {
    Open(LinkKind::Network);
    for (int r = 1; r <= 3; ++r) {
        ASSERT_TRUE(TickToReconnect(Rig)) << r;
        // While the link is away nothing is sent and no time-out counts.
        const int writes = Rig.WritesSoFar();
        Rig.Ticks(200);
        EXPECT_EQ(Rig.WritesSoFar(), writes);
        EXPECT_TRUE(Rig.S.IsOpen());

        Rig.S.ReconnectFinished(true);
        Rig.Tick();
        EXPECT_EQ(WritesOfHead(), r + 1); // the head goes out again
    }
    EXPECT_FALSE(TickToReconnect(Rig));
    EXPECT_FALSE(Rig.S.IsOpen());
    EXPECT_EQ(Rig.Log.ReconnectRequests, 3);
    EXPECT_EQ(Rig.State.NetReconnects, 4);
    EXPECT_EQ(Rig.Host.Count("reconnects 4"), 1) << "the count is shown at every time-out";
    EXPECT_EQ(Rig.Host.Count("message Unable to Open NetWork"), 1);
    EXPECT_EQ(Rig.Host.Count("lamp red"), 1);
    EXPECT_FALSE(Rig.State.LinkIsNetwork);
}

TEST_F(SilentDevice, NetworkAnswerBetweenTimeOutsStartsTheCountAgain) {
    Open(LinkKind::Network);
    for (int r = 0; r < 2; ++r) {
        ASSERT_TRUE(TickToReconnect(Rig));
        Rig.S.ReconnectFinished(true);
    }
    Rig.Silence(false);
    Rig.Tick(); // the head is answered
    Rig.Silence(true);
    EXPECT_EQ(Rig.State.NetTimeouts, 0);

    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(TickToReconnect(Rig)) << r;
        Rig.S.ReconnectFinished(true);
    }
    EXPECT_FALSE(TickToReconnect(Rig));
    EXPECT_EQ(Rig.Log.ReconnectRequests, 5);
    EXPECT_EQ(Rig.Host.Count("message Unable to Open NetWork"), 1);
}

TEST_F(SilentDevice, NetworkFailedReconnectClosesTheLink) {
    Open(LinkKind::Network);
    ASSERT_TRUE(TickToReconnect(Rig));
    Rig.S.ReconnectFinished(false);

    EXPECT_FALSE(Rig.S.IsOpen());
    EXPECT_EQ(Rig.Host.Count("message Unable to Open NetWork"), 1);
    EXPECT_EQ(Rig.S.Command().Queue().Count(), 0);
    // A late report of a reconnection that no longer matters changes nothing.
    Rig.S.ReconnectFinished(true);
    Rig.Ticks(3);
    EXPECT_EQ(Rig.Host.Count("message Unable to Open NetWork"), 1);
    EXPECT_EQ(WritesOfHead(), 1);
}

TEST_F(SilentDevice, UsbRewritesAt100TicksAndClosesAbove200) {
    Open(LinkKind::Usb);
    Rig.Ticks(Session::UsbGiveUpTicks);
    EXPECT_TRUE(Rig.S.IsOpen());
    EXPECT_EQ(WritesOfHead(), 2);
    Rig.Tick();

    EXPECT_FALSE(Rig.S.IsOpen());
    EXPECT_EQ(Rig.Host.Count("message Unable to Open USB"), 1);
    EXPECT_EQ(Rig.Host.Count("link caption UnLink"), 1);
    EXPECT_EQ(Rig.S.Command().Queue().Count(), 13); // a USB close keeps the queue
    EXPECT_FALSE(Rig.State.LinkIsUsb);
}

// A USB reply that arrives in part holds the tick, so the head is neither
// removed nor written again under it; but only for a bounded time.
TEST_F(SilentDevice, UsbPartReplyHoldsTheTickUntilItsRestArrives) {
    Open(LinkKind::Usb);
    Rig.Tick();
    const FrameBytes reply = Ack();
    Rig.S.ReceiveBytes(std::span(reply).first(10));
    ASSERT_TRUE(Rig.State.UsbBusy);

    Rig.Ticks(Session::UsbBusyLimit);
    EXPECT_EQ(Rig.WritesSoFar(), 1);
    EXPECT_EQ(Rig.S.Command().Queue().Head().Ticks, 1);

    Rig.S.ReceiveBytes(std::span(reply).subspan(10));
    EXPECT_FALSE(Rig.State.UsbBusy);
    Rig.Tick();
    EXPECT_EQ(Rig.SentFrames.back(), (Wire{TypeNameRequest, 0, 0}));
}

TEST_F(SilentDevice, UsbPartReplyWithoutRestHoldsTheTickOnlyForTheBound) {
    Open(LinkKind::Usb);
    Rig.Tick();
    const FrameBytes reply = Ack();
    Rig.S.ReceiveBytes(std::span(reply).first(10));

    Rig.Ticks(Session::UsbBusyLimit);
    EXPECT_TRUE(Rig.State.UsbBusy);
    EXPECT_EQ(Rig.S.Command().Queue().Head().Ticks, 1);
    Rig.Tick();
    EXPECT_FALSE(Rig.State.UsbBusy);
    EXPECT_EQ(Rig.S.Command().Queue().Head().Ticks, 2);

    // The time-outs act again: the link gives up in the end.
    Rig.Ticks(Session::UsbGiveUpTicks);
    EXPECT_FALSE(Rig.S.IsOpen());
    EXPECT_EQ(Rig.Host.Count("message Unable to Open USB"), 1);
}

// A frame written again on USB goes out whole, but its done marks act only
// the first time: one result notice, however often it is rewritten.
TEST(UsbRewrite, DoesNotRepeatTheDoneMarks) {
    struct Case {
        const char* Name;
        std::function<void(SessionRig&)> Rewrite;
    } const cases[] = {
        {"no answer within 100 ticks", [](SessionRig& rig) { rig.Ticks(Session::UsbRewriteTicks); }},
        {"a reply that answers nothing rewinds it",
         [](SessionRig& rig) {
             rig.Reply(MakeFrame(TypeRecall, 9, 0, {}, LongFrameLength));
             rig.Ticks(Session::UsbBusyLimit + 2);
         }},
    };
    const Wire lastRecall{TypeRecall, 5, 0}; // carries the upload mark of the connect
    for (const Case& c : cases) {
        SessionRig rig;
        ASSERT_TRUE(rig.Open(LinkKind::Usb));
        rig.Dev.SetSilentAfter(12); // the seven name requests and five recalls
        const auto lastRecallSent = [&rig, lastRecall] {
            return !rig.SentFrames.empty() && rig.SentFrames.back() == lastRecall;
        };
        for (int i = 0; i < 100 && !lastRecallSent(); ++i)
            rig.Tick();
        ASSERT_TRUE(lastRecallSent()) << c.Name;
        ASSERT_EQ(rig.Host.Count("notice up"), 1) << c.Name;

        c.Rewrite(rig);
        EXPECT_TRUE(rig.S.IsOpen()) << c.Name;
        EXPECT_EQ(std::count(rig.SentFrames.begin(), rig.SentFrames.end(), lastRecall), 2) << c.Name;
        EXPECT_EQ(rig.Host.Count("notice up"), 1) << c.Name;
    }
}

} // namespace
