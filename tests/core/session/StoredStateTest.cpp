// What the session knows each device program to hold, and the live image
// against the program in use: through edits, undo, stores and recalls.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "ChannelEditor.h"
#include "CompareModes.h"
#include "SessionRig.h"

namespace {

class StoredStateTest : public testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Rig.Open(GetParam()));
        Rig.Settle();
    }
    StoredState Now() const { return Rig.S.CurrentStoredState(); }
    // Ticks until every change marked has reached the device.
    void SendChanges() {
        for (int i = 0; i < 2000 && Rig.S.IsOpen() && !Rig.S.Settled(); ++i)
            Rig.Tick();
    }
    // The frames written from here on, status polls left out.
    std::size_t Mark() const { return Rig.SentFrames.size(); }
    std::vector<Wire> SentSince(std::size_t from) const {
        std::vector<Wire> out;
        for (std::size_t i = from; i < Rig.SentFrames.size(); ++i)
            if (Rig.SentFrames[i].Type != TypeStatus)
                out.push_back(Rig.SentFrames[i]);
        return out;
    }

    SessionRig Rig;
    ChannelEditor Editor{Rig.Device, Rig.State};
};

TEST_P(StoredStateTest, FollowsEditsUndoStoresAndRecalls) {
    // The connect's recall: program 0 is known, the others are not.
    EXPECT_EQ(Now(), StoredState::Same);
    EXPECT_EQ(Rig.S.Stored().Compare(1, Rig.Device), StoredState::Unknown);

    // An edit reaches the device live, not its stored program.
    Editor.Apply({2, Param::Gain, 0}, 350);
    SendChanges();
    EXPECT_EQ(Now(), StoredState::Changed);
    Editor.Undo();
    EXPECT_EQ(Now(), StoredState::Same);
    Editor.Redo();
    EXPECT_EQ(Now(), StoredState::Changed);

    // Known once the device has acknowledged the last frame of the store.
    Rig.S.StoreProgramToDevice(0);
    EXPECT_EQ(Now(), StoredState::Changed);
    Rig.Settle();
    EXPECT_EQ(Now(), StoredState::Same);
    EXPECT_EQ(Rig.S.Stored().Image(0)->Output(0).Gain(), 350);

    // Stored as another program: that one holds it, the one in use does not.
    Editor.Apply({5, Param::Delay, 0}, 40);
    Rig.S.StoreProgramToDevice(3);
    Rig.Settle();
    EXPECT_EQ(Now(), StoredState::Changed);
    EXPECT_EQ(Rig.S.Stored().Compare(3, Rig.Device), StoredState::Same);

    // A recall replaces the live image with the program as the device holds it.
    Rig.S.SwitchProgram(1);
    Rig.Settle();
    EXPECT_EQ(Rig.State.CurrentProgram, 1);
    EXPECT_EQ(Now(), StoredState::Same);
    EXPECT_EQ(Rig.Device.Output(0).Gain(), GainFor(1, 2));

    // A read-all learns all six.
    Rig.S.ReadAllPrograms();
    Rig.Settle();
    for (int p = 0; p < ProgramCount; ++p)
        EXPECT_NE(Rig.S.Stored().Image(p), nullptr) << p;
    EXPECT_EQ(Rig.S.Stored().Image(3)->Output(3).Delay(), 40);
}

TEST_P(StoredStateTest, AStoreThatTheLinkBreaksOffLeavesTheProgramUnknown) {
    Editor.Apply({0, Param::Gain, 0}, 300);
    Rig.S.StoreProgramToDevice(0);
    Rig.Ticks(2);
    Rig.S.CloseOpenLink();
    EXPECT_EQ(Now(), StoredState::Unknown);

    // A new link knows nothing of before; the connect's recall again.
    Rig.S.SwitchProgram(0);
    ASSERT_TRUE(Rig.Open(GetParam()));
    EXPECT_EQ(Rig.S.Stored().Image(0), nullptr);
    Rig.Settle();
    EXPECT_EQ(Now(), StoredState::Same);
}

// The comparison is the one a store makes true: a band bypassed at a gain it
// keeps for later is stored as a bypassed band at 0.0 dB.
TEST_P(StoredStateTest, EqBypassIsNotAChangeAndABypassedBandsGainIsNotStored) {
    Editor.Apply({3, Param::BandGain, 2}, 360);
    Rig.S.StoreProgramToDevice(0);
    Rig.Settle();
    CompareModes modes;
    modes.SetEqBypass(Rig.Device, true);
    SendChanges();
    EXPECT_EQ(Now(), StoredState::Changed); // what plays is not what is stored ...
    EXPECT_EQ(Rig.S.Stored().Compare(0, modes.ForStoring(Rig.Device)),
              StoredState::Same); // ... but what is kept
    modes.SetEqBypass(Rig.Device, false);
    EXPECT_EQ(Now(), StoredState::Same);

    Editor.Apply({3, Param::BandBypass, 2}, 1);
    EXPECT_EQ(Now(), StoredState::Changed);
    Rig.S.StoreProgramToDevice(0);
    Rig.Settle();
    Rig.S.ReadProgram(0);
    Rig.Settle();
    EXPECT_EQ(Rig.S.Stored().Image(0)->Output(1).Eq().Filter(2).GainCode(), EqGainCodeOf(0.0));
    EXPECT_EQ(Now(), StoredState::Same);
}

// On the wire: a switch sends the frames of what differs, and nothing else.
TEST_P(StoredStateTest, AnABSwitchSendsOnlyTheFramesOfTheDifferences) {
    CompareModes modes;
    modes.StartAb(Rig.Device, Editor.Steps());
    Editor.Apply({3, Param::Gain, 0}, 330);
    Editor.Apply({3, Param::Polarity, 0}, 1);
    Editor.Apply({0, Param::BandGain, 2}, 345);
    Editor.Apply({5, Param::LimRelease, 0}, 3);
    SendChanges();
    const CAudio_Data b = Rig.Device;

    std::vector<Wire> expected = {{TypeParameter, 0, 2}, {TypeParameter, 3, 8}, {TypeParameter, 5, 7}};
    for (int n = 0; n < 3; ++n) {
        const std::size_t from = Mark();
        ASSERT_EQ(modes.SwitchAb(Rig.Device, Editor).Outcome, EditOutcome::Applied);
        SendChanges();
        std::vector<Wire> sent = SentSince(from);
        std::sort(sent.begin(), sent.end(),
                  [](const Wire& x, const Wire& y) { return std::tie(x.A, x.B) < std::tie(y.A, y.B); });
        EXPECT_EQ(sent, expected) << n;
        // The device plays what the window shows.
        const CAudio_Data& shown = Rig.Device;
        EXPECT_EQ(Rig.Dev.Program(0).Output(1).Gain(), shown.Output(1).Gain()) << n;
        EXPECT_EQ(Rig.Dev.Program(0).Output(3).LimRelease(), shown.Output(3).LimRelease()) << n;
        EXPECT_EQ(Rig.Dev.Program(0).Input(0).Eq().Filter(2).GainCode(),
                  shown.Input(0).Eq().Filter(2).GainCode())
            << n;
    }
    EXPECT_EQ(modes.Live(), AbSide::A);
    EXPECT_EQ(Rig.Device.Output(1).Gain(), GainFor(0, 3));
    EXPECT_NE(Rig.Device.Stored(), b.Stored());
}

INSTANTIATE_TEST_SUITE_P(Links, StoredStateTest,
                         testing::Values(LinkKind::Serial, LinkKind::Network, LinkKind::Usb), KindName);

} // namespace
