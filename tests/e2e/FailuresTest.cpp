// Devices that misbehave: late, choppy, noisy, silent, gone.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <regex>
#include <sstream>

#include "Command.h"
#include "DeviceRun.h"
#include "E2eRig.h"
#include "FrameBuilders.h"
#include "FrameScanner.h"
#include "UsbLink.h"

namespace {

// Fast ticks, so that 80 ticks of silence pass quickly. Nothing is checked
// against the clock: a test holds however late the ticks and the replies come.
constexpr int FastTickMs = 5;

// qb760ctl's target for the device's network ports.
DeviceTarget TcpTarget(const InProcessSim& sim) {
    DeviceTarget t;
    t.Type = DeviceTarget::Kind::Tcp;
    t.Host = "127.0.0.1";
    t.Network.Port = sim.TcpPort;
    t.Network.ReconnectPort = sim.ReconnectPort;
    t.TickMs = FastTickMs;
    return t;
}

// After any failure the program goes on: a fresh device answers a fresh command.
void ExpectStillResponsive() {
    InProcessSim fresh;
    ASSERT_TRUE(fresh.Start());
    CtlIo io;
    EXPECT_EQ(fresh.Ctl(Way::Tcp, {"info", "--tick-ms", "10"}, io), ExitOk) << io.Err;
}

class NoisyDevice : public ::testing::TestWithParam<Way> {};

TEST_P(NoisyDevice, SplitRepliesAndNoiseBetweenThemChangeNothing) {
    SimOptions options = InProcessSim::Options();
    options.SplitSize = 5;
    options.Garbage = true;
    InProcessSim sim(options);
    sim.Device.AllPrograms() = DistinctPrograms();
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    CtlIo io;
    const std::string out = sim.Path("all.dia");
    ASSERT_EQ(sim.Ctl(GetParam(), {"read-all", out, "--tick-ms", "20"}, io), ExitOk) << io.Err;
    sim.Stop();
    ProgramImages read;
    ASSERT_TRUE(LoadProgramSetFile(out, read).Ok);
    EXPECT_EQ(Encoded(read), Encoded(sim.Device.AllPrograms()));
    EXPECT_EQ(io.Err, "");
}

INSTANTIATE_TEST_SUITE_P(Ways, NoisyDevice, ::testing::Values(Way::Tcp, Way::Pty, Way::Usb),
                         [](const auto& info) { return std::string(WayName(info.param)); });

// What the host's USB reader gets from a noisy device: every reply whole,
// with noise in the padding after it and in reports of its own before it.
TEST(NoisyUsbDevice, PutsNoiseInThePaddingAndInReportsOfTheirOwn) {
    SimOptions options = InProcessSim::Options();
    options.Garbage = true;
    InProcessSim sim(options);
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    const std::string path = sim.Opts.UsbSocket.toStdString();
    const std::unique_ptr<HidAccess> hid = MakeSimHidAccess(path);
    ASSERT_EQ(hid->Open(path), HidOpenStatus::Opened);

    // Six name requests go past every noise piece once; an upload is
    // acknowledged, then answered with a channel of two reports.
    std::array<std::uint8_t, NameTextLength> deviceName{};
    WriteName("QB760", deviceName);
    const FrameBytes nameReply = MakeFrame(TypeNameRequest, 0, DeviceNameIndex, deviceName, ShortFrameLength);
    std::vector<FrameBytes> requests(6, BuildNameRequest(DeviceNameIndex));
    requests.push_back(BuildChannelRequest(2, 3, TypeUpload));
    const std::size_t replies = requests.size() + 1;

    FrameScanner splitter(FrameDirection::FromDevice);
    std::vector<FrameBytes> frames;
    std::vector<std::vector<std::uint8_t>> reports;
    for (const FrameBytes& request : requests) {
        std::vector<std::uint8_t> report(CUsbLink::ReportLength, 0);
        std::copy(request.begin(), request.end(), report.begin() + 1);
        ASSERT_TRUE(hid->Write(report));
        const std::size_t want = frames.size() + (request[3] == TypeUpload ? 2 : 1);
        while (frames.size() < want) {
            std::vector<std::uint8_t> data(CUsbLink::ReportDataLength, 0);
            ASSERT_EQ(hid->Read(data, 5000), CUsbLink::ReportDataLength) << "after " << frames.size();
            reports.push_back(data);
            for (FrameBytes& frame : splitter.Feed(data))
                frames.push_back(std::move(frame));
        }
    }
    ASSERT_EQ(frames.size(), replies);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(frames[i], nameReply) << "reply " << i;
    EXPECT_EQ(frames[6][3], TypeAck);
    EXPECT_EQ(frames[7][3], TypeUpload);

    // Report by report: a reply's first report starts with it, its last has
    // noise after it; any other report is noise alone.
    const auto noisyAfter = [](const std::vector<std::uint8_t>& report, std::size_t used) {
        return std::any_of(report.begin() + static_cast<std::ptrdiff_t>(used), report.end(),
                           [](std::uint8_t b) { return b != 0; });
    };
    std::size_t replyStarts = 0, noiseReports = 0, noisyPaddings = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto& report = reports[i];
        const int length = std::all_of(report.begin(), report.begin() + SyncLength,
                                       [](std::uint8_t b) { return b == SyncByte; })
                               ? ReplyLength(report[SyncLength])
                               : 0;
        if (length == 0) {
            ++noiseReports;
            continue;
        }
        ++replyStarts;
        if (length > CUsbLink::ReportDataLength) {
            ASSERT_LT(i + 1, reports.size());
            ++i;
        }
        const std::size_t used = static_cast<std::size_t>((length - 1) % CUsbLink::ReportDataLength + 1);
        noisyPaddings += noisyAfter(reports[i], used) ? 1 : 0;
    }
    EXPECT_EQ(replyStarts, replies);
    EXPECT_EQ(noiseReports, replies);
    EXPECT_EQ(noisyPaddings, replies);
    hid->Close();
}

