// A/B compare and EQ bypass: what they write, what goes to the device, and
// that neither is an edit.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "CompareModes.h"
#include "FrameBuilders.h"
#include "PendingFrames.h"
#include "PendingScan.h"
#include "ProgramDiff.h"

namespace {

// A device image with nothing waiting to be sent, and an editor over it.
struct Fixture {
    Fixture() {
        Image.Output(0).SetGain(380);
        Image.Input(1).Eq().Filter(3).SetGainCode(330);
        Image.ClearAllMarks();
    }
    AppState Links;
    CAudio_Data Image;
    ChannelEditor Editor{Image, Links};
    CompareModes Modes;
};

struct SwitchCase {
    const char* Name;
    std::function<void(ChannelEditor&)> EditB;
    std::function<std::vector<FrameBytes>(const CAudio_Data&)> Frames; // of one switch, either way
};

TEST(CompareModes, ASwitchSendsOnlyTheGroupsThatDifferAndIsNoEdit) {
    const SwitchCase cases[] = {
        {"Nothing", [](ChannelEditor&) {}, [](const CAudio_Data&) { return std::vector<FrameBytes>{}; }},
        {"OneGain",
         [](ChannelEditor& e) {
             e.Apply({2, Param::Gain, 0}, 340);
         },
         [](const CAudio_Data& d) { return std::vector<FrameBytes>{BuildOutputBasicFrame(d, 0)}; }},
        {"GainAndDelayOfOneChannel",
         [](ChannelEditor& e) {
             e.Apply({3, Param::Gain, 0}, 340);
             e.Apply({3, Param::Delay, 0}, 250);
         },
         [](const CAudio_Data& d) { return std::vector<FrameBytes>{BuildOutputBasicFrame(d, 1)}; }},
        {"BandGainThatBypasses",
         [](ChannelEditor& e) {
             e.Apply({1, Param::BandGain, 3}, EqGainCodeOf(0.0));
         },
         [](const CAudio_Data& d) { return std::vector<FrameBytes>{BuildInputBandFrame(d, 1, 3)}; }},
        {"NameLimiterAndBand",
         [](ChannelEditor& e) {
             e.Name(5, "Sub");
             e.Apply({5, Param::LimThreshold, 0}, 250);
             e.Apply({0, Param::BandFreq, 0}, 125);
         },
         [](const CAudio_Data& d) {
             return std::vector<FrameBytes>{BuildInputBandFrame(d, 0, 0), BuildOutputNameFrame(d, 3),
                                            BuildOutputLimiterFrame(d, 3)};
         }},
    };
    for (const SwitchCase& c : cases) {
        Fixture f;
        const CAudio_Data a = f.Image;
        f.Modes.StartAb(f.Image, f.Editor.Steps());
        c.EditB(f.Editor);
        Drain(f.Image);
        const CAudio_Data b = f.Image;
        const std::size_t steps = f.Editor.Steps().Size();

        // To A, back to B, to A again: each time the groups that differ, once.
        for (const CAudio_Data* side : {&a, &b, &a}) {
            const EditResult r = f.Modes.SwitchAb(f.Image, f.Editor);
            EXPECT_NE(r.Outcome, EditOutcome::Refused) << c.Name;
            EXPECT_TRUE(ComparePrograms(f.Image, *side).empty()) << c.Name;
            std::vector<FrameBytes> sent = Drain(f.Image);
            std::vector<FrameBytes> expected = c.Frames(f.Image);
            std::sort(sent.begin(), sent.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sent, expected) << c.Name;
        }
        EXPECT_EQ(f.Modes.Live(), AbSide::A) << c.Name;
        // No undo step: A's history is the one from before the first press.
        EXPECT_EQ(f.Editor.Steps().Size(), 0u) << c.Name;
        f.Modes.SwitchAb(f.Image, f.Editor);
        EXPECT_EQ(f.Editor.Steps().Size(), steps) << c.Name;
    }
}

TEST(CompareModes, EachSideKeepsItsOwnUndoStepsAndLeavingKeepsTheLiveOne) {
    Fixture f;
    f.Editor.Apply({2, Param::Delay, 0}, 10); // before the first press: both sides share it
    f.Modes.StartAb(f.Image, f.Editor.Steps());
    f.Editor.Apply({2, Param::Gain, 0}, 350); // B
    f.Modes.SwitchAb(f.Image, f.Editor);
    f.Editor.Apply({4, Param::Gain, 0}, 300); // A
    EXPECT_TRUE(f.Editor.Undo());             // A's own step
    EXPECT_TRUE(f.Editor.Undo());             // the shared one
    EXPECT_FALSE(f.Editor.Undo());
    EXPECT_EQ(f.Image.Output(0).Delay(), 0);
    EXPECT_EQ(f.Image.Output(0).Gain(), 380); // B's gain is not A's to undo

    f.Modes.SwitchAb(f.Image, f.Editor);
    EXPECT_EQ(f.Image.Output(0).Gain(), 350);
    EXPECT_EQ(f.Image.Output(0).Delay(), 10);
    f.Modes.StopAb();
    EXPECT_FALSE(f.Modes.Comparing());
    EXPECT_EQ(f.Modes.SwitchAb(f.Image, f.Editor).Outcome, EditOutcome::Refused);
    EXPECT_TRUE(f.Editor.Undo()); // B's steps stay with the image
    EXPECT_EQ(f.Image.Output(0).Gain(), 380);
}

TEST(CompareModes, NoSwitchInTheMiddleOfADrag) {
    Fixture f;
    f.Modes.StartAb(f.Image, f.Editor.Steps());
    f.Editor.BeginGroup();
    f.Editor.Apply({2, Param::BandFreq, 1}, 500);
    EXPECT_EQ(f.Modes.SwitchAb(f.Image, f.Editor).Outcome, EditOutcome::Refused);
    EXPECT_EQ(f.Modes.Live(), AbSide::B);
    f.Editor.EndGroup();
    EXPECT_EQ(f.Modes.SwitchAb(f.Image, f.Editor).Outcome, EditOutcome::Applied);
}

// Bands: 0 active, 1 bypassed, 2 active at a gain that a bypass hides.
void MixedBands(CAudio_Data& image) {
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire) {
        CEQ& eq = image.Channel(wire).Eq();
        eq.Filter(0).SetGainCode(360);
        eq.Filter(1).SetGainCode(250);
        eq.Filter(1).SetBypass(1);
        eq.Filter(2).SetGainCode(310 + wire);
    }
    image.ClearAllMarks();
}

