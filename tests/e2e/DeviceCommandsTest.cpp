// qb760ctl's device commands against the simulated device, on every way.

#include <gtest/gtest.h>

#include <QFile>
#include <regex>
#include <sstream>

#include "Audio_Data.h"
#include "DemoDevice.h"
#include "E2eRig.h"
#include "FrameBuilders.h"

namespace {

// Each test instance gets a fresh simulated device and output capture.
class EveryWay : public ::testing::TestWithParam<Way> {
protected:
    InProcessSim Sim;
    CtlIo Io;
};

TEST_P(EveryWay, InfoReadsTheNamesAndTheProgramInUseInTheOrderOfTheWorkflow) {
    // The name stored at DeviceNameIndex is what the JSON reports as "device".
    Sim.Device.SetName(DeviceNameIndex, "Hall A");
    Sim.Device.SetName(4, "Talk");
    // Zero-based index 2 is reported as currentProgram 3.
    Sim.Device.SetCurrentProgram(2);
    ASSERT_TRUE(Sim.Start()) << Sim.Error.toStdString();
    ASSERT_EQ(Sim.Ctl(GetParam(), {"info", "--json"}, Io), ExitOk) << Io.Err;
    EXPECT_EQ(Io.Out,
              "{\"changedSinceStored\":false,\"currentProgram\":3,\"device\":\"Hall A\","
              "\"programs\":[\"Program1\",\"Program2\",\"Program3\",\"Program4\",\"Talk\",\"Program6\"]}\n");
    EXPECT_EQ(Io.Err, "");

    // Name requests 7, 0..5, a status poll that tells the program in use,
    // then its recall channel by channel (the device stays on it), and
    // nothing but polls besides.
    Sim.Stop();
    EXPECT_EQ(Sim.Device.CurrentProgram(), 2);
    const std::vector<FrameBytes> expected = AfterConnectRequests(2);
    // The name requests: the device name plus one per program, seven in all.
    const std::size_t names = ProgramCount + 1;
    std::vector<FrameBytes> requests;
    bool polledFirst = false;
    for (const FrameBytes& f : Sim.Device.ReceivedFrames()) {
        // A poll counts as early only while at most `names` non-poll requests have been seen. With
        // seven names, the poll must come before the first recall frame, which is the eighth
        // request.
        if (f == BuildStatusPoll())
            polledFirst = polledFirst || requests.size() <= names;
        else
            requests.push_back(f);
    }
    EXPECT_EQ(requests, expected);
    EXPECT_TRUE(polledFirst) << "the program in use is asked before it is read";
}

TEST_P(EveryWay, ReadAllWritesTheDevicesSixPrograms) {
    Sim.Device.AllPrograms() = DistinctPrograms();
    const std::string out = Sim.Path("all.dia");
    ASSERT_TRUE(Sim.Start()) << Sim.Error.toStdString();
    ASSERT_EQ(Sim.Ctl(GetParam(), {"read-all", out, "--tick-ms", "20"}, Io), ExitOk) << Io.Err;
    Sim.Stop();
    ProgramImages read;
    ASSERT_TRUE(LoadProgramSetFile(out, read).Ok);
    const auto got = Encoded(read);
    const auto want = Encoded(Sim.Device.AllPrograms());
    // gtest builds the streamed message only when the check fails, so got[at] is read only when
    // the encodings differ.
    const std::size_t at = FirstDifference(got, want);
    EXPECT_EQ(got, want) << "first difference at byte " << at << ": " << int(got[at]) << " vs "
                         << int(want[at]);
}

TEST_P(EveryWay, StoreMakesTheDevicesProgramEqualToTheFile) {
    const CAudio_Data image = DistinctPrograms()[3];
    const std::string file = Sim.Path("p.dat");
    ASSERT_TRUE(SaveProgramFile(file, image).Ok);
    ASSERT_TRUE(Sim.Start()) << Sim.Error.toStdString();
    ASSERT_EQ(Sim.Ctl(GetParam(), {"store", file, "--program", "5", "--tick-ms", "20"}, Io), ExitOk)
        << Io.Err;
    Sim.Stop();
    EXPECT_EQ(Encoded(Sim.Device.Program(4)), Encoded(image));
    // The device takes the name carried by the image, DistinctPrograms()[3].
    EXPECT_EQ(Sim.Device.Name(4), "Set4");
    const CSimDevice untouched;
    // A default CSimDevice gives the values that index 3 had before the store.
    EXPECT_EQ(Encoded(Sim.Device.Program(3)), Encoded(untouched.Program(3))); // no other program touched
}

TEST_P(EveryWay, SendSetMakesTheDevicesProgramsEqualToTheFileButKeepsTheirNames) {
    ProgramImages set = DistinctPrograms();
    const std::string file = Sim.Path("set.dia");
    ASSERT_TRUE(SaveProgramSetFile(file, set).Ok);
    ASSERT_TRUE(Sim.Start()) << Sim.Error.toStdString();
    ASSERT_EQ(Sim.Ctl(GetParam(), {"send-set", file, "--tick-ms", "20"}, Io), ExitOk) << Io.Err;
    Sim.Stop();
    // The program names on the device are the device's own.
    for (int p = 0; p < ProgramCount; ++p)
        set[static_cast<std::size_t>(p)].SetProgramName("Program" + std::to_string(p + 1));
    EXPECT_EQ(Encoded(Sim.Device.AllPrograms()), Encoded(set));
}

TEST_P(EveryWay, SetChangesTheLiveProgramAsTheEditorBoxesWould) {
    ASSERT_TRUE(Sim.Start()) << Sim.Error.toStdString();
    ASSERT_EQ(Sim.Ctl(GetParam(),
                      {"set",      "Out1", "gain",          "-3.0", "mute",      "on",  "name",    "Main",
                       "eq2-gain", "6",    "eq2-freq",      "1000", "eq2-bw",    "0.5", "hp-freq", "8000",
                       "hp-align", "L_R",  "limit-release", "16X",  "--tick-ms", "20"},
                      Io),
              ExitOk)
        << Io.Err;
    Sim.Stop();
    const CAudio_OutData& out1 = Sim.Device.Program(0).Output(0);
    // The expected values are the device codes that the given texts must become. "mute on" reads
    // as On() == 0, and eq2 is Filter(1), zero-based.
    EXPECT_EQ(out1.Gain(), 370);
    EXPECT_EQ(out1.On(), 0);
    EXPECT_EQ(out1.Name(), "Main");
    EXPECT_EQ(out1.LimRelease(), 4);
    const CFilter& band = out1.Eq().Filter(1);
    EXPECT_EQ(band.GainCode(), 360);
    EXPECT_EQ(band.Bypass(), 0);
    EXPECT_EQ(band.Freq(), 1000);
    EXPECT_EQ(band.BandwidthCode(), 45);
    // The crossover walks there an octave a frame and arrives.
    EXPECT_EQ(out1.Eq().HighPass().Freq(), 8000);
    EXPECT_EQ(out1.Eq().HighPass().XoverType(), 0);
    // Linked pairs are not implied: Out2 is as it was.
    const CAudio_OutData& out2 = Sim.Device.Program(0).Output(1);
    const CSimDevice untouched;
    const CAudio_OutData& fresh = untouched.Program(0).Output(1);
    EXPECT_EQ(out2.Gain(), fresh.Gain());
    EXPECT_EQ(out2.On(), fresh.On());
    EXPECT_EQ(out2.Eq().Filter(1).GainCode(), fresh.Eq().Filter(1).GainCode());
}

// copy FROM TO: the window's channel copy, with the same frames on the wire.
TEST_P(EveryWay, CopyMakesTheTargetHoldTheSourcesSettings) {
    // Out3, the source, is given values that differ from the fresh ones. Out1's source and CHB's
    // gain are set too, so the copies can be seen.
    CAudio_OutData& out3 = Sim.Device.Program(0).Output(2);
    out3.SetGain(250);
    out3.SetPolarity(1);
    out3.Eq().Filter(2).SetGainCode(350);
    out3.SetName("Source");
    Sim.Device.Program(0).Output(0).SetSource(2);
    Sim.Device.Program(0).Input(1).SetGain(123);
    ASSERT_TRUE(Sim.Start()) << Sim.Error.toStdString();
    ASSERT_EQ(Sim.Ctl(GetParam(), {"copy", "Out3", "Out1", "--tick-ms", "20"}, Io), ExitOk) << Io.Err;
    ASSERT_EQ(Sim.Ctl(GetParam(), {"copy", "chb", "cha", "--tick-ms", "20"}, Io), ExitOk) << Io.Err;
    Sim.Stop();
    const CAudio_OutData& out1 = Sim.Device.Program(0).Output(0);
    EXPECT_EQ(out1.Gain(), 250);
    EXPECT_EQ(out1.Polarity(), 1);
    EXPECT_EQ(out1.Eq().Filter(2).GainCode(), 350);
    EXPECT_EQ(out1.Name(), "Out1") << "the target keeps its name";
    // Source 2 was set on Out1 before the copy and survives it.
    EXPECT_EQ(out1.Source(), 2) << "and its source";
    EXPECT_EQ(Sim.Device.Program(0).Input(0).Gain(), 123);
    // The whole-channel frames the window sends: Out1's, then CHA's and CHA's again.
    std::vector<FrameBytes> stores;
    // Byte 3 is the frame type. Byte 4 is 2 for Out1 and 0 for CHA, as the checks below expect.
    for (const FrameBytes& f : Sim.Device.ReceivedFrames())
        if (f[3] == TypeStore)
            stores.push_back(f);
    ASSERT_EQ(stores.size(), 3u);
    EXPECT_EQ(stores[0][4], 2);
    EXPECT_EQ(stores[1][4], 0);
    EXPECT_EQ(stores[2][4], 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, EveryWay, ::testing::Values(Way::Tcp, Way::Pty, Way::Usb),
                         [](const auto& info) { return std::string(WayName(info.param)); });

} // namespace

namespace {

TEST(SetRefusals, AValueTheEditorBoxWouldRefuseSendsNothingAndIsAUsageError) {
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    // Each refused change comes after one that would be taken: nothing of
    // the command line may reach the device.
    const std::vector<std::vector<std::string>> refused = {
        {"Out1", "gain", "13"}, // above +12.0 dB
        {"CHA", "gain", "loud"},
        {"Out2", "eq7-gain", "1"}, // no band 7
        {"Out1", "eq1-type", "Notch"},
        {"CHA", "limit-attack", "5"},   // the inputs have a gate
        {"Out3", "gate-release", "2X"}, // the outputs have a limiter
        {"CHB", "source", "A"},
        {"Out1", "hp-freq", "30000"},
        {"Out4", "lp-freq", "10"},
        {"Out1", "name", "Ninechars"},
        {"CHA", "eq3-bw", "4"},
        {"Out2", "delay-cm", "99999"}, // beyond the longest delay: refused, not clamped
        {"Out2", "delay", "nan"},
        {"CHB", "gain", "inf"},
        {"Out1", "eq2-type", "Hi", "eq2-freq", "1000"}, // a high shelf (made so just before) starts at 2 kHz
    };
    for (const auto& change : refused) {
        CtlIo io;
        std::vector<std::string> args = {"set", change[0], "mute", "on"};
        args.insert(args.end(), change.begin() + 1, change.end());
        args.insert(args.end(), {"--tick-ms", "10"});
        const std::string& param = change[change.size() - 2];
        EXPECT_EQ(sim.Ctl(Way::Tcp, args, io), ExitUsage) << param << " " << change.back();
        EXPECT_TRUE(io.Err.rfind("qb760ctl: ", 0) == 0 && io.Err.find(param) != std::string::npos) << io.Err;
    }
    sim.Stop();
    // Refused before any link was opened.
    EXPECT_EQ(sim.ConnectionsOnTcpPort, 0);
    // Since no frames and no connections were seen, the refusal came before any link was opened.
    EXPECT_TRUE(sim.Device.ReceivedFrames().empty());
}

TEST(SetRefusals, WhatOnlyTheDevicesOwnValuesRefuseLeavesTheWholeCommandUnsent) {
    InProcessSim sim;
    // On the device, Out1's band 2 is a high shelf and its low-pass is at 1 kHz.
    CAudio_OutData& out1 = sim.Device.Program(0).Output(0);
    // Band 2 (Filter(1)) is made a high shelf at 4 kHz, so "eq2-freq 1000" falls below what the
    // device allows. The low-pass at 1 kHz makes "hp-freq 2000" refused.
    out1.Eq().Filter(1).SetType(2);
    out1.Eq().Filter(1).SetFreq(4000);
    out1.Eq().LowPass().SetFreq(1000);
    const CAudio_OutData before = out1;
    ASSERT_TRUE(sim.Start());
    for (const auto& [param, value] : {std::pair{"eq2-freq", "1000"}, std::pair{"hp-freq", "2000"}}) {
        CtlIo io;
        EXPECT_EQ(sim.Ctl(Way::Tcp,
                          {"set", "Out1", "gain", "-3", param, value, "mute", "on", "--tick-ms", "10"}, io),
                  ExitUsage)
            << param;
        EXPECT_TRUE(io.Err.rfind("qb760ctl: " + std::string(param), 0) == 0) << io.Err;
    }
    sim.Stop();
    // A link was opened to read the device's values, but no parameter frame was sent. Both the
    // gain and the mute stay as they were.
    EXPECT_GT(sim.ConnectionsOnTcpPort, 0);
    for (const FrameBytes& frame : sim.Device.ReceivedFrames())
        EXPECT_NE(frame[3], TypeParameter);
    EXPECT_EQ(sim.Device.Program(0).Output(0).Gain(), before.Gain());
    EXPECT_EQ(sim.Device.Program(0).Output(0).On(), before.On());
}

TEST(CopyRefusals, TwoChannelsOfOneKindOrNothingIsSent) {
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"copy", "CHA", "Out1"}, {"copy", "Out2", "Out2"}, {"copy", "Out5", "Out1"}, {"copy", "Out1"}}) {
        CtlIo io;
        EXPECT_EQ(sim.Ctl(Way::Tcp, args, io), ExitUsage) << args.back();
        EXPECT_EQ(io.Err.rfind("qb760ctl: copy", 0), 0u) << io.Err;
    }
    sim.Stop();
    EXPECT_EQ(sim.ConnectionsOnTcpPort, 0);
}

