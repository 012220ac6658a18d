// eq-import to a device live, and store --verify against a device that
// stores faithfully and one that keeps a byte other than sent; over TCP.

#include <gtest/gtest.h>

#include <fstream>

#include "E2eRig.h"
#include "EqExport.h"
#include "EqImport.h"
#include "FrameBuilders.h"

namespace {

TEST(StoreVerify, SaysVerifiedOnlyWhenTheDeviceHoldsWhatWasStored) {
    for (const bool corrupt : {false, true}) {
        SCOPED_TRACE(corrupt ? "corrupting device" : "faithful device");
        SimOptions options = InProcessSim::Options();
        options.CorruptStore = corrupt;
        InProcessSim sim(options);
        const CAudio_Data image = DistinctPrograms()[3];
        const std::string file = sim.Path("p.dat");
        ASSERT_TRUE(SaveProgramFile(file, image).Ok);
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        CtlIo io;
        const int status =
            sim.Ctl(Way::Tcp, {"store", file, "--program", "5", "--verify", "--tick-ms", "10"}, io);
        sim.Stop();
        if (corrupt) {
            EXPECT_EQ(status, ExitDevice);
            EXPECT_EQ(io.Out, "Out1 delay: sent 0, read 1\n");
            EXPECT_EQ(io.Err, "qb760ctl: program 5 on the device differs from what was stored (1 field)\n");
        } else {
            EXPECT_EQ(status, ExitOk) << io.Err;
            EXPECT_EQ(io.Out, "verified\n");
            EXPECT_EQ(io.Err, "");
            EXPECT_EQ(Encoded(sim.Device.Program(4)), Encoded(image));
        }
        // The read came after the store and switched nothing: the name, then
        // the six channels by upload.
        const auto& frames = sim.Device.ReceivedFrames();
        const auto store = std::find(frames.begin(), frames.end(), BuildProgramNameFrame(image, 4));
        ASSERT_NE(store, frames.end());
        std::vector<FrameBytes> after;
        for (auto f = store + 1; f != frames.end(); ++f)
            if ((*f)[3] != TypeStatus && (*f)[3] != TypeStore)
                after.push_back(*f);
        std::vector<FrameBytes> read{BuildNameRequest(4)};
        for (int c = 0; c < CAudio_Data::ChannelCount; ++c)
            read.push_back(BuildChannelRequest(4, c, TypeUpload));
        EXPECT_EQ(after, read);
        EXPECT_EQ(sim.Device.CurrentProgram(), 0);
    }
}

const char* const List = "Filter Settings file\n"
                         "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -5.0 dB  Q  4.00\n"
                         "Filter  2: ON  HS       Fc   8000 Hz  Gain  -2.0 dB\n"
                         "Filter  3: ON  PK       Fc   1234 Hz  Gain   2.5 dB  BW Oct 0.40\n"
                         "Filter  4: ON  HP       Fc     35 Hz\n"
                         "Preamp: -3.5 dB\n";

TEST(EqImportLive, TheDevicePlaysTheBandsTheFileWouldHoldAndExportsThemBack) {
    InProcessSim sim;
    // Bands that the import must flatten.
    for (int k = 0; k < CEQ::BandCount; ++k)
        sim.Device.Program(0).Output(2).Eq().Filter(k).SetGainCode(320 + k);
    sim.Device.Program(0).ClearAllMarks();
    const CAudio_Data before = sim.Device.Program(0);
    std::ofstream(sim.Path("eq.txt")) << List;
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    CtlIo io;
    ASSERT_EQ(
        sim.Ctl(Way::Tcp, {"eq-import", sim.Path("eq.txt"), "--channel", "Out3", "--tick-ms", "10"}, io),
        ExitOk)
        << io.Err;
    CtlIo exported;
    ASSERT_EQ(sim.Ctl(Way::Tcp,
                      {"eq-export", "device", "--channel", "Out3", "--format", "apo", "--tick-ms", "10"},
                      exported),
              ExitOk)
        << exported.Err;
    sim.Stop();

    CAudio_Data expected = before;
    EqImport import;
    std::string error;
    ASSERT_TRUE(ReadEqImport(List, false, import, error)) << error;
    ApplyEqImport(expected, AppState{}, 4, import);
    EXPECT_EQ(Settled(sim.Device.Program(0)), Settled(expected));
    EXPECT_EQ(io.Out, [&] {
        std::string lines;
        for (const std::string& line : EqImportReport(import))
            lines += line + "\n";
        return lines;
    }());
    // What the device holds comes back as the list the file would give
    // (the header names the program as the device does).
    const auto filters = [](const std::string& text) {
        return text.substr(std::min(text.find("\nPreamp:"), text.size()));
    };
    const std::string fromFile = ExportEqList(expected, 4, {EqListFormat::Apo, DefaultListRate});
    EXPECT_EQ(filters(exported.Out), filters(fromFile));
    EXPECT_NE(exported.Out.find("\nPreamp: -3.5 dB\nFilter 1: ON PK Fc 63 Hz"), std::string::npos)
        << exported.Out;
}

TEST(EqImportLive, ARefusedListReachesNoDevice) {
    InProcessSim sim;
    std::ofstream(sim.Path("eq.txt")) << List;
    std::ofstream(sim.Path("wide.txt")) << "Filter 1: ON PK Fc 10000 Hz Gain 12 dB Q 0.5\n";
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    const struct {
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        // An input takes no shelf: refused whole, before connecting.
        {{"eq-import", sim.Path("eq.txt"), "--channel", "CHB"}, ": line 3: inputs have peaking bands only"},
        // Further off than the user allows.
        {{"eq-import", sim.Path("wide.txt"), "--channel", "Out1", "--tolerance", "0.5"},
         ": max deviation 1.297 dB is above the tolerance 0.5 dB: nothing imported"},
    };
    for (const auto& c : cases) {
        CtlIo io;
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--tick-ms", "10"});
        EXPECT_EQ(sim.Ctl(Way::Tcp, args, io), ExitUsage);
        EXPECT_NE(io.Err.find(c.Says), std::string::npos) << io.Err;
    }
    sim.Stop();
    EXPECT_EQ(sim.ConnectionsOnTcpPort, 0);
    EXPECT_TRUE(sim.Device.ReceivedFrames().empty());
}

// A high-pass above the device's low-pass is found only once the device's
// channel is in: refused then, before any edit.
TEST(EqImportLive, ACrossoverThatWouldCrossTheDevicesIsRefusedBeforeAnyEdit) {
    InProcessSim sim;
    sim.Device.Program(0).Output(0).Eq().LowPass().SetFreq(400);
    sim.Device.Program(0).ClearAllMarks();
    const CAudio_Data before = sim.Device.Program(0);
    std::ofstream(sim.Path("hp.txt"))
        << "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\nFilter 2: ON HP Fc 500 Hz\n";
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    CtlIo io;
    EXPECT_EQ(
        sim.Ctl(Way::Tcp, {"eq-import", sim.Path("hp.txt"), "--channel", "Out1", "--tick-ms", "10"}, io),
        ExitUsage);
    sim.Stop();
    EXPECT_EQ(io.Err, "qb760ctl: line 2: the high-pass at 500 Hz lies above Out1's low-pass at 400 Hz\n");
    EXPECT_EQ(Settled(sim.Device.Program(0)), Settled(before));
}

} // namespace