TEST(CompareModes, EqBypassBypassesEveryBandAndGivesEachItsOwnStateBack) {
    Fixture f;
    MixedBands(f.Image);
    const CAudio_Data before = f.Image;

    const EditResult on = f.Modes.SetEqBypass(f.Image, true);
    EXPECT_TRUE(f.Modes.EqBypassed());
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire)
        for (int k = 0; k < CEQ::BandCount; ++k)
            EXPECT_EQ(f.Image.Channel(wire).Eq().Filter(k).Bypass(), 1) << wire << " " << k;
    // Only the bands that were active go out (two a channel, and CHB's
    // fourth), as 0.0 dB; the gains stay.
    EXPECT_EQ(on.Step.Changes.size(), 13u);
    EXPECT_EQ(Drain(f.Image).size(), 13u);
    EXPECT_EQ(f.Image.Output(1).Eq().Filter(2).GainCode(), 313);
    EXPECT_EQ(f.Editor.Steps().Size(), 0u);
    // What a store or a save takes is the image with the bands' own states.
    EXPECT_EQ(f.Modes.ForStoring(f.Image).Stored(), before.Stored());

    const EditResult off = f.Modes.SetEqBypass(f.Image, false);
    EXPECT_FALSE(f.Modes.EqBypassed());
    EXPECT_EQ(off.Step.Changes.size(), 13u);
    EXPECT_EQ(Drain(f.Image).size(), 13u);
    EXPECT_EQ(f.Image.Stored(), before.Stored());
    EXPECT_EQ(f.Modes.SetEqBypass(f.Image, false).Outcome, EditOutcome::Unchanged);
}

TEST(CompareModes, ABandEditEndsEqBypassFirstAndOtherEditsDoNot) {
    Fixture f;
    MixedBands(f.Image);
    f.Modes.SetEqBypass(f.Image, true);
    EXPECT_TRUE(f.Modes.BeforeBandEdit(f.Image, {2, Param::Gain, 0}).Step.Empty());
    EXPECT_TRUE(f.Modes.EqBypassed());
    EXPECT_EQ(f.Modes.BeforeBandEdit(f.Image, {2, Param::BandFreq, 2}).Step.Changes.size(), 13u);
    EXPECT_FALSE(f.Modes.EqBypassed());
    EXPECT_EQ(f.Image.Output(0).Eq().Filter(0).Bypass(), 0);
}