// qb760ctl --demo runs the window's demo device: the same six seeded programs
// and names, not a fresh device.
TEST(Demo, ShowsTheSeededProgramsOfTheWindowsDemo) {
    // The expected programs come from the window's own seeded demo. --demo needs no simulator, and
    // the temporary folder is removed at the end of the scope.
    DemoDevice seeded;
    QTemporaryDir folder;
    const std::string out = folder.filePath("all.dia").toStdString();
    CtlIo io;
    ASSERT_EQ(RunCtl({"--demo", "read-all", out, "--tick-ms", "20"}, io), ExitOk) << io.Err;
    ProgramImages read;
    ASSERT_TRUE(LoadProgramSetFile(out, read).Ok);
    EXPECT_EQ(Encoded(read), Encoded(seeded.Device().AllPrograms()));

    CtlIo info;
    ASSERT_EQ(RunCtl({"--demo", "info", "--json"}, info), ExitOk) << info.Err;
    EXPECT_EQ(info.Out, "{\"changedSinceStored\":false,\"currentProgram\":1,\"device\":\"QB760Sim\","
                        "\"programs\":[\"Speech\",\"Music\","
                        "\"Live\",\"Club\",\"Flat\",\"Church\"]}\n");
}

TEST(Monitor, RunsForPartsOfASecondAndPrintsEachStatusReply) {
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    CtlIo io;
    ASSERT_EQ(sim.Ctl(Way::Tcp, {"monitor", "--seconds", "0.5", "--tick-ms", "10"}, io), ExitOk) << io.Err;
    EXPECT_EQ(io.Err, "");
    // Each line must be "levels", six signed numbers, and "program 1".
    const std::regex line("levels( -?[0-9]+){6} program 1");
    std::istringstream out(io.Out);
    for (std::string text; std::getline(out, text);)
        EXPECT_TRUE(std::regex_match(text, line)) << text;
}

