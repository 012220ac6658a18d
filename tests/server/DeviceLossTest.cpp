// A device lost while requests are on their way to it: closed, reset or
// silent. No request is answered 200 for what the device did not get, every
// waiting one is answered 503 as the device is published offline (at once
// when the device closes the connection), and nothing answered 503 is
// carried out later. What is answered 200 is on the device already.

#include <gtest/gtest.h>

#include "FrameBuilders.h"
#include "ServerRig.h"

namespace {

constexpr int Stage = 1;

std::string Text(const QJsonValue& v) {
    return v.toString().toStdString();
}

// A request sent without waiting for its answer.
class Pending {
public:
    Pending(HttpClient& http, const QString& path, const QByteArray& body) {
        QNetworkRequest request(http.Url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        Reply = http.Net.post(request, body);
    }
    ~Pending() { Reply->deleteLater(); }
    bool Finished() const { return Reply->isFinished(); }
    int Status() const { return Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
    std::string Error() {
        if (Body.isEmpty())
            Body = Reply->readAll();
        return QJsonDocument::fromJson(Body).object()["error"].toString().toStdString();
    }

private:
    QNetworkReply* Reply = nullptr;
    QByteArray Body;
};

enum class Loss { Close, Reset, Silence };
enum class First { Set, Recall };

struct LossCase {
    const char* What;
    Loss How;
    First Request;
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.What;
}

bool Received(ServerRig& rig, const FrameBytes& frame) {
    bool got = false;
    rig.OnSim(Stage, [&](CSimDevice& d) {
        got = std::find(d.ReceivedFrames().begin(), d.ReceivedFrames().end(), frame) !=
              d.ReceivedFrames().end();
    });
    return got;
}

class DeviceLoss : public ::testing::TestWithParam<LossCase> {};

// The device hangs with the first request's frame in hand (a hung device
// carries out nothing); a second request waits behind the first. Then the
// device goes. Both are answered 503 together, naming what did not arrive;
// once the device answers again, it is read afresh and holds neither.
TEST_P(DeviceLoss, RequestsOnTheirWayAre503AndNeverCarriedOutLater) {
    const LossCase& c = GetParam();
    ServerRig rig;
    ASSERT_TRUE(rig.WaitAllOnline());
    EventClient events(*rig.Http);
    const bool set = c.Request == First::Set;
    CAudio_Data before;
    rig.OnSim(Stage, [&](CSimDevice& d) {
        before = d.Program(0);
        d.SetSilentFrom(set ? TypeParameter : TypeRecall);
    });
    CAudio_Data wanted = before;
    wanted.Output(0).SetGain(325); // -7.5 dB
    const FrameBytes firstFrame =
        set ? BuildOutputBasicFrame(wanted, 0) : BuildChannelRequest(3, 0, TypeRecall);
    Pending first(*rig.Http, "/api/devices/stage/" + QString(set ? "set" : "recall"),
                  set ? R"({"Out1": {"gain": "-7.5"}})" : R"({"program": 4})");
    Pending second(*rig.Http, "/api/devices/stage/" + QString(set ? "recall" : "set"),
                   set ? R"({"program": 5})" : R"({"Out2": {"mute": "on"}})");
    ASSERT_TRUE(RunUntil([&] { return Received(rig, firstFrame) || first.Finished(); }, HangLimitMs));
    EXPECT_FALSE(first.Finished() || second.Finished()) << "not before the device has answered";

    SessionDriver& driver = *rig.Device("stage").Driver();
    const long long lostAt = driver.Ticks();
    if (c.How == Loss::Close)
        rig.Sims[Stage]->OnSimThread([](CSimServer& s) { s.CloseTcpClients(); });
    if (c.How == Loss::Reset)
        rig.Sims[Stage]->OnSimThread([](CSimServer& s) { s.ResetTcpClients(); });
    ASSERT_TRUE(RunUntil([&] { return first.Finished() && second.Finished(); }, HangLimitMs));
    const long long answeredAfter = driver.Ticks() - lostAt;
    if (c.How == Loss::Silence) {
        // At the first time-out, not after the reconnections that follow it.
        EXPECT_LT(answeredAfter, 2 * Session::GiveUpTicks);
    } else {
        // Not by a time-out: within 1 s at the link's own 100 ms tick.
        EXPECT_LT(answeredAfter, 10);
    }
    EXPECT_EQ(first.Status(), 503);
    EXPECT_EQ(second.Status(), 503);
    const std::string offline = "stage is offline: Unable to Open NetWork; ";
    EXPECT_EQ(first.Error(), offline + (set ? "the device did not acknowledge Out1 gain -7.5"
                                            : "the recall of program 4 did not finish"));
    EXPECT_EQ(second.Error(), offline + "nothing of it was sent");
    const int offlineEvent =
        events.WaitFor("offline", [](const QJsonObject& e) { return Text(e["device"]) == "stage"; });
    ASSERT_GE(offlineEvent, 0);
    EXPECT_EQ(Text(events.Got[static_cast<std::size_t>(offlineEvent)].Data["message"]),
              "Unable to Open NetWork");
    EXPECT_EQ(rig.Device("stage").Image().Output(0).Gain(), before.Output(0).Gain()) << "taken back";

    rig.OnSim(Stage, [](CSimDevice& d) { d.SetSilentAfter(-1); });
    ASSERT_TRUE(rig.WaitOnline("stage"));
    ASSERT_TRUE(rig.WaitSettled("stage"));
    rig.OnSim(Stage, [&](CSimDevice& d) {
        EXPECT_EQ(d.CurrentProgram(), 0) << "no program switched";
        EXPECT_EQ(d.Program(0).Output(0).Gain(), before.Output(0).Gain());
        EXPECT_EQ(d.Program(0).Output(1).On(), before.Output(1).On());
    });
    EXPECT_EQ(Settled(rig.Device("stage").Image()), Settled(before)) << "the service shows the device";
    for (const EventClient::Event& e : events.Got)
        EXPECT_FALSE(e.Name == "change" && Text(e.Data["device"]) == "stage") << "a change nobody made";
}

INSTANTIATE_TEST_SUITE_P(Ways, DeviceLoss,
                         ::testing::Values(LossCase{"CloseWithASetOnItsWay", Loss::Close, First::Set},
                                           LossCase{"CloseWithARecallOnItsWay", Loss::Close, First::Recall},
                                           LossCase{"ResetWithASetOnItsWay", Loss::Reset, First::Set},
                                           LossCase{"ResetWithARecallOnItsWay", Loss::Reset, First::Recall},
                                           LossCase{"SilenceWithASetOnItsWay", Loss::Silence, First::Set},
                                           LossCase{"SilenceWithARecallOnItsWay", Loss::Silence,
                                                    First::Recall}),
                         [](const auto& info) { return std::string(info.param.What); });

class Changes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Rig.WaitAllOnline()); }
    ServerRig Rig;
};

