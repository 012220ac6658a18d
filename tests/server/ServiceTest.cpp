// The service against two simulated devices on 127.0.0.1: each endpoint's
// answer and what reaches the devices, its errors, and the events.

#include <gtest/gtest.h>

#include <QImage>
#include <QTcpServer>

#include "FrameBuilders.h"
#include "ServerRig.h"

namespace {

constexpr int Hall = 0, Stage = 1;

std::string Text(const QJsonValue& v) {
    return v.toString().toStdString();
}

CAudio_Data ProgramOf(ServerRig& rig, int sim, int program) {
    CAudio_Data image;
    rig.OnSim(sim, [&](CSimDevice& d) { image = d.Program(program); });
    return image;
}

std::vector<FrameBytes> Received(ServerRig& rig, int sim) {
    std::vector<FrameBytes> frames;
    rig.OnSim(sim, [&](CSimDevice& d) { frames = d.ReceivedFrames(); });
    return frames;
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Rig.WaitAllOnline()); }
    ServerRig Rig;
};

TEST_F(ServiceTest, ListsDevicesAndGivesTheirImagesAndLevels) {
    const HttpResult list = Rig.Http->Get("/api/devices");
    ASSERT_EQ(list.Status, 200) << list.Body.toStdString();
    EXPECT_EQ(list.Header("Content-Type"), "application/json");
    const QJsonArray devices = list.Json()["devices"].toArray();
    ASSERT_EQ(devices.size(), 2);
    const QJsonObject hall = devices[0].toObject();
    EXPECT_EQ(Text(hall["name"]), "hall");
    EXPECT_TRUE(Text(hall["link"]).starts_with("tcp:127.0.0.1:"));
    EXPECT_TRUE(hall["online"].toBool());
    EXPECT_EQ(hall["program"].toInt(), 1);
    EXPECT_EQ(Text(hall["device"]), "QB760Sim");
    EXPECT_EQ(Text(hall["programs"].toArray()[1]), "Music");
    EXPECT_EQ(Text(hall["channels"]["Out1"]["name"]), "Main L");
    EXPECT_EQ(list.Json()["ranges"]["gain"]["min"].toDouble(), -40.0);

    const HttpResult image = Rig.Http->Get("/api/devices/hall");
    ASSERT_EQ(image.Status, 200);
    const CAudio_Data expected = ProgramOf(Rig, Hall, 0);
    EXPECT_EQ(image.Json()["Outputs"][2]["Gain"].toInt(), expected.Output(2).Gain());
    EXPECT_EQ(image.Json()["Outputs"][2]["Eq"].toArray().size(), 8);
    EXPECT_EQ(image.Json()["ImageTag"].toInt(), 1);

    const HttpResult levels = Rig.Http->Get("/api/devices/stage/levels");
    ASSERT_EQ(levels.Status, 200);
    EXPECT_EQ(levels.Json()["levels"].toArray().size(), 6);
    EXPECT_EQ(levels.Json()["program"].toInt(), 1);
}

TEST_F(ServiceTest, SetAnswersWithTheBoxTextsAndItsFrameReachesTheDevice) {
    CAudio_Data wanted = ProgramOf(Rig, Hall, 0);
    const HttpResult r = Rig.Http->Post(
        "/api/devices/hall/set", R"({"Out1": {"gain": "-3.0", "mute": "on"}, "CHA": {"eq2-freq": "400"}})");
    ASSERT_EQ(r.Status, 200) << r.Body.toStdString();
    const QJsonArray changed = r.Json()["changed"].toArray();
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(Text(changed[0]["channel"]), "Out1");
    EXPECT_EQ(Text(changed[0]["param"]), "gain");
    EXPECT_EQ(Text(changed[0]["old"]), "0.0");
    EXPECT_EQ(Text(changed[0]["new"]), "-3.0");
    EXPECT_EQ(Text(changed[1]["new"]), "on");
    EXPECT_EQ(Text(changed[2]["channel"]), "CHA");
    EXPECT_EQ(Text(changed[2]["old"]), "250");

    // The device gets the output's basic frame with both changes, byte for byte.
    wanted.Output(0).SetGain(370);
    wanted.Output(0).SetOn(0);
    const FrameBytes frame = BuildOutputBasicFrame(wanted, 0);
    ASSERT_TRUE(Rig.WaitSim(Hall, [](CSimDevice& d) { return d.Program(0).Output(0).Gain() == 370; }));
    ASSERT_TRUE(Rig.WaitSettled("hall"));
    const std::vector<FrameBytes> frames = Received(Rig, Hall);
    EXPECT_NE(std::find(frames.begin(), frames.end(), frame), frames.end());
    const CAudio_Data now = ProgramOf(Rig, Hall, 0);
    EXPECT_EQ(now.Output(0).On(), 0);
    EXPECT_EQ(now.Input(0).Eq().Filter(1).Freq(), 400);
}

