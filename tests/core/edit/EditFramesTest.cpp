#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ChannelEdit.h"
#include "FrameBuilders.h"
#include "PendingFrames.h"
#include "PendingScan.h"

namespace {

// Each kind of edit reaches the wire as the frame its group's builder makes,
// and only that frame (a crossover frequency once more, when its last step has
// arrived and its mark is consumed).
struct FrameCase {
    const char* Name;
    ParamKey Key;
    int Code;
    std::function<FrameBytes(const CAudio_Data&)> Expected;
    std::function<void(CAudio_Data&)> Before = {}; // what the image holds first
};

TEST(EditFrames, EachKindOfEditSendsItsGroupsFrame) {
    const FrameCase cases[] = {
        {"OutGain", {2, Param::Gain, 0}, 370, [](auto& d) { return BuildOutputBasicFrame(d, 0); }},
        {"OutMute", {3, Param::Mute, 0}, 1, [](auto& d) { return BuildOutputBasicFrame(d, 1); }},
        {"OutPolarity", {4, Param::Polarity, 0}, 1, [](auto& d) { return BuildOutputBasicFrame(d, 2); }},
        {"OutSource", {5, Param::Source, 0}, 2, [](auto& d) { return BuildOutputBasicFrame(d, 3); }},
        {"OutDelay", {2, Param::Delay, 0}, 1950, [](auto& d) { return BuildOutputBasicFrame(d, 0); }},
        {"InGain", {1, Param::Gain, 0}, 100, [](auto& d) { return BuildInputBasicFrame(d, 1); }},
        {"InDelay", {0, Param::Delay, 0}, 10, [](auto& d) { return BuildInputBasicFrame(d, 0); }},
        {"GateThreshold",
         {0, Param::GateThreshold, 0},
         60,
         [](auto& d) { return BuildInputGateFrame(d, 0); }},
        {"GateAttack", {1, Param::GateAttack, 0}, 3, [](auto& d) { return BuildInputGateFrame(d, 1); }},
        {"GateRelease", {0, Param::GateRelease, 0}, 4, [](auto& d) { return BuildInputGateFrame(d, 0); }},
        {"LimThreshold",
         {2, Param::LimThreshold, 0},
         150,
         [](auto& d) { return BuildOutputLimiterFrame(d, 0); }},
        {"LimAttack", {3, Param::LimAttack, 0}, 20, [](auto& d) { return BuildOutputLimiterFrame(d, 1); }},
        {"LimRelease", {4, Param::LimRelease, 0}, 5, [](auto& d) { return BuildOutputLimiterFrame(d, 2); }},
        {"BandType", {5, Param::BandType, 3}, 2, [](auto& d) { return BuildOutputBandFrame(d, 3, 3); }},
        {"BandFreq", {2, Param::BandFreq, 0}, 1234, [](auto& d) { return BuildOutputBandFrame(d, 0, 0); }},
        {"BandWidth",
         {0, Param::BandBandwidth, 5},
         100,
         [](auto& d) { return BuildInputBandFrame(d, 0, 5); }},
        {"BandGain", {1, Param::BandGain, 2}, 270, [](auto& d) { return BuildInputBandFrame(d, 1, 2); }},
        {"BandSlope", {3, Param::BandSlope, 1}, 1, [](auto& d) { return BuildOutputBandFrame(d, 1, 1); }},
        {"BandBypass",
         {2, Param::BandBypass, 4},
         1,
         [](auto& d) { return BuildOutputBandFrame(d, 0, 4); },
         [](CAudio_Data& d) { d.Output(0).Eq().Filter(4).SetGainCode(270); }},
        {"HighPass", {2, Param::XoverFreq, 6}, 30, [](auto& d) { return BuildOutputCrossoverFrame(d, 0); }},
        {"LowPassSlope",
         {0, Param::XoverSlope, 7},
         3,
         [](auto& d) { return BuildInputCrossoverFrame(d, 0); }},
        {"Alignment", {5, Param::XoverAlign, 6}, 0, [](auto& d) { return BuildOutputCrossoverFrame(d, 3); }},
    };
    for (const FrameCase& c : cases) {
        CAudio_Data image;
        if (c.Before)
            c.Before(image);
        image.ClearAllMarks();
        ASSERT_TRUE(ApplyEdit(image, AppState(), c.Key, c.Code).Applied()) << c.Name;
        const std::vector<FrameBytes> frames = Drain(image);
        const bool crossover = c.Key.Id == Param::XoverFreq;
        ASSERT_EQ(frames.size(), crossover ? 2u : 1u) << c.Name;
        for (const FrameBytes& f : frames)
            EXPECT_EQ(f, c.Expected(image)) << c.Name;
    }
}

TEST(EditFrames, OutputGainFrameHasTheDevicesBytes) {
    CAudio_Data image;
    image.ClearAllMarks();
    ASSERT_TRUE(ApplyEdit(image, AppState(), {2, Param::Gain, 0}, 370).Applied());
    const FrameBytes expected = {0xFF, 0xFF, 0xFF, 0x52, 0x02, 0x08, 0x01, 0x00, 0x00,
                                 0x00, 0x72, 0x01, 0x00, 0x00, 0x02, 0x08, 0x85, 0xAA};
    const std::vector<FrameBytes> frames = Drain(image);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], expected);
}

TEST(EditFrames, ALinkedEditSendsBothChannelsAndUndoSendsThemAgain) {
    CAudio_Data image;
    AppState links;
    links.LinkOut34 = true;
    image.ClearAllMarks();
    const EditResult r = ApplyEdit(image, links, {5, Param::BandGain, 2}, 250);
    ASSERT_TRUE(r.Applied());
    std::vector<FrameBytes> frames = Drain(image);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], BuildOutputBandFrame(image, 2, 2));
    EXPECT_EQ(frames[1], BuildOutputBandFrame(image, 3, 2));
    Replay(image, r.Step, true);
    frames = Drain(image);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], BuildOutputBandFrame(image, 2, 2));
    EXPECT_EQ(image.Output(3).Eq().Filter(2).GainCode(), 300);
}

} // namespace