// A program name longer than the device keeps is cut on the way: store says
// so, and the verdict says what it compared.
TEST(StoreVerify, SaysThatTheNameIsCutAndWasComparedAsSent) {
    InProcessSim sim;
    CAudio_Data image = DistinctPrograms()[1];
    // The name is twelve characters. The device keeps eight, "Concert " with its trailing space.
    image.SetProgramName("Concert Hall");
    const std::string file = sim.Path("long.dat");
    ASSERT_TRUE(SaveProgramFile(file, image).Ok);
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    CtlIo io;
    EXPECT_EQ(sim.Ctl(Way::Tcp, {"store", file, "--program", "2", "--verify", "--tick-ms", "10"}, io), ExitOk)
        << io.Err;
    EXPECT_EQ(io.Out, "verified\n");
    EXPECT_EQ(std::string(io.Err),
              "qb760ctl: the program name \"Concert Hall\" is longer than 8 characters; the "
              "device gets \"Concert \"\n"
              "qb760ctl: the program name was compared as sent, cut to 8 characters\n");
    sim.Stop();
    // The name the device reports is read back as "Concert", without the trailing space.
    EXPECT_EQ(sim.Device.Name(1), "Concert");
}

TEST(ReadAllFile, ThatCannotBeWrittenIsAFileErrorAndLeavesNothing) {
    InProcessSim sim;
    ASSERT_TRUE(sim.Start());
    CtlIo io;
    // The folder does not exist, so the file cannot be created. The error starts with the path,
    // and nothing is left at that path.
    const std::string out = sim.Path("no/such/folder/all.dia");
    EXPECT_EQ(sim.Ctl(Way::Tcp, {"read-all", out, "--tick-ms", "10"}, io), ExitFile);
    EXPECT_TRUE(io.Err.rfind("qb760ctl: " + out, 0) == 0) << io.Err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

} // namespace