TEST_F(ServiceTest, EachEndpointsErrors) {
    struct Case {
        const char* Method;
        const char* Path;
        const char* Body;
        int Status;
        const char* Error;
    } cases[] = {
        {"POST", "/api/devices/hall/set", "{\"Out1\": {\"gain\": ", 400, "the body is no JSON"},
        {"POST", "/api/devices/hall/set", R"({"Out9": {"gain": "1"}})", 400, "no channel \"Out9\""},
        {"POST", "/api/devices/hall/set", R"({"Out1": {"loudness": "1"}})", 400,
         "unknown parameter loudness"},
        {"POST", "/api/devices/hall/set", R"({"CHA": {"limit-attack": "5"}})", 400,
         "limit-attack is for outputs only"},
        {"POST", "/api/devices/hall/set", R"({"Out1": {"gain": "99"}})", 400, "gain: Out of Range: 99"},
        {"POST", "/api/devices/hall/set", R"({"Out1": {"polarity": "up"}})", 400,
         "polarity wants +|-, not up"},
        {"POST", "/api/devices/hall/set", R"({"Out1": {"lp-freq": "30"}})", 400,
         "lp-freq: below the high-pass"},
        {"POST", "/api/devices/hall/volume", R"({"step_db": "x"})", 400, "step_db wants a number of dB"},
        {"POST", "/api/devices/hall/recall", R"({"program": 0})", 400, "program wants a number from 1 to 6"},
        {"POST", "/api/devices/hall/store", R"({"program": 9})", 400, "program wants a number from 1 to 6"},
        {"POST", "/api/all/recall", R"({"program": "one"})", 400, "program wants a number"},
        {"POST", "/api/all/volume", R"({})", 400, "volume wants one of"},
        {"GET", "/api/devices/hall/graph.png?channel=Out7", "", 400, "no channel Out7"},
        {"GET", "/api/devices/hall/graph.png?size=100x100", "", 400, "size takes WIDTHxHEIGHT"},
        {"GET", "/api/devices/attic", "", 404, "no device attic"},
        {"POST", "/api/devices/attic/set", R"({"Out1": {"gain": "1"}})", 404, "no device attic"},
        {"GET", "/api/devices/hall/mixer", "", 404, "no such path: /api/devices/hall/mixer"},
        {"GET", "/etc/passwd", "", 404, "no such path"},
        {"GET", "/api/devices/hall/set", "", 405, "takes POST"},
        {"POST", "/api/devices/hall", "{}", 405, "takes GET"},
    };
    for (const Case& c : cases) {
        const HttpResult r = Rig.Http->Run(c.Method, c.Path, c.Body, {});
        EXPECT_EQ(r.Status, c.Status) << c.Method << " " << c.Path << " " << c.Body;
        EXPECT_NE(r.Error().find(c.Error), std::string::npos) << c.Path << " " << c.Body << ": " << r.Error();
    }
    EXPECT_EQ(Rig.Http->Get("/api/devices/hall/set").Header("Allow"), "POST");
}

TEST_F(ServiceTest, ABadValueAppliesNothingOfTheRequest) {
    const QByteArray before = Rig.Http->Get("/api/devices/hall").Body;
    const std::size_t framesBefore = Received(Rig, Hall).size();
    const HttpResult r = Rig.Http->Post(
        "/api/devices/hall/set", R"({"Out1": {"gain": "-6", "name": "Sub"}, "Out2": {"delay": "5000"}})");
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(r.Error(), "delay: Out of Range: 5000");
    EXPECT_EQ(Rig.Http->Get("/api/devices/hall").Body, before);
    ASSERT_TRUE(Rig.WaitSettled("hall"));
    for (std::size_t i = framesBefore; i < Received(Rig, Hall).size(); ++i)
        EXPECT_EQ(Received(Rig, Hall)[i][3], TypeStatus) << "only polls went out";
}