struct SilentCase {
    Way Link;
    const char* Message;
    int Sends; // how often the unanswered frame goes out
    int Again; // ticks from one send to the next; network: at least, for the reconnection comes between
    int Close; // ticks from the last send to the close
};

void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << WayName(c.Link);
}

// The frames the driver wrote, in order.
std::vector<FrameBytes> Written(const ProgramRig& rig) {
    std::vector<FrameBytes> frames;
    for (const LinkFrame& f : rig.Frames)
        if (f.Sent)
            frames.push_back(f.Bytes);
    return frames;
}

class SilentDevice : public ::testing::TestWithParam<SilentCase> {};

// Checked by the ticks and the frames alone: a device slow to answer under
// load may cost a resend before the silence, never a wrong verdict.
TEST_P(SilentDevice, GetsTheResendsThenTheCloseWithTheLinksMessage) {
    const SilentCase& c = GetParam();
    SimOptions options = InProcessSim::Options();
    options.SilentAfter = 13; // answers the synchronisation, then hangs
    options.PtyByteMicros = 0;
    InProcessSim sim(options);
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    ProgramRig rig(ProgramRig::SettingsFor(sim, FastTickMs));
    rig.OnceSynchronised([&] { rig.Sess.ReadAllPrograms(); });
    ASSERT_TRUE(rig.Open(sim, c.Link));
    ASSERT_TRUE(rig.RunUntilClosed());
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{c.Message});
    EXPECT_FALSE(rig.Driver->IsTicking());
    if (c.Link != Way::Usb) { // a USB close keeps the queue for the next opening
        EXPECT_TRUE(rig.Sess.Command().Queue().Empty());
    }
    sim.Stop();

    // After the device's last reply: one frame, again each time its time-out
    // came, and the close at the last one's.
    const std::vector<LinkFrame> unanswered = rig.SentSinceLastReply();
    ASSERT_EQ(unanswered.size(), static_cast<std::size_t>(c.Sends));
    for (std::size_t i = 1; i < unanswered.size(); ++i) {
        EXPECT_EQ(unanswered[i].Bytes, unanswered[0].Bytes);
        const long long gap = unanswered[i].Tick - unanswered[i - 1].Tick;
        if (c.Link == Way::Tcp)
            EXPECT_GE(gap, c.Again) << "send " << i;
        else
            EXPECT_EQ(gap, c.Again) << "send " << i;
    }
    EXPECT_EQ(rig.ClosedAtTick - unanswered.back().Tick, c.Close);
    // The device got each of them, and everything before them.
    EXPECT_EQ(sim.Device.ReceivedFrames(), Written(rig));
    EXPECT_GE(sim.Device.ReceivedFrames().size(), 13u + static_cast<std::size_t>(c.Sends));
    if (c.Link == Way::Tcp) {
        // Each time-out but the last reconnects, to the reconnection port.
        EXPECT_EQ(sim.ConnectionsOnTcpPort, 1);
        EXPECT_EQ(sim.ConnectionsOnReconnectPort, rig.State.NetReconnects - 1);
        EXPECT_GE(rig.State.NetReconnects, Session::MaxNetTimeouts);
    }
    ExpectStillResponsive();
}

