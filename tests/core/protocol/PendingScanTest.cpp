#include <gtest/gtest.h>

#include "FrameBuilders.h"
#include "PendingScan.h"
#include "ProtocolTestSupport.h"

namespace {

// An image with no marks left, as after connecting.
class PendingScan : public testing::Test {
protected:
    void SetUp() override { image.ClearAllMarks(); }

    // Channel number and group code of each frame the scan yields until it
    // falls back to a status poll.
    std::vector<std::pair<int, int>> DrainAddresses() {
        std::vector<std::pair<int, int>> sent;
        for (int guard = 0; guard < 200; ++guard) {
            auto frame = NextPendingFrame(image, false);
            if (!frame || (*frame)[3] == TypeStatus)
                break;
            sent.emplace_back((*frame)[4], (*frame)[5]);
        }
        return sent;
    }

    CAudio_Data image;
};

TEST_F(PendingScan, NothingMarkedPollsUnlessClosingAfterProgramChange) {
    EXPECT_EQ(NextPendingFrame(image, false), BuildStatusPoll());
    EXPECT_EQ(NextPendingFrame(image, true), std::nullopt);
}

TEST_F(PendingScan, FreshImageSendsItsMarkedNamesAndCrossovers) {
    image = CAudio_Data{};
    // Both crossover filters start marked, so each sends its own frame.
    std::vector<std::pair<int, int>> expected;
    for (int ch = 0; ch < 6; ++ch)
        expected.insert(expected.end(), {{ch, 9}, {ch, 6}, {ch, 6}});
    EXPECT_EQ(DrainAddresses(), expected);
}

// Marks set in reverse of the order the scan wants: the scan still sends
// inputs before outputs and, per channel, name, bands, crossover, dynamics, basic.
TEST_F(PendingScan, SendsInFixedOrderWhateverOrderTheMarksWereSet) {
    CAudio_OutData& out = image.Output(3);
    out.SetSource(1);
    out.SetLimAttack(5);
    out.Eq().LowPass().SetSlope(2);
    out.Eq().Filter(4).SetFreq(900);
    out.Eq().Filter(1).SetFreq(300);
    out.SetName("Sub");
    CAudio_InData& in = image.Input(1);
    in.SetGain(300);
    in.SetGateRelease(2);
    in.Eq().HighPass().SetSlope(1);
    in.Eq().Filter(5).SetGainCode(310);
    in.SetName("Bass");
    image.Input(0).Eq().Filter(0).SetFreq(100);

    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 9}, {1, 5}, {1, 6}, {1, 7}, {1, 8},
                                                       {5, 9}, {5, 1}, {5, 4}, {5, 6}, {5, 7}, {5, 8}};
    EXPECT_EQ(DrainAddresses(), expected);
}

TEST_F(PendingScan, OutputChangeWaitsWhileAnInputChangeIsMarked) {
    image.Output(0).SetGain(370);
    image.Input(1).Eq().HighPass().SetFreq(80); // two steps: 20 -> 40 -> 80
    std::vector<int> channels;
    for (int i = 0; i < 4; ++i)
        channels.push_back((*NextPendingFrame(image, false))[4]);
    EXPECT_EQ(channels, (std::vector<int>{1, 1, 1, 2}));
}

TEST_F(PendingScan, NameGoesBeforeABandOfTheSameChannel) {
    image.Input(0).Eq().Filter(0).SetGainCode(320);
    image.Input(0).SetName("Kick");
    EXPECT_EQ(NextPendingFrame(image, false), BuildInputNameFrame(image, 0));
    EXPECT_EQ(NextPendingFrame(image, false), BuildInputBandFrame(image, 0, 0));
    EXPECT_EQ(NextPendingFrame(image, false), BuildStatusPoll());
}

int HighPassSent(const FrameBytes& f) {
    return f[6] | (f[7] << 8);
}
int LowPassSent(const FrameBytes& f) {
    return f[10] | (f[11] << 8);
}

struct StepCase {
    const char* Name;
    bool Input;
    int From;
    int To;
    std::vector<int> Sent;
};

class CrossoverSteps : public testing::TestWithParam<StepCase> {};

// One octave per frame, then the target, then the target once more: the scan
// that finds SentFreq equal to Freq clears the mark and still sends.
TEST_P(CrossoverSteps, GoOutOneOctaveAFrame) {
    const StepCase& c = GetParam();
    CAudio_Data image;
    CEQ& eq = c.Input ? image.Input(0).Eq() : image.Output(2).Eq();
    eq.HighPass().SetFreq(c.From);
    image.ClearAllMarks();
    while (eq.HighPass().SentFreq() != c.From) // walk there first; ClearAllMarks keeps stepping
        eq.HighPass().StepSentFreq(0);
    image.ClearAllMarks();
    eq.HighPass().SetFreq(c.To);

    std::vector<int> sent;
    for (auto f = NextPendingFrame(image, false); f && (*f)[3] == TypeParameter;
         f = NextPendingFrame(image, false)) {
        EXPECT_EQ((*f)[5], 6);
        sent.push_back(HighPassSent(*f));
    }
    EXPECT_EQ(sent, c.Sent);
    EXPECT_EQ(eq.HighPass().Dirty(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scan, CrossoverSteps,
    testing::Values(StepCase{"InputDown", true, 8000, 20, {4000, 2000, 1000, 500, 250, 125, 62, 31, 20, 20}},
                    StepCase{
                        "OutputDown", false, 8000, 20, {4000, 2000, 1000, 500, 250, 125, 62, 31, 20, 20}},
                    StepCase{"OutputUp", false, 20, 100, {40, 80, 100, 100}},
                    StepCase{"WithinAnOctave", true, 1000, 1500, {1500, 1500}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PendingScan, HighPassFinishesItsStepsBeforeTheLowPassStarts) {
    CEQ& eq = image.Output(1).Eq();
    eq.HighPass().SetFreq(80);   // 20 -> 40 -> 80
    eq.LowPass().SetFreq(10000); // 20000 -> 10000
    std::vector<std::pair<int, int>> sent;
    for (auto f = NextPendingFrame(image, false); f && (*f)[3] == TypeParameter;
         f = NextPendingFrame(image, false))
        sent.emplace_back(HighPassSent(*f), LowPassSent(*f));
    const std::vector<std::pair<int, int>> expected = {
        {40, 20000}, {80, 20000}, {80, 20000}, {80, 10000}, {80, 10000}};
    EXPECT_EQ(sent, expected);
}

} // namespace