TEST_F(ServiceTest, MasterVolumeMovesTheOutputsTogetherAndMuteGivesTheirOwnStateBack) {
    ASSERT_EQ(Rig.Http->Post("/api/devices/hall/set", R"({"Out2": {"gain": "-6", "mute": "on"}})").Status,
              200);
    HttpResult r = Rig.Http->Post("/api/devices/hall/volume", R"({"step_db": -1.5})");
    ASSERT_EQ(r.Status, 200) << r.Body.toStdString();
    EXPECT_EQ(Text(r.Json()["master_db"]), "-1.5");
    EXPECT_TRUE(r.Json()["stopped"].isNull());
    r = Rig.Http->Post("/api/devices/hall/volume", R"({"db": 11.0})");
    EXPECT_EQ(Text(r.Json()["master_db"]), "11.0");
    r = Rig.Http->Post("/api/devices/hall/volume", R"({"step_db": 3})");
    EXPECT_EQ(Text(r.Json()["stopped"]), "top");
    EXPECT_EQ(Text(r.Json()["moved_db"]), "1.0");
    EXPECT_EQ(Text(r.Json()["master_db"]), "12.0");
    ASSERT_TRUE(Rig.WaitSettled("hall"));
    const CAudio_Data device = ProgramOf(Rig, Hall, 0);
    EXPECT_EQ(device.Output(0).Gain(), 520);
    EXPECT_EQ(device.Output(1).Gain(), 460) << "the difference kept";

    ASSERT_EQ(Rig.Http->Post("/api/devices/hall/volume", R"({"mute": true})").Status, 200);
    ASSERT_TRUE(Rig.WaitSettled("hall"));
    for (int o = 0; o < 4; ++o)
        EXPECT_EQ(ProgramOf(Rig, Hall, 0).Output(o).On(), 0) << o;
    r = Rig.Http->Post("/api/devices/hall/volume", R"({"mute": false})");
    EXPECT_FALSE(r.Json()["mute"].toBool());
    ASSERT_TRUE(Rig.WaitSettled("hall"));
    const CAudio_Data after = ProgramOf(Rig, Hall, 0);
    EXPECT_EQ(after.Output(0).On(), 1);
    EXPECT_EQ(after.Output(1).On(), 0) << "Out2 was muted by itself";
}

TEST_F(ServiceTest, RecallSwitchesTheDeviceAndStoreVerifiesWhatItHolds) {
    EventClient events(*Rig.Http);
    HttpResult r = Rig.Http->Post("/api/devices/stage/recall", R"({"program": 3})");
    ASSERT_EQ(r.Status, 200) << r.Body.toStdString();
    EXPECT_EQ(r.Json()["program"].toInt(), 3);
    EXPECT_EQ(Text(r.Json()["name"]), "Live");
    EXPECT_GE(events.WaitFor("program", [](const QJsonObject& e) { return e["program"].toInt() == 3; }), 0);
    int current = -1;
    Rig.OnSim(Stage, [&](CSimDevice& d) { current = d.CurrentProgram(); });
    EXPECT_EQ(current, 2);
    EXPECT_EQ(Rig.Device("stage").Image().Output(2).Name(), ProgramOf(Rig, Stage, 2).Output(2).Name());

    ASSERT_EQ(Rig.Http->Post("/api/devices/stage/set", R"({"Out3": {"gain": "-7.5"}})").Status, 200);
    r = Rig.Http->Post("/api/devices/stage/store", R"({"program": 6, "verify": true, "name": "Late"})");
    ASSERT_EQ(r.Status, 200) << r.Body.toStdString();
    EXPECT_TRUE(r.Json()["verified"].toBool());
    EXPECT_EQ(ProgramOf(Rig, Stage, 5).Output(2).Gain(), 325);
    std::string name;
    Rig.OnSim(Stage, [&](CSimDevice& d) { name = d.Name(5); });
    EXPECT_EQ(name, "Late");
    EXPECT_EQ(Text(Rig.Http->Get("/api/devices").Json()["devices"][1]["programs"][5]), "Late");

    // A device that keeps another byte than it was sent.
    Rig.OnSim(Stage, [](CSimDevice& d) { d.SetCorruptStore(true); });
    r = Rig.Http->Post("/api/devices/stage/store", R"({"program": 5, "verify": true})");
    EXPECT_EQ(r.Status, 502);
    EXPECT_EQ(r.Error(), "program 5 on the device differs from what was stored (1 field)");
    EXPECT_EQ(r.Json()["differences"].toArray().size(), 1);
    r = Rig.Http->Post("/api/devices/stage/store", R"({"program": 4})");
    EXPECT_EQ(r.Status, 200) << "unverified, the store is done when the device has answered";
}

