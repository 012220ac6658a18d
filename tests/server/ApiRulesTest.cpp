// The rules of the API that need no network: bodies, routes, the checks a
// request passes, the master volume.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiBodies.h"
#include "ApiJson.h"
#include "ApiRoutes.h"
#include "ApiSecurity.h"
#include "MasterVolume.h"

namespace {

constexpr int Out1 = 2;

TEST(ApiBodies, SetBodiesBecomeSetWordsInTheirOrder) {
    std::vector<SetRequest> r;
    std::string error;
    ASSERT_TRUE(ParseSetBody(
        R"({"Out1": {"gain": "-3.0", "MUTE": true}, "cha": {"eq2-freq": 250, "name": "Mic"}})", r, error))
        << error;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].Channel, Out1);
    EXPECT_EQ(r[0].Value, "-3.0");
    EXPECT_EQ(r[1].Param, "mute");
    EXPECT_EQ(r[1].Value, "on");
    EXPECT_EQ(r[2].Channel, 0);
    EXPECT_EQ(r[2].Value, "250");
    // A number in the exponent form is read whole, not up to its exponent.
    ASSERT_TRUE(ParseSetBody(R"({"Out1": {"gain": -3e0, "delay": 1.5E1}})", r, error)) << error;
    EXPECT_EQ(r[0].Value, "-3");
    EXPECT_EQ(r[1].Value, "15");
}

