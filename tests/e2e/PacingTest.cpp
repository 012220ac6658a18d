// The pace of the real periods. Times are recorded for the report, never
// asserted; what is asserted is the order of the frames and the ticks they
// went at, which no load can change.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>

#include "DeviceRun.h"
#include "E2eRig.h"
#include "FrameBuilders.h"

namespace {

TEST(Pacing, SynchronisingOverTcpTakesOneTickPerExchange) {
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    ProgramRig rig(ProgramRig::SettingsFor(sim, 0));
    QElapsedTimer clock;
    clock.start();
    long long syncTicks = -1;
    qint64 syncMs = 0;
    rig.OnceSynchronised([&] {
        syncTicks = rig.Driver->Ticks();
        syncMs = clock.elapsed();
    });
    ASSERT_TRUE(rig.Open(sim, Way::Tcp));
    ASSERT_TRUE(rig.RunUntil([&] { return syncTicks >= 0 || rig.Closed(); }));
    ASSERT_TRUE(rig.Sess.IsOpen()) << ::testing::PrintToString(rig.Messages());
    EXPECT_EQ(rig.Driver->TickMs(), 100);

    // Seven name requests and six recalls, in the workflow's order, each
    // sent once, at the first tick after the reply to the one before: a
    // reply may take any number of ticks, the next request never waits a
    // tick longer. The thirteenth reply ends it.
    const std::vector<FrameBytes> expected = AfterConnectRequests();
    ASSERT_GE(rig.Frames.size(), 2 * expected.size());
    long long answeredAt = 0; // the link opened before the first tick
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const LinkFrame& request = rig.Frames[2 * i];
        const LinkFrame& reply = rig.Frames[2 * i + 1];
        ASSERT_TRUE(request.Sent) << "frame " << 2 * i;
        ASSERT_FALSE(reply.Sent) << "frame " << 2 * i + 1;
        EXPECT_EQ(request.Bytes, expected[i]) << "request " << i;
        EXPECT_EQ(reply.Bytes[3], request.Bytes[3]) << "reply " << i;
        EXPECT_EQ(request.Tick, answeredAt + 1) << "request " << i;
        answeredAt = reply.Tick;
    }
    EXPECT_EQ(syncTicks, answeredAt);
    RecordProperty("SyncTicks", static_cast<int>(syncTicks));
    RecordProperty("SyncMs", static_cast<int>(syncMs));
    std::printf("connect to synchronised over TCP: %lld ticks, %lld ms\n", syncTicks,
                static_cast<long long>(syncMs));
}

TEST(Pacing, ReadAllOverATerminalAt9600Baud) {
    InProcessSim sim;
    sim.Device.AllPrograms() = DistinctPrograms();
    ASSERT_TRUE(sim.Start());
    DeviceTarget target;
    target.Type = DeviceTarget::Kind::Serial;
    target.Port = sim.PtyPath;
    CtlIo io;
    DeviceRun run(target, false, io);
    const std::string out = sim.Path("all.dia");
    run.SetProgramSetPath(out);
    QElapsedTimer clock;
    long long startTick = 0;
    qint64 readMs = 0;
    long long readTicks = 0;
    ASSERT_EQ(run.Run(
                  [&] {
                      clock.start();
                      startTick = run.Driver()->Ticks();
                      run.Sess().ReadAllPrograms();
                      return int{ExitOk};
                  },
                  [&] {
                      if (!run.ProgramSetSaved())
                          return false;
                      if (readMs == 0) {
                          readMs = clock.elapsed();
                          readTicks = run.Driver()->Ticks() - startTick;
                      }
                      return true;
                  }),
              ExitOk)
        << io.Err;
    sim.Stop();
    ProgramImages read;
    ASSERT_TRUE(LoadProgramSetFile(out, read).Ok);
    EXPECT_EQ(Encoded(read), Encoded(sim.Device.AllPrograms()));
    RecordProperty("ReadAllMs", static_cast<int>(readMs));
    std::printf(
        "read-all over a 9600 baud terminal: %lld ticks, %lld ms (wire minimum 4725 ms, pacing 7200 ms)\n",
        readTicks, static_cast<long long>(readMs));
}

} // namespace