TEST_F(ServiceTest, GraphIsAPictureOfTheChannel) {
    const HttpResult r = Rig.Http->Get("/api/devices/hall/graph.png?channel=Out1&size=800x400");
    ASSERT_EQ(r.Status, 200) << r.Body.toStdString();
    EXPECT_EQ(r.Header("Content-Type"), "image/png");
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(r.Body, "PNG"));
    EXPECT_EQ(picture.size(), QSize(800, 400));
    const HttpResult overview = Rig.Http->Get("/api/devices/hall/graph.png");
    ASSERT_EQ(overview.Status, 200);
    EXPECT_NE(overview.Body, r.Body);
}

TEST_F(ServiceTest, TwoClientsEditingOneDeviceGetEveryEditToIt) {
    HttpClient other(Rig.Server->Port());
    // Interleaved, each on its own connection; some on the same parameters.
    for (int i = 0; i < 20; ++i) {
        const QByteArray a = QByteArray(R"({"Out1": {"gain": ")") + QByteArray::number(-i) + R"("}})";
        const QByteArray b = QByteArray(R"({"Out2": {"delay": ")") + QByteArray::number(i) +
                             R"("}, "Out1": {"polarity": ")" + (i % 2 ? "-" : "+") + R"("}})";
        ASSERT_EQ(Rig.Http->Post("/api/devices/hall/set", a).Status, 200);
        ASSERT_EQ(other.Post("/api/devices/hall/set", b).Status, 200);
    }
    ASSERT_TRUE(Rig.WaitSettled("hall"));
    const CAudio_Data device = ProgramOf(Rig, Hall, 0);
    EXPECT_EQ(device.Output(0).Gain(), 210);
    EXPECT_EQ(device.Output(0).Polarity(), 1);
    EXPECT_EQ(device.Output(1).Delay(), ParseDelay(ModeDelayMs, "19", 0).Code);
    // What the service shows is what the device holds.
    CAudio_Data shown = Rig.Device("hall").Image();
    EXPECT_EQ(shown.ProgramName(), "Speech");
    EXPECT_EQ(Settled(device), Settled(shown));
}

TEST_F(ServiceTest, ALinkDroppedAndRestoredIsSeenByAnEventClient) {
    EventClient events(*Rig.Http);
    ASSERT_GE(events.WaitFor("online", [](const QJsonObject& e) { return Text(e["device"]) == "stage"; }), 0);
    const int levels =
        events.WaitFor("levels", [](const QJsonObject& e) { return Text(e["device"]) == "stage"; });
    ASSERT_GE(levels, 0);

    Rig.Sims[Stage]->OnSimThread([](CSimServer& s) { s.ResetTcpClients(); });
    const int offline =
        events.WaitFor("offline", [](const QJsonObject& e) { return Text(e["device"]) == "stage"; });
    ASSERT_GE(offline, 0);
    EXPECT_FALSE(events.Got[static_cast<std::size_t>(offline)].Data["online"].toBool());
    const int online = events.WaitFor(
        "online", [](const QJsonObject& e) { return Text(e["device"]) == "stage"; },
        static_cast<std::size_t>(offline));
    ASSERT_GT(online, offline) << "connected again by itself";
    EXPECT_GT(events.WaitFor(
                  "levels", [](const QJsonObject& e) { return Text(e["device"]) == "stage"; },
                  static_cast<std::size_t>(online)),
              online);
    EXPECT_EQ(Rig.Http->Post("/api/devices/stage/set", R"({"Out1": {"gain": "-2"}})").Status, 200);
    int current = -1;
    Rig.OnSim(Stage, [&](CSimDevice& d) { current = d.CurrentProgram(); });
    EXPECT_EQ(current, 0);
}