TEST(ApiBodies, RefusedBodiesSayWhy) {
    struct Case {
        const char* Kind;
        const char* Body;
        const char* Error;
    } cases[] = {
        {"set", "", "the body is no JSON"},
        {"set", "[1]", "the body is no JSON object"},
        {"set", "{}", "set wants {"},
        {"set", R"({"Out5": {"gain": "0"}})", "no channel \"Out5\" (CHA, CHB, Out1 .. Out4)"},
        {"set", R"({"Out1": {}})", "Out1 holds no parameters"},
        {"set", R"({"Out1": "gain"})", "Out1 holds no parameters"},
        {"set", R"({"Out1": {"gain": null}})", "gain wants its value as text"},
        {"set", R"({"Out1": {"gain": ["1"]}})", "gain wants its value as text"},
        {"volume", "{}", "volume wants one of"},
        {"volume", R"({"step_db": -1, "db": 0})", "volume wants one of"},
        {"volume", R"({"steps": 1})", "unknown member \"steps\""},
        {"volume", R"({"step_db": "-1"})", "step_db wants a number of dB"},
        {"volume", R"({"step_db": 60})", "step_db: Out of Range: 60"},
        {"volume", R"({"db": 12.1})", "db: Out of Range: 12.1"},
        {"volume", R"({"mute": 1})", "mute wants true or false"},
        {"recall", R"({"program": 7})", "program wants a number from 1 to 6, not 7"},
        {"recall", R"({"program": 2.5})", "program wants a number from 1 to 6, not 2.5"},
        {"recall", R"({"program": "2"})", "program wants a number from 1 to 6, not \"2\""},
        {"recall", R"({})", "program wants a number from 1 to 6"},
        {"store", R"({"program": 1, "verify": "yes"})", "verify wants true or false"},
        {"store", R"({"program": 1, "name": "NineChars"})", "name: at most 8 plain characters"},
        {"store", R"({"program": 1, "name": ""})", "name: at most 8 plain characters"},
        {"set", R"({"Out1": {"gain": "1"}, "Out1": {"mute": "on"}})", "the body gives \"Out1\" twice"},
        {"set", R"({"Out1": {"gain": "1"}, "out1": {"mute": "on"}})", "the body gives Out1 twice"},
        {"set", R"({"Out1": {"gain": "1", "GAIN": "2"}})", "the body gives Out1 \"gain\" twice"},
        {"set", R"({"Out1": {"gain": "1"}, "CHA": {"name": "a", "name": "b"}})",
         "the body gives \"name\" twice"},
        {"volume", R"({"mute": true, "mute": false})", "the body gives \"mute\" twice"},
        {"recall", R"({"program": 1, "x": {"a": 1, "a": 2}})", "the body gives \"a\" twice"},
        {"store", R"({"program": 1, "verify": true, "verify": false})", "the body gives \"verify\" twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        bool ok = true;
        const std::string kind = c.Kind;
        if (kind == "set") {
            std::vector<SetRequest> r{{Out1, "gain", "1"}};
            ok = ParseSetBody(c.Body, r, error);
            EXPECT_EQ(r.size(), 1u) << "left alone: " << c.Body;
        } else if (kind == "volume") {
            VolumeRequest r;
            ok = ParseVolumeBody(c.Body, r, error);
        } else if (kind == "recall") {
            ProgramRequest r;
            ok = ParseRecallBody(c.Body, r, error);
        } else {
            ProgramRequest r;
            ok = ParseStoreBody(c.Body, r, error);
        }
        EXPECT_FALSE(ok) << c.Body;
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Body << ": " << error;
    }
}

// What a refusal quotes of the body is at most 80 characters of it.
TEST(ApiBodies, RefusalsQuoteAtMostEightyCharactersOfTheBody) {
    const std::string longText(5000, '7');
    const std::string cut = std::string(80, '7') + "...";
    struct Case {
        const char* Kind;
        std::string Body;
        std::string Error;
    } cases[] = {
        {"set", "{\"" + longText + "\": {}}", "no channel \"" + cut + "\" (CHA, CHB, Out1 .. Out4)"},
        {"set", "{\"Out1\": {\"" + longText + "\": null}}",
         cut + " wants its value as text, e.g. \"-3.0\" or \"on\""},
        {"volume", "{\"" + longText + "\": 1}", "unknown member \"" + cut + "\""},
        {"volume", "{\"step_db\": 7" + std::string(300, '0') + "}",
         "step_db: Out of Range: 7" + std::string(79, '0') + "..."},
        {"recall", "{\"program\": " + longText + "}", "program wants a number from 1 to 6, not " + cut},
        {"recall", "{\"program\": \"" + longText + "\"}",
         "program wants a number from 1 to 6, not \"" + cut + "\""},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string kind = c.Kind;
        std::vector<SetRequest> sets;
        VolumeRequest volume;
        ProgramRequest program;
        if (kind == "set")
            EXPECT_FALSE(ParseSetBody(c.Body, sets, error));
        else if (kind == "volume")
            EXPECT_FALSE(ParseVolumeBody(c.Body, volume, error));
        else
            EXPECT_FALSE(ParseRecallBody(c.Body, program, error));
        EXPECT_EQ(error, c.Error);
    }
}

TEST(ApiBodies, VolumeAndProgramBodies) {
    VolumeRequest v;
    std::string error;
    ASSERT_TRUE(ParseVolumeBody(R"({"step_db": -1.0})", v, error)) << error;
    EXPECT_EQ(v.Type, VolumeRequest::Kind::Step);
    EXPECT_EQ(v.Steps, -10);
    ASSERT_TRUE(ParseVolumeBody(R"({"step_db": 0.3})", v, error)); // on a step, though 0.3/0.1 is 2.999...
    EXPECT_EQ(v.Steps, 3);
    ASSERT_TRUE(ParseVolumeBody(R"({"step_db": 0.25})", v, error)); // between steps: toward zero
    EXPECT_EQ(v.Steps, 2);
    ASSERT_TRUE(ParseVolumeBody(R"({"db": -12.0})", v, error));
    EXPECT_EQ(v.Type, VolumeRequest::Kind::Level);
    EXPECT_EQ(v.LevelCode, 280);
    ASSERT_TRUE(ParseVolumeBody(R"({"mute": false})", v, error));
    EXPECT_EQ(v.Type, VolumeRequest::Kind::Mute);
    EXPECT_FALSE(v.Mute);

    ProgramRequest p;
    ASSERT_TRUE(ParseStoreBody(R"({"program": 6, "verify": true, "name": "Church"})", p, error)) << error;
    EXPECT_EQ(p.Program, 5);
    EXPECT_TRUE(p.Verify);
    EXPECT_EQ(p.Name, "Church");
    ASSERT_TRUE(ParseRecallBody(R"({"program": 1})", p, error));
    EXPECT_EQ(p.Program, 0);
}

TEST(ApiRoutes, PathsAndMethods) {
    struct Case {
        const char* Method;
        const char* Path;
        Endpoint Target;
        const char* Device;
        const char* Allow;
    } cases[] = {
        {"GET", "/", Endpoint::Asset, "", nullptr},
        {"GET", "/app.js", Endpoint::Asset, "", nullptr},
        {"GET", "/api/devices", Endpoint::Devices, "", nullptr},
        {"GET", "/api/devices/hall", Endpoint::Device, "hall", nullptr},
        {"GET", "/api/devices/hall/levels", Endpoint::Levels, "hall", nullptr},
        {"GET", "/api/devices/hall/graph.png", Endpoint::Graph, "hall", nullptr},
        {"POST", "/api/devices/Stage-2/set", Endpoint::Set, "Stage-2", nullptr},
        {"POST", "/api/devices/hall/volume", Endpoint::Volume, "hall", nullptr},
        {"POST", "/api/devices/hall/recall", Endpoint::Recall, "hall", nullptr},
        {"POST", "/api/devices/hall/store", Endpoint::Store, "hall", nullptr},
        {"POST", "/api/all/recall", Endpoint::AllRecall, "", nullptr},
        {"POST", "/api/all/volume", Endpoint::AllVolume, "", nullptr},
        {"GET", "/api/events", Endpoint::Events, "", nullptr},
        {"POST", "/login", Endpoint::Login, "", nullptr},
        {"GET", "/api/devices/hall/set", Endpoint::NotFound, "hall", "POST"},
        {"HEAD", "/api/devices/hall/graph.png", Endpoint::Graph, "hall", nullptr},
        {"HEAD", "/api/devices/hall/set", Endpoint::NotFound, "hall", "POST"},
        {"POST", "/api/devices", Endpoint::NotFound, "", "GET, HEAD"},
        {"DELETE", "/api/devices/hall", Endpoint::NotFound, "hall", "GET, HEAD"},
        {"get", "/api/devices", Endpoint::NotFound, "", "GET, HEAD"},
        {"GET", "/api/devices/hall%2Flevels", Endpoint::NotFound, "", nullptr},
        {"GET", "/api/devices/", Endpoint::NotFound, "", nullptr},
        {"GET", "/api/devices/all", Endpoint::NotFound, "", nullptr},
        {"GET", "/api/devices/a/b/levels", Endpoint::NotFound, "", nullptr},
        {"GET", "/api/devices/../etc/passwd", Endpoint::NotFound, "", nullptr},
        {"GET", "/index.html", Endpoint::NotFound, "", nullptr},
        {"GET", "/api/devices/hall/levels/", Endpoint::NotFound, "", nullptr},
    };
    for (const Case& c : cases) {
        const Route r = MatchRoute(c.Method, c.Path);
        EXPECT_EQ(r.Target, c.Target) << c.Method << " " << c.Path;
        EXPECT_EQ(r.Device, c.Device) << c.Path;
        EXPECT_EQ(r.Allow == nullptr, c.Allow == nullptr) << c.Path;
        if (r.Allow && c.Allow) {
            EXPECT_STREQ(r.Allow, c.Allow) << c.Path;
        }
    }
    EXPECT_TRUE(ValidDeviceName("hall_2-B"));
    for (const char* bad : {"", "all", "a b", "a/b", "über", "0123456789012345678901234567890123"})
        EXPECT_FALSE(ValidDeviceName(bad)) << bad;
}

TEST(ApiSecurity, HostsOriginsTokensAndCookies) {
    const std::vector<std::string> allowed{"127.0.0.1:8760", "localhost:8760", "[::1]:8760",
                                           "venue.local:80"};
    struct HostCase {
        const char* Host;
        bool Allowed;
    } hosts[] = {{"127.0.0.1:8760", true},      {"LOCALHOST:8760", true},     {"[::1]:8760", true},
                 {"venue.local", true},         {"venue.local:80", true},     {"127.0.0.1", false},
                 {"localhost:8761", false},     {"evil.example:8760", false}, {"", false},
                 {"127.0.0.1:8760.evil", false}};
    for (const HostCase& c : hosts)
        EXPECT_EQ(HostAllowed(c.Host, allowed), c.Allowed) << c.Host;

    struct OriginCase {
        const char* Origin;
        const char* Site;
        bool Cross;
    } origins[] = {{"", "", false},
                   {"http://127.0.0.1:8760", "", false},
                   {"http://127.0.0.1:8760", "same-origin", false},
                   {"", "none", false},
                   {"http://evil.example", "", true},
                   {"null", "", true},
                   {"https://127.0.0.1:8760", "", true},
                   {"", "cross-site", true},
                   {"", "same-site", true},
                   {"http://127.0.0.1:8760", "cross-site", true}};
    for (const OriginCase& c : origins)
        EXPECT_EQ(CrossOrigin(c.Origin, c.Site, "127.0.0.1:8760"), c.Cross) << c.Origin << " " << c.Site;
    EXPECT_FALSE(CrossOrigin("http://venue.local", "", "venue.local:80"));

    EXPECT_TRUE(SameSecret("s3cret-token", "s3cret-token"));
    for (const char* other : {"s3cret-tokem", "s3cret-toke", "s3cret-token2", ""})
        EXPECT_FALSE(SameSecret("s3cret-token", other)) << other;
    EXPECT_EQ(BearerToken("Bearer abc"), "abc");
    EXPECT_EQ(BearerToken("bearer  abc "), "abc");
    EXPECT_EQ(BearerToken("Basic abc"), "");
    EXPECT_EQ(CookieValue("a=1; qb760_login=xyz; b=2", "qb760_login"), "xyz");
    EXPECT_EQ(CookieValue("xqb760_login=no", "qb760_login"), "");
}

struct VolumeFixture : ::testing::Test {
    CAudio_Data Image;
    AppState Links;
    MasterVolume Master;

    void Gains(std::array<int, 4> codes) {
        for (int o = 0; o < 4; ++o)
            Image.Output(o).SetGain(codes[static_cast<std::size_t>(o)]);
    }
    std::array<int, 4> Gains() const {
        return {Image.Output(0).Gain(), Image.Output(1).Gain(), Image.Output(2).Gain(),
                Image.Output(3).Gain()};
    }
    MasterVolume::Result Step(int steps) {
        VolumeRequest r;
        r.Steps = steps;
        return Master.Apply(Image, Links, r);
    }
    MasterVolume::Result Mute(bool on) {
        VolumeRequest r;
        r.Type = VolumeRequest::Kind::Mute;
        r.Mute = on;
        return Master.Apply(Image, Links, r);
    }
};

TEST_F(VolumeFixture, OutputsMoveTogetherAndStopAtTheEnds) {
    struct Case {
        std::array<int, 4> Before;
        VolumeRequest::Kind Kind;
        int Value;
        std::array<int, 4> After;
        MasterVolume::Stop Stopped;
    } cases[] = {
        {{400, 380, 300, 0}, VolumeRequest::Kind::Step, -10, {400, 380, 300, 0}, MasterVolume::Stop::Bottom},
        {{400, 380, 300, 10}, VolumeRequest::Kind::Step, -10, {390, 370, 290, 0}, MasterVolume::Stop::None},
        {{500, 380, 300, 10}, VolumeRequest::Kind::Step, 50, {520, 400, 320, 30}, MasterVolume::Stop::Top},
        {{400, 380, 300, 10},
         VolumeRequest::Kind::Level,
         280,
         {390, 370, 290, 0},
         MasterVolume::Stop::Bottom},
        {{400, 380, 300, 200},
         VolumeRequest::Kind::Level,
         280,
         {280, 260, 180, 80},
         MasterVolume::Stop::None},
    };
    for (const Case& c : cases) {
        Gains(c.Before);
        VolumeRequest r;
        r.Type = c.Kind;
        r.Steps = c.Value;
        r.LevelCode = c.Value;
        const MasterVolume::Result result = Master.Apply(Image, Links, r);
        EXPECT_EQ(Gains(), c.After) << c.Value;
        EXPECT_EQ(result.Stopped, c.Stopped) << c.Value;
        EXPECT_TRUE(Image.Output(0).BasicDirty()) << "sent as any edit";
    }
    EXPECT_EQ(MasterVolume::LevelCode(Image), 280);
    const MasterVolume::Result none = Step(0);
    EXPECT_TRUE(none.Changes.empty());
}

TEST_F(VolumeFixture, MuteAllGivesEachOutputItsOwnStateBack) {
    Image.Output(1).SetOn(0); // Out2 muted by itself
    Mute(true);
    for (int o = 0; o < 4; ++o)
        EXPECT_EQ(Image.Output(o).On(), 0) << o;
    Mute(true);              // again: the states to come back to stay
    Master.OwnMuteSet(3, 1); // Out4 muted by a client meanwhile
    const MasterVolume::Result r = Mute(false);
    EXPECT_EQ(Image.Output(0).On(), 1);
    EXPECT_EQ(Image.Output(1).On(), 0);
    EXPECT_EQ(Image.Output(2).On(), 1);
    EXPECT_EQ(Image.Output(3).On(), 0);
    EXPECT_FALSE(Master.Muted());
    const std::vector<ChangedText> changed = ChangedTexts(r.Changes);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].Channel, "Out1");
    EXPECT_EQ(changed[0].Old, "on");
    EXPECT_EQ(changed[0].New, "off");

    // A recall while muted: the new program's own states are the ones to come back to.
    Mute(true);
    CAudio_Data recalled;
    recalled.Output(2).SetOn(0);
    Image = recalled;
    Master.Reapply(Image, Links, true);
    EXPECT_EQ(Image.Output(0).On(), 0);
    Mute(false);
    EXPECT_EQ(Image.Output(0).On(), 1);
    EXPECT_EQ(Image.Output(2).On(), 0);
}

} // namespace
