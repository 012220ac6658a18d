// A store that ends by closing the link: the close comes in the same call as
// the write of the last frame, so the link must let that frame out first.
// What the device holds is checked, not the trace, which shows a frame
// before it is written.

#include <gtest/gtest.h>

#include "E2eRig.h"

namespace {

class StoreAndClose : public ::testing::TestWithParam<Way> {};

TEST_P(StoreAndClose, TheLastFrameReachesTheDeviceBeforeTheLinkCloses) {
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    ProgramRig rig(ProgramRig::SettingsFor(sim, 20));
    const CAudio_Data image = DistinctPrograms()[4];
    const std::string name = "Third";
    bool asked = false;
    rig.OnceSynchronised([&] {
        rig.Image.AssignStored(image.Stored());
        rig.Image.SetProgramName(name);
        rig.Sess.StoreProgramToDevice(2); // program 3 as the user counts
        rig.Sess.CloseAfterStore();
        asked = true;
    });
    ASSERT_TRUE(rig.Open(sim, GetParam()));
    ASSERT_TRUE(rig.RunUntil([&] { return asked || rig.Closed(); }));
    ASSERT_TRUE(asked) << ::testing::PrintToString(rig.Messages());
    EXPECT_TRUE(rig.Sess.IsOpen()) << "not before the store has gone";
    ASSERT_TRUE(rig.RunUntilClosed());
    EXPECT_TRUE(rig.Messages().empty()) << ::testing::PrintToString(rig.Messages());

    // The device has every frame of it: the name and all six channels.
    std::vector<FrameBytes> received;
    ASSERT_TRUE(rig.RunUntil([&] {
        sim.OnSimThread([&](CSimServer&) { received = sim.Device.ReceivedFrames(); });
        return !received.empty() && received.back() == BuildInputStoreFrame(rig.Image, 2, 1);
    }));
    sim.Stop();
    EXPECT_EQ(sim.Device.Name(2), name);
    CAudio_Data expected = image;
    expected.SetProgramName(sim.Device.Program(2).ProgramName());
    const auto got = Encoded(sim.Device.Program(2));
    const auto want = Encoded(expected);
    EXPECT_EQ(got, want) << "first difference at byte " << FirstDifference(got, want);
    std::size_t stores = 0;
    for (const FrameBytes& f : received)
        stores += f[3] == TypeStore;
    EXPECT_EQ(stores, 6u);
}

INSTANTIATE_TEST_SUITE_P(Ways, StoreAndClose, ::testing::Values(Way::Tcp, Way::Pty),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return std::string(WayName(info.param));
                         });

} // namespace