TEST(CompareModes, ASwitchUnderEqBypassKeepsTheBandsBypassedAndEachSidesOwnStates) {
    Fixture f;
    MixedBands(f.Image);
    const CAudio_Data a = f.Image;
    f.Modes.StartAb(f.Image, f.Editor.Steps());
    f.Editor.Apply({2, Param::BandBypass, 0}, 1); // B: Out1's first band bypassed
    const CAudio_Data b = f.Image;
    f.Modes.SetEqBypass(f.Image, true);
    Drain(f.Image);

    f.Modes.SwitchAb(f.Image, f.Editor); // to A: nothing to send, every band stays bypassed
    EXPECT_TRUE(Drain(f.Image).empty());
    EXPECT_EQ(f.Modes.ForStoring(f.Image).Stored(), a.Stored());
    f.Modes.SetEqBypass(f.Image, false);
    EXPECT_EQ(f.Image.Output(0).Eq().Filter(0).Bypass(), 0); // A's own state
    f.Modes.SetEqBypass(f.Image, true);
    f.Modes.SwitchAb(f.Image, f.Editor);
    EXPECT_EQ(f.Modes.ForStoring(f.Image).Stored(), b.Stored());
}

} // namespace

// Through the editor's guard, as the window wires it: every way of changing
// a band (an edit, a copy, a link switched on, an undo) ends EQ bypass before
// it writes, so the change lands on the bands' own states; other edits leave
// it on.
TEST(CompareModes, TheEditorsGuardEndsEqBypassBeforeEveryKindOfBandChange) {
    struct GuardCase {
        const char* Name;
        std::function<void(ChannelEditor&)> Prepare; // before bypass goes on
        std::function<void(ChannelEditor&)> Change;
        bool Ends;
    };
    const GuardCase cases[] = {
        {"BandFreq",
         {},
         [](ChannelEditor& e) {
             e.Apply({1, Param::BandFreq, 2}, 140);
         },
         true},
        {"BandBypass",
         {},
         [](ChannelEditor& e) {
             e.Apply({5, Param::BandBypass, 0}, 1);
         },
         true},
        {"OutputGain",
         {},
         [](ChannelEditor& e) {
             e.Apply({2, Param::Gain, 0}, 340);
         },
         false},
        {"Name", {}, [](ChannelEditor& e) { e.Name(3, "Sub"); }, false},
        {"Copy", {}, [](ChannelEditor& e) { e.Copy(0, 2, false); }, true},
        {"LinkOn", {}, [](ChannelEditor& e) { e.Link(1, true); }, true},
        {"UndoOfABandEdit",
         [](ChannelEditor& e) {
             e.Apply({0, Param::BandFreq, 1}, 150);
         },
         [](ChannelEditor& e) { e.Undo(); }, true},
        {"UndoOfAGainEdit",
         [](ChannelEditor& e) {
             e.Apply({0, Param::Gain, 0}, 340);
         },
         [](ChannelEditor& e) { e.Undo(); }, false},
    };
    for (const GuardCase& c : cases) {
        Fixture f;
        MixedBands(f.Image);
        f.Editor.SetGuard([&f](const ParamKey& key) { f.Modes.BeforeBandEdit(f.Image, key); });
        if (c.Prepare)
            c.Prepare(f.Editor);
        const CAudio_Data own = f.Image;
        f.Modes.SetEqBypass(f.Image, true);
        c.Change(f.Editor);
        EXPECT_EQ(f.Modes.EqBypassed(), !c.Ends) << c.Name;
        if (!c.Ends)
            continue;
        // Bands the change did not write are back to their own states.
        EXPECT_EQ(f.Image.Output(1).Eq().Filter(0).Bypass(), own.Output(1).Eq().Filter(0).Bypass()) << c.Name;
        EXPECT_EQ(f.Image.Output(0).Eq().Filter(0).Bypass(), own.Output(0).Eq().Filter(0).Bypass()) << c.Name;
    }
}