// A 200 means the device holds the value already; the reply and the change
// event carry one number, larger than any before it.
TEST_F(Changes, ASetIsAnsweredOnceTheDeviceHoldsItWithItsChangeNumber) {
    EventClient events(*Rig.Http);
    long long last = Rig.Http->Get("/api/devices").Json()["devices"][1]["seq"].toInteger();
    for (int i = 1; i <= 5; ++i) {
        const QByteArray db = QByteArray::number(-i) + ".5";
        const HttpResult r =
            Rig.Http->Post("/api/devices/stage/set", R"({"Out3": {"gain": ")" + db + R"("}})");
        ASSERT_EQ(r.Status, 200) << r.Body.toStdString();
        int gain = 0;
        Rig.OnSim(Stage, [&](CSimDevice& d) { gain = d.Program(0).Output(2).Gain(); });
        EXPECT_EQ(gain, 400 - 10 * i - 5) << "on the device when answered";
        const long long seq = r.Json()["seq"].toInteger();
        EXPECT_GT(seq, last);
        last = seq;
        const int e = events.WaitFor("change", [&](const QJsonObject& c) {
            return Text(c["device"]) == "stage" && c["seq"].toInteger() == seq;
        });
        ASSERT_GE(e, 0);
        EXPECT_EQ(Text(events.Got[static_cast<std::size_t>(e)].Data["value"]), db.toStdString());
    }
    EXPECT_EQ(Rig.Http->Get("/api/devices").Json()["devices"][1]["seq"].toInteger(), last);
}

// The device reports another program while a set is on its way (here the
// device has hung with the set's frame in hand): the set was made to the
// program it left, so it is answered 409 and taken back.
TEST_F(Changes, AProgramChangeAtTheDeviceFailsTheSetOnItsWay) {
    const int before = Rig.Device("stage").Image().Output(0).Gain();
    Rig.OnSim(Stage, [](CSimDevice& d) { d.SetSilentFrom(TypeParameter); });
    Pending set(*Rig.Http, "/api/devices/stage/set", R"({"Out1": {"gain": "-7.5"}})");
    ASSERT_TRUE(
        RunUntil([&] { return Rig.Device("stage").Image().Output(0).Gain() != before || set.Finished(); },
                 HangLimitMs));
    Rig.Device("stage").ProgramChangedAtDevice(4);
    ASSERT_TRUE(RunUntil([&] { return set.Finished(); }, HangLimitMs));
    EXPECT_EQ(set.Status(), 409);
    EXPECT_EQ(set.Error(),
              "stage switched to program 5 at the device; the device did not acknowledge Out1 gain -7.5");
    EXPECT_EQ(Rig.Device("stage").Image().Output(0).Gain(), before);
}

// The device changed while the link was away: read again, it is announced
// with one resync event, and the service shows the device's values.
TEST_F(Changes, ADeviceChangedWhileAwayIsAnnouncedWhenReadAgain) {
    EventClient events(*Rig.Http);
    InProcessSim& sim = *Rig.Sims[Stage];
    sim.OnSimThread([&](CSimServer& s) {
        s.ResetTcpClients();
        sim.Device.Program(0).Output(1).SetGain(300);
    });
    const int offline =
        events.WaitFor("offline", [](const QJsonObject& e) { return Text(e["device"]) == "stage"; });
    ASSERT_GE(offline, 0);
    const int resync = events.WaitFor(
        "resync", [](const QJsonObject& e) { return Text(e["device"]) == "stage"; },
        static_cast<std::size_t>(offline));
    ASSERT_GT(resync, offline);
    ASSERT_TRUE(Rig.WaitOnline("stage"));
    const QJsonObject stage = Rig.Http->Get("/api/devices").Json()["devices"][1].toObject();
    EXPECT_EQ(Text(stage["channels"]["Out2"]["gain"]), "-10.0");
    EXPECT_EQ(stage["seq"].toInteger(), events.Got[static_cast<std::size_t>(resync)].Data["seq"].toInteger());
    for (const EventClient::Event& e : events.Got)
        EXPECT_FALSE(e.Name == "resync" && Text(e.Data["device"]) == "hall")
            << "the other device lost nothing";
}

} // namespace