// Serial: sent again at the tick after the 40th, closed above 80. Network:
// above 80 ticks a reconnection, then the frame again, the fourth time-out
// closes. USB: written again from its first byte at the 100th tick, closed
// above 200.
INSTANTIATE_TEST_SUITE_P(Links, SilentDevice,
                         ::testing::Values(SilentCase{Way::Pty, "Unable to Open COM-Port", 2, 41, 41},
                                           SilentCase{Way::Tcp, "Unable to Open NetWork", 4, 82, 81},
                                           SilentCase{Way::Usb, "Unable to Open USB", 2, 100, 100}),
                         [](const auto& info) { return std::string(WayName(info.param.Link)); });

// qb760ctl at its own period: the device's last frames are the unanswered
// one twice, then the program gives up with the serial message.
TEST(SilentDeviceAtTheRealPeriod, GetsTheHeadTwiceAndQb760ctlEndsWithTheSerialMessage) {
    SimOptions options = InProcessSim::Options();
    options.SilentAfter = 13;
    InProcessSim sim(options);
    ASSERT_TRUE(sim.Start());
    CtlIo io;
    EXPECT_EQ(sim.Ctl(Way::Pty, {"read-all", sim.Path("never.dia")}, io), ExitDevice);
    EXPECT_EQ(io.Err, "read-all: 0 of 36 frames acknowledged; " + sim.Path("never.dia") +
                          " was not written\nUnable to Open COM-Port\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(sim.Path("never.dia"))));
    sim.Stop();
    const auto& frames = sim.Device.ReceivedFrames();
    ASSERT_GE(frames.size(), 15u);
    const std::size_t last = frames.size() - 1;
    EXPECT_EQ(frames[last], frames[last - 1]);
    EXPECT_NE(frames[last - 2], frames[last]);
}

TEST(RefusedConnection, EndsWithTheNetworkMessageAndNothingQueued) {
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    DeviceTarget target = TcpTarget(sim);
    sim.Stop(); // nobody listens any more
    CtlIo io;
    DeviceRun run(target, false, io);
    EXPECT_EQ(run.Run({}, {}), ExitDevice);
    EXPECT_EQ(io.Err, "Unable to Open NetWork\n");
    EXPECT_FALSE(run.Sess().IsOpen());
    EXPECT_TRUE(run.Sess().Command().Queue().Empty());
    ExpectStillResponsive();
}

struct BreakCase {
    const char* What;
    Way Link;
    bool Reset;
    const char* Message;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.What;
}

class BrokenMidFrame : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BrokenMidFrame, EndsWithTheLinksMessageAndLeavesTheProgramReadyForTheNextDevice) {
    const BreakCase& c = GetParam();
    SimOptions options = InProcessSim::Options();
    options.DropAfter = 8; // half of the first recall reply, then gone
    options.DropByReset = c.Reset;
    options.ReconnectPort = -1; // and no reconnection taken either
    options.PtyByteMicros = 0;
    InProcessSim sim(options);
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    ProgramRig rig(ProgramRig::SettingsFor(sim, FastTickMs));
    ASSERT_TRUE(rig.Open(sim, c.Link));
    ASSERT_TRUE(rig.RunUntilClosed());
    EXPECT_FALSE(rig.Synchronised());
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{c.Message});
    EXPECT_LT(rig.ClosedAtTick, Session::GiveUpTicks) << "when it went, not at the time-out";
    EXPECT_TRUE(rig.Sess.Command().Queue().Empty());
    EXPECT_FALSE(rig.Driver->IsTicking());

    // Nothing runs on: no ticks, no news, no second message, and the loop
    // rests between heartbeats instead of spinning on a dead descriptor.
    const long long ticks = rig.Driver->Ticks();
    const int activities = rig.Activities;
    const int turns = 50;
    EXPECT_GT(HeartbeatTurns(turns), turns * 3 / 4);
    EXPECT_EQ(rig.Driver->Ticks(), ticks);
    EXPECT_EQ(rig.Activities, activities);
    EXPECT_EQ(rig.Messages().size(), 1u);

    // The same session and driver take the next device, on a terminal.
    SimOptions freshOptions = InProcessSim::Options();
    freshOptions.PtyByteMicros = 0;
    InProcessSim fresh(freshOptions);
    fresh.Device.SetName(DeviceNameIndex, "Fresh");
    ASSERT_TRUE(fresh.Start()) << fresh.Error.toStdString();
    ASSERT_TRUE(rig.Open(fresh, Way::Pty));
    EXPECT_TRUE(rig.Driver->IsTicking());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Synchronised() || rig.Closed(); }));
    EXPECT_TRUE(rig.Sess.IsOpen());
    EXPECT_EQ(rig.Sess.DeviceNames()[DeviceNameIndex], "Fresh");
    EXPECT_EQ(rig.Messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Links, BrokenMidFrame,
                         ::testing::Values(BreakCase{"TcpReset", Way::Tcp, true, "Unable to Open NetWork"},
                                           BreakCase{"TcpClosed", Way::Tcp, false, "Unable to Open NetWork"},
                                           BreakCase{"PtyVanished", Way::Pty, true,
                                                     "Unable to Open COM-Port"}),
                         [](const auto& info) { return std::string(info.param.What); });