TEST_F(ServiceTest, ChangesAndProgramChangesAtTheDeviceReachTheEventClients) {
    EventClient events(*Rig.Http);
    ASSERT_EQ(Rig.Http->Post("/api/devices/hall/set", R"({"Out3": {"polarity": "-"}})").Status, 200);
    EXPECT_GE(events.WaitFor("change",
                             [](const QJsonObject& e) {
                                 return Text(e["device"]) == "hall" && Text(e["channel"]) == "Out3" &&
                                        Text(e["param"]) == "polarity" && Text(e["value"]) == "-";
                             }),
              0);
    Rig.OnSim(Stage, [](CSimDevice& d) { d.ChangeProgramAtNextStatus(4); });
    EXPECT_GE(events.WaitFor("program",
                             [](const QJsonObject& e) {
                                 return Text(e["device"]) == "stage" && e["program"].toInt() == 5 &&
                                        Text(e["name"]) == "Flat";
                             }),
              0);
    EXPECT_TRUE(Rig.Device("stage").Online());
    EXPECT_EQ(Rig.Device("stage").Image().Output(0).Name(), ProgramOf(Rig, Stage, 4).Output(0).Name());
}

// A device that falls silent holds up nothing of the other's, and its own
// waiting request ends once it is given up; it comes back by itself.
TEST_F(ServiceTest, ADeviceFallingSilentHoldsUpNoOther) {
    Rig.OnSim(Stage, [](CSimDevice& d) { d.SetSilentAfter(0); });
    HttpClient other(Rig.Server->Port());
    QNetworkReply* recall = other.Net.post(QNetworkRequest(other.Url("/api/devices/stage/recall")),
                                           QByteArray(R"({"program": 2})"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Rig.Http->Post("/api/devices/hall/set", R"({"Out1": {"gain": "-1"}})").Status, 200);
    EXPECT_FALSE(recall->isFinished()) << "the silent device has not answered";
    ASSERT_TRUE(RunUntil([&] { return recall->isFinished(); }, HangLimitMs));
    EXPECT_EQ(recall->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
    EXPECT_NE(recall->readAll().indexOf("stage is offline"), -1);
    recall->deleteLater();
    Rig.OnSim(Stage, [](CSimDevice& d) { d.SetSilentAfter(-1); });
    EXPECT_TRUE(Rig.WaitOnline("stage"));
}

TEST(ServiceOffline, AnOfflineDeviceAnswers503AndTheOthersGoOn) {
    QTcpServer closed; // a port nobody answers on
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ServerRig rig({1, {}, {{"attic", "tcp:127.0.0.1:" + std::to_string(port)}}});
    ASSERT_TRUE(rig.WaitOnline("hall"));
    ASSERT_TRUE(RunUntil([&] { return !rig.Device("attic").Summary().Message.empty(); }, HangLimitMs));
    for (const char* path :
         {"/api/devices/attic", "/api/devices/attic/levels", "/api/devices/attic/graph.png"}) {
        const HttpResult r = rig.Http->Get(path);
        EXPECT_EQ(r.Status, 503) << path;
        EXPECT_EQ(r.Error(), "attic is offline: Unable to Open NetWork") << path;
    }
    EXPECT_EQ(rig.Http->Post("/api/devices/attic/set", R"({"Out1": {"gain": "1"}})").Status, 503);
    const HttpResult all = rig.Http->Post("/api/all/recall", R"({"program": 2})");
    ASSERT_EQ(all.Status, 200) << all.Body.toStdString();
    const QJsonArray results = all.Json()["results"].toArray();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0]["status"].toInt(), 200);
    EXPECT_EQ(results[0]["reply"]["program"].toInt(), 2);
    EXPECT_EQ(results[1]["status"].toInt(), 503);
    const HttpResult volume = rig.Http->Post("/api/all/volume", R"({"step_db": -2})");
    EXPECT_EQ(Text(volume.Json()["results"][0]["reply"]["master_db"]), "-2.0");
    EXPECT_FALSE(rig.Http->Get("/api/devices").Json()["devices"][1]["online"].toBool());
    EXPECT_TRUE(RunUntil([&] { return rig.Device("attic").PauseMs() > 50; }, HangLimitMs))
        << "the pauses between tries grow";
}

} // namespace
