// The `set` parameters read as the editor boxes read them.

#include "DeviceSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "DataDefine.h"

namespace {

// Read picks one stored field out of the image. Expected is the stored code, not the value typed
// by the user.
struct SetCase {
    const char* Channel;
    const char* Param;
    const char* Value;
    std::function<int(const CAudio_Data&)> Read;
    int Expected;
};

// Index 0 of the outputs is Out1 and index 0 of the inputs is CHA.
const CAudio_OutData& Out1(const CAudio_Data& d) {
    return d.Output(0);
}
const CAudio_InData& ChA(const CAudio_Data& d) {
    return d.Input(0);
}

TEST(SetParameters, ReachTheRecordsWithTheCodesOfTheEntryBoxes) {
    // The same eq2-gain line appears twice: once to read the gain code and once to check that the
    // band is no longer bypassed.
    const SetCase cases[] = {
        {"Out1", "gain", "-3.0", [](auto& d) { return Out1(d).Gain(); }, 370},
        {"CHB", "gain", "12", [](auto& d) { return d.Input(1).Gain(); }, 520},
        {"Out1", "delay", "1", [](auto& d) { return Out1(d).Delay(); }, 100},
        {"Out1", "delay", "20", [](auto& d) { return Out1(d).Delay(); }, 1100},
        {"Out1", "mute", "on", [](auto& d) { return Out1(d).On(); }, 0},
        {"Out1", "mute", "off", [](auto& d) { return Out1(d).On(); }, 1},
        {"CHA", "polarity", "-", [](auto& d) { return ChA(d).Polarity(); }, 1},
        {"Out4", "source", "AB", [](auto& d) { return d.Output(3).Source(); }, 2},
        {"CHA", "gate-threshold", "-60", [](auto& d) { return ChA(d).GateThreshold(); }, 60},
        {"CHA", "gate-attack", "0.5", [](auto& d) { return ChA(d).GateAttack(); }, 2},
        {"CHA", "gate-attack", "10", [](auto& d) { return ChA(d).GateAttack(); }, 16},
        {"CHA", "gate-release", "16x", [](auto& d) { return ChA(d).GateRelease(); }, 4},
        {"Out1", "limit-threshold", "5.5", [](auto& d) { return Out1(d).LimThreshold(); }, 255},
        {"Out1", "limit-attack", "100", [](auto& d) { return Out1(d).LimAttack(); }, 106},
        {"Out1", "limit-release", "2X", [](auto& d) { return Out1(d).LimRelease(); }, 0},
        {"Out1", "eq1-type", "Lo", [](auto& d) { return Out1(d).Eq().Filter(0).Type(); }, 1},
        {"Out1", "eq2-bw", "1.0", [](auto& d) { return Out1(d).Eq().Filter(1).BandwidthCode(); }, 95},
        {"Out1", "eq2-gain", "-30", [](auto& d) { return Out1(d).Eq().Filter(1).GainCode(); }, 0},
        {"Out1", "eq2-gain", "-30", [](auto& d) { return Out1(d).Eq().Filter(1).Bypass(); }, 0},
        {"Out1", "eq3-slope", "12", [](auto& d) { return Out1(d).Eq().Filter(2).Slope(); }, 1},
        {"Out1", "eq4-bypass", "on", [](auto& d) { return Out1(d).Eq().Filter(3).Bypass(); }, 1},
        {"Out1", "eq6-freq", "15000", [](auto& d) { return Out1(d).Eq().Filter(5).Freq(); }, 15000},
        {"Out1", "hp-freq", "100", [](auto& d) { return Out1(d).Eq().HighPass().Freq(); }, 100},
        {"Out1", "hp-align", "Bessel", [](auto& d) { return Out1(d).Eq().HighPass().XoverType(); }, 1},
        {"Out1", "lp-slope", "48dB", [](auto& d) { return Out1(d).Eq().LowPass().Slope(); }, 3},
        {"Out1", "lp-freq", "5000", [](auto& d) { return Out1(d).Eq().LowPass().Freq(); }, 5000},
    };
    // A default image for each case, so no case sees another's changes.
    for (const SetCase& c : cases) {
        CAudio_Data image;
        std::vector<SetRequest> requests;
        std::string error;
        // One channel, one parameter and one value must parse to exactly one request.
        ASSERT_TRUE(ParseSetArgs({c.Channel, c.Param, c.Value}, requests, error)) << error;
        ASSERT_EQ(requests.size(), 1u);
        ASSERT_TRUE(ApplySet(image, requests[0], error)) << c.Param << " " << c.Value << ": " << error;
        EXPECT_EQ(c.Read(image), c.Expected) << c.Channel << " " << c.Param << " " << c.Value;
    }
}

TEST(SetParameters, MarkOnlyTheChangedChannelForSending) {
    CAudio_Data image;
    std::vector<SetRequest> requests;
    std::string error;
    // One channel followed by several parameter and value pairs gives one request per pair, all on
    // Out1.
    ASSERT_TRUE(ParseSetArgs({"Out1", "gain", "-3", "eq2-gain", "6", "name", "Sub"}, requests, error));
    for (const SetRequest& r : requests)
        ASSERT_TRUE(ApplySet(image, r, error)) << error;
    // Gain marks the basic record, the name marks the name, and eq2-gain marks only filter 1.
    EXPECT_TRUE(image.Output(0).BasicDirty());
    EXPECT_TRUE(image.Output(0).NameDirty());
    EXPECT_TRUE(image.Output(0).Eq().Filter(1).Dirty());
    EXPECT_EQ(image.Output(0).Name(), "Sub");
    // Out2 is Out1's partner when linked; set never follows links.
    EXPECT_FALSE(image.Output(1).BasicDirty());
    EXPECT_FALSE(image.Output(1).Eq().Filter(1).Dirty());
}

TEST(SetParameters, AreTakenAllTogetherOrNotAtAll) {
    CAudio_Data image;
    // The marks are cleared after setting the low-pass to 1000, so the dirty checks below see only
    // what ApplySets leaves.
    image.Output(0).Eq().LowPass().SetFreq(1000);
    image.ClearAllMarks();
    const CAudio_Data before = image;
    std::string error;
    // The refused change is last: the ones before it must not stay behind.
    EXPECT_FALSE(ApplySets(image, {{2, "gain", "-3"}, {2, "name", "Sub"}, {2, "hp-freq", "2000"}}, error));
    EXPECT_EQ(error, "hp-freq: above the low-pass frequency");
    EXPECT_EQ(image.Output(0).Gain(), before.Output(0).Gain());
    EXPECT_EQ(image.Output(0).Name(), before.Output(0).Name());
    EXPECT_FALSE(image.Output(0).BasicDirty());
    EXPECT_FALSE(image.Output(0).NameDirty());

    // Later changes see the earlier ones, as in the editor.
    ASSERT_TRUE(ApplySets(image, {{2, "lp-freq", "5000"}, {2, "hp-freq", "2000"}, {2, "gain", "-3"}}, error))
        << error;
    EXPECT_EQ(image.Output(0).Eq().HighPass().Freq(), 2000);
    // -3 dB is stored as 370, the same code as the first case of the entry-box test.
    EXPECT_EQ(image.Output(0).Gain(), 370);
    EXPECT_TRUE(image.Output(0).BasicDirty());
}

TEST(SetParameters, WhatNoDeviceWouldTakeIsRefusedBeforeConnectingButNotWhatSomeWould) {
    std::string error;
    // Channel 0 is an input, so an output-only parameter is refused without any image.
    EXPECT_FALSE(CheckSets({{2, "gain", "-3"}, {0, "limit-attack", "5"}}, error));
    EXPECT_EQ(error, "limit-attack is for outputs only");
    EXPECT_FALSE(CheckSets({{2, "eq1-type", "Hi"}, {2, "eq1-freq", "1000"}}, error));
    EXPECT_NE(error.find("Out of Range"), std::string::npos) << error;
    // Depend on the device's own values: only the device's image can refuse them.
    EXPECT_TRUE(CheckSets({{2, "eq1-freq", "1000"}, {2, "hp-freq", "19000"}, {3, "lp-freq", "25"}}, error))
        << error;
}

// The device's band rules are the edit layer's, so the command line keeps
// them as the EQ page does.
TEST(SetParameters, InputBandsArePeakingAndABandAtZeroDbStaysBypassed) {
    std::string error;
    EXPECT_FALSE(CheckSets({{0, "eq1-type", "Lo"}}, error));
    EXPECT_EQ(error, "eq1-type: input bands are PEQ only");
    EXPECT_FALSE(CheckSets({{1, "eq6-type", "Hi"}}, error));
    EXPECT_TRUE(CheckSets({{0, "eq1-type", "PEQ"}, {2, "eq1-type", "Lo"}}, error)) << error;

    CAudio_Data image;
    // A default band sits at 0.0 dB and is bypassed, so turning bypass off is refused and the band
    // stays at 1.
    EXPECT_FALSE(ApplySet(image, {2, "eq4-bypass", "off"}, error));
    EXPECT_EQ(error, "eq4-bypass: a band at 0.0 dB stays bypassed");
    EXPECT_EQ(image.Output(0).Eq().Filter(3).Bypass(), 1);
    // Once the gain is -3 dB, the band may be un-bypassed by a later request.
    ASSERT_TRUE(ApplySets(image, {{2, "eq4-gain", "-3"}, {2, "eq4-bypass", "on"}}, error)) << error;
    EXPECT_EQ(image.Output(0).Eq().Filter(3).Bypass(), 1);
    ASSERT_TRUE(ApplySet(image, {2, "eq4-bypass", "off"}, error)) << error;
    EXPECT_EQ(image.Output(0).Eq().Filter(3).Bypass(), 0);
    // Whether a band is at 0.0 dB is the device's to say: not refused before connecting.
    EXPECT_TRUE(CheckSets({{2, "eq4-bypass", "off"}}, error)) << error;
}

TEST(SetParameters, AShelfIsBoundOnlyByTheLowerEndOfItsRange) {
    CAudio_Data image;
    std::string error;
    ASSERT_TRUE(ApplySet(image, {2, "eq1-type", "Lo"}, error));
    // A low shelf is bound only by the lower end of its range, so 5000 is taken.
    EXPECT_TRUE(ApplySet(image, {2, "eq1-freq", "5000"}, error)) << error; // a low shelf above 2 kHz is taken
    EXPECT_EQ(image.Output(0).Eq().Filter(0).Freq(), 5000);
    ASSERT_TRUE(ApplySet(image, {2, "eq2-type", "Hi"}, error));
    // A high shelf's range starts above 1000, so that frequency is refused.
    EXPECT_FALSE(ApplySet(image, {2, "eq2-freq", "1000"}, error));
    EXPECT_NE(error.find("Out of Range"), std::string::npos) << error;
    // The crossover page refuses a high-pass above the low-pass.
    ASSERT_TRUE(ApplySet(image, {2, "lp-freq", "1000"}, error));
    EXPECT_FALSE(ApplySet(image, {2, "hp-freq", "2000"}, error));
    // The refused high-pass keeps its default of 20.
    EXPECT_EQ(image.Output(0).Eq().HighPass().Freq(), 20);
}

TEST(SetParameters, DelayInCentimetresAndFeetIsTheSameDistanceInTime) {
    // 100 cm is 1 m and 1 ft is 0.3048 m. Each is applied to input CHA.
    for (const auto& [param, metres] : {std::pair{"delay-cm", 1.0}, std::pair{"delay-ft", 0.3048}}) {
        CAudio_Data image;
        std::string error;
        ASSERT_TRUE(ApplySet(image, {0, param, param == std::string("delay-cm") ? "100" : "1"}, error))
            << error;
        const double ms = DelayMs(image.Input(0).Delay());
        // Milliseconds times the speed of sound over 1000 gives the distance back in metres,
        // within 1 cm.
        EXPECT_NEAR(ms * SpeedOfSound() / 1000.0, metres, 0.01) << param;
    }
}

} // namespace