// The device ends a working connection, in order or by a reset: the
// session reconnects at once, as at a time-out, sends the head again on the
// reconnection port and goes on; refused there, it closes with the link's
// message. Either long before a time-out would have come.
struct GoneCase {
    const char* What;
    bool Reset;
    bool Reconnection;
};

void PrintTo(const GoneCase& c, std::ostream* os) {
    *os << c.What;
}

class ConnectionGone : public ::testing::TestWithParam<GoneCase> {};

TEST_P(ConnectionGone, ReconnectsAtOnceOrClosesWithTheLinksMessage) {
    const GoneCase& c = GetParam();
    SimOptions options = InProcessSim::Options();
    if (!c.Reconnection)
        options.ReconnectPort = -1;
    InProcessSim sim(options);
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    ProgramRig rig(ProgramRig::SettingsFor(sim, 20));
    ASSERT_TRUE(rig.Open(sim, Way::Tcp));
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Synchronised() || rig.Closed(); }));
    ASSERT_TRUE(rig.Synchronised());
    const long long goneAt = rig.Driver->Ticks();
    sim.OnSimThread([&](CSimServer& s) { c.Reset ? s.ResetTcpClients() : s.CloseTcpClients(); });
    ASSERT_TRUE(rig.RunUntil([&] { return rig.State.NetReconnects > 0 || rig.Closed(); }));
    EXPECT_LT(rig.Driver->Ticks() - goneAt, Session::GiveUpTicks);
    EXPECT_EQ(rig.State.NetReconnects, 1);
    if (!c.Reconnection) {
        ASSERT_TRUE(rig.RunUntilClosed());
        EXPECT_LT(rig.ClosedAtTick - goneAt, Session::GiveUpTicks);
        EXPECT_EQ(rig.Messages(), std::vector<std::string>{"Unable to Open NetWork"});
        return;
    }
    const std::size_t frames = rig.Frames.size();
    ASSERT_TRUE(rig.RunUntil([&] {
        return rig.Closed() || std::count_if(rig.Frames.begin() + static_cast<long>(frames), rig.Frames.end(),
                                             [](const LinkFrame& f) { return !f.Sent; }) >= 3;
    }));
    EXPECT_TRUE(rig.Sess.IsOpen());
    EXPECT_TRUE(rig.Messages().empty());
    EXPECT_EQ(rig.State.NetTimeouts, 0) << "answered again";
    sim.Stop();
    EXPECT_EQ(sim.ConnectionsOnTcpPort, 1);
    EXPECT_EQ(sim.ConnectionsOnReconnectPort, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, ConnectionGone,
                         ::testing::Values(GoneCase{"ClosedReconnects", false, true},
                                           GoneCase{"ResetReconnects", true, true},
                                           GoneCase{"ClosedNoReconnection", false, false},
                                           GoneCase{"ResetNoReconnection", true, false}),
                         [](const auto& info) { return std::string(info.param.What); });

