// The pace of the real periods. Times are recorded for the report, never
// asserted; tick counts are the pacing's own arithmetic and are.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>

#include "DeviceRun.h"
#include "E2eRig.h"

namespace {

TEST(Pacing, SynchronisingOverTcpTakesOneTickPerExchange) {
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    DeviceTarget target;
    target.Type = DeviceTarget::Kind::Tcp;
    target.Host = "127.0.0.1";
    target.Network.Port = sim.TcpPort;
    CtlIo io;
    DeviceRun run(target, false, io);
    QElapsedTimer clock;
    clock.start();
    qint64 syncMs = 0;
    ASSERT_EQ(run.Run(
                  [&] {
                      syncMs = clock.elapsed();
                      return int{ExitOk};
                  },
                  {}),
              ExitOk)
        << io.Err;
    // Seven name requests and six recalls, each sent at a tick and answered
    // before the next: the thirteenth reply ends it.
    EXPECT_EQ(run.SyncTicks(), 13);
    RecordProperty("SyncMs", static_cast<int>(syncMs));
    std::printf("connect to synchronised over TCP: %lld ticks, %lld ms\n", run.SyncTicks(),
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