enum class Fault { Silent, Drop, ProgramChange };

// A device that fails part-way through a command: falls silent or breaks
// the link after a number of frames (13 synchronise, then one status poll
// comes before the command's own frames), or switches programs.
struct CutCase {
    const char* What;
    Way Link;
    Fault Kind;
    int After; // frames answered in full
    std::vector<std::string> Command;
    const char* Note; // the line before the message, as a pattern
    const char* Message;
    int Lines = 0; // printed on standard output
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.What;
}

class CutOff : public ::testing::TestWithParam<CutCase> {};

// Never a success after a failure, and a line that says how far the command
// got, counted in the frames the device answered, then the link's message.
TEST_P(CutOff, FailsWithHowFarItGotThenTheLinksMessage) {
    const CutCase& c = GetParam();
    SimOptions options = InProcessSim::Options();
    options.PtyByteMicros = 0;
    if (c.Kind == Fault::Silent)
        options.SilentAfter = c.After;
    if (c.Kind == Fault::Drop)
        options.DropAfter = c.After;
    // A monitor takes the reconnection, so its silence outlasts a time-out
    // that a reconnection hides; a transfer is cut off at its first time-out.
    if (c.Command[0] != "monitor")
        options.ReconnectPort = -1;
    InProcessSim sim(options);
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    if (c.Kind == Fault::ProgramChange)
        sim.OnSimThread([&](CSimServer&) { sim.Device.ChangeProgramAtNextStatus(3); });
    ASSERT_TRUE(SaveProgramFile(sim.Path("p.dat"), DistinctPrograms()[2]).Ok);
    ASSERT_TRUE(SaveProgramSetFile(sim.Path("set.dia"), DistinctPrograms()).Ok);

    std::vector<std::string> command = c.Command;
    for (std::string& a : command)
        if (a == "FILE")
            a = sim.Path(command[0] == "store" ? "p.dat" : "set.dia");
    command.insert(command.end(), {"--tick-ms", std::to_string(FastTickMs)});
    CtlIo io;
    EXPECT_EQ(sim.Ctl(c.Link, command, io), ExitDevice) << io.Err;
    const std::regex err(std::string(c.Note) + "\n" + c.Message + "\n");
    EXPECT_TRUE(std::regex_match(io.Err, err)) << io.Err;
    EXPECT_EQ(std::count(io.Out.begin(), io.Out.end(), '\n'), c.Lines) << io.Out;
}

const char* const NetworkGone = "Unable to Open NetWork";
const char* const SerialGone = "Unable to Open COM-Port";
const std::vector<std::string> Monitor{"monitor", "--seconds", "0.6"};
const char* const MonitorCut =
    "monitor: 7 status polls answered(; none in the last [0-9.]+ s| before the link failed)";
const std::vector<std::string> Store{"store", "FILE", "--program", "3"};
const char* const StoreCut =
    "store program 3: 2 of 7 frames acknowledged; program 3 on the device is incomplete";
const std::vector<std::string> SendSet{"send-set", "FILE"};
const char* const SendSetCut =
    "send-set: 17 of 42 frames acknowledged; programs 1 to 2 stored, program 3 on the device is incomplete";
const std::vector<std::string> Verify{"store", "FILE", "--program", "3", "--verify"};
const char* const ReadBackCut = "store program 3: 7 of 7 frames acknowledged; program 3 stored; the "
                                "read-back failed, so it is not verified";
const std::vector<std::string> Set{"set", "Out1", "gain", "-3"};
const char* const SetBeforeConnected = "set: 0 frames acknowledged; the link failed while connecting "
                                       "\\(9 of 13 frames acknowledged\\), so nothing was changed";
const char* const SetBeforeAnswered =
    "set: 0 of 1 frame acknowledged; not all of the changes reached the device";

INSTANTIATE_TEST_SUITE_P(
    Commands, CutOff,
    ::testing::Values(
        CutCase{"MonitorSilentTcp", Way::Tcp, Fault::Silent, 20, Monitor, MonitorCut, NetworkGone, 7},
        CutCase{"MonitorDroppedTcp", Way::Tcp, Fault::Drop, 20, Monitor, MonitorCut, NetworkGone, 7},
        CutCase{"MonitorSilentPty", Way::Pty, Fault::Silent, 20, Monitor, MonitorCut, SerialGone, 7},
        CutCase{"MonitorDroppedPty", Way::Pty, Fault::Drop, 20, Monitor, MonitorCut, SerialGone, 7},
        CutCase{"StoreSilentTcp", Way::Tcp, Fault::Silent, 16, Store, StoreCut, NetworkGone},
        CutCase{"StoreDroppedPty", Way::Pty, Fault::Drop, 16, Store, StoreCut, SerialGone},
        CutCase{"SendSetDroppedTcp", Way::Tcp, Fault::Drop, 31, SendSet, SendSetCut, NetworkGone},
        CutCase{"SendSetSilentPty", Way::Pty, Fault::Silent, 31, SendSet, SendSetCut, SerialGone},
        // The store in full, then the read-back's name and one channel.
        CutCase{"ReadBackSilentTcp", Way::Tcp, Fault::Silent, 23, Verify, ReadBackCut, NetworkGone},
        CutCase{"ReadBackDroppedPty", Way::Pty, Fault::Drop, 23, Verify, ReadBackCut, SerialGone},
        CutCase{"SetBeforeConnected", Way::Pty, Fault::Silent, 9, Set, SetBeforeConnected, SerialGone},
        // The poll after the synchronisation goes before the change and
        // brings the news; the command is not finished by the change.
        CutCase{"SetAtAProgramChange", Way::Tcp, Fault::ProgramChange, 0, Set, SetBeforeAnswered,
                "qb760ctl: the device switched to program 4"}),
    [](const auto& info) { return std::string(info.param.What); });

struct FollowCase {
    const char* What;
    bool Json;
    const char* Status; // a status line of program 4, as a pattern
    const char* Change;
};

void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.What;
}

class MonitorAtAProgramChange : public ::testing::TestWithParam<FollowCase> {};

// The monitor reports the change, reads the new program as at connect, and
// watches on; its program column follows.
TEST_P(MonitorAtAProgramChange, PrintsTheChangeAndWatchesOn) {
    const FollowCase& c = GetParam();
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    sim.OnSimThread([&](CSimServer&) { sim.Device.ChangeProgramAtNextStatus(3); });
    CtlIo io;
    std::vector<std::string> command{"monitor", "--seconds", "0.5", "--tick-ms", "10"};
    if (c.Json)
        command.push_back("--json");
    EXPECT_EQ(sim.Ctl(Way::Tcp, command, io), ExitOk) << io.Err;
    EXPECT_EQ(io.Err, "");
    std::vector<std::string> lines;
    std::istringstream out(io.Out);
    for (std::string text; std::getline(out, text);)
        lines.push_back(text);
    ASSERT_GE(lines.size(), 3u) << io.Out;
    EXPECT_EQ(lines[1], c.Change);
    lines.erase(lines.begin() + 1);
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, std::regex(c.Status))) << line;
    sim.Stop();

    // Program 4 read by recall, channel by channel, and the polls after it.
    const auto& frames = sim.Device.ReceivedFrames();
    const auto recall = std::find(frames.begin(), frames.end(), BuildChannelRequest(3, 0, TypeRecall));
    ASSERT_NE(recall, frames.end());
    ASSERT_GE(frames.end() - recall, CAudio_Data::ChannelCount + 1);
    for (int ch = 0; ch < CAudio_Data::ChannelCount; ++ch)
        EXPECT_EQ(recall[ch], BuildChannelRequest(3, ch, TypeRecall));
    EXPECT_EQ(frames.back()[3], TypeStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MonitorAtAProgramChange,
    ::testing::Values(FollowCase{"Text", false, "levels( -?[0-9]+){6} program 4",
                                 "program changed from 1 to 4"},
                      FollowCase{"Json", true, R"(\{"levels":\[-?[0-9]+(,-?[0-9]+){5}\],"program":4\})",
                                 R"({"programChange":{"from":1,"to":4}})"}),
    [](const auto& info) { return std::string(info.param.What); });

} // namespace
