// qb760ctl's file commands, run in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "CtlCommon.h"
#include "ProgramFiles.h"

namespace {

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() /
              (std::string("qb760-ctl-") + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    int Run(std::vector<std::string> args) {
        Io = {};
        return RunCtl(args, Io);
    }
    std::vector<std::uint8_t> FileBytes(const std::string& name) {
        std::vector<std::uint8_t> b;
        EXPECT_TRUE(ReadWholeFile(Path(name), b).Ok);
        return b;
    }
    void WriteText(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }

    static CAudio_Data EditedImage() {
        CAudio_Data image;
        image.SetProgramName("Stage\x01\xE9");
        image.Output(1).SetName("Top\"L\\");
        image.Output(1).SetGain(355);
        CFilter& band = image.Output(1).Eq().Filter(0);
        band.SetFreq(1000);
        band.SetBandwidthCode(95);
        band.SetGainCode(360);
        image.Output(1).Eq().HighPass().SetFreq(80);
        image.Output(1).Eq().HighPass().SetSlope(2);
        image.Input(0).SetDeviceByte(0xAB);
        return image;
    }

    std::filesystem::path Dir;
    CtlIo Io;
};

TEST_F(FileCommands, DumpAndImportRoundTripBitForBit) {
    ASSERT_TRUE(SaveProgramFile(Path("a.dat"), EditedImage()).Ok);
    ProgramImages set;
    set[3] = EditedImage();
    ASSERT_TRUE(SaveProgramSetFile(Path("a.dia"), set).Ok);

    for (const std::string ext : {".dat", ".dia"}) {
        ASSERT_EQ(Run({"dump", Path("a" + ext)}), ExitOk) << Io.Err;
        const std::string json = Io.Out;
        EXPECT_EQ(json.find("\"Programs\"") != std::string::npos, ext == ".dia");
        WriteText("a.json", json);
        ASSERT_EQ(Run({"import", Path("a.json"), Path("b" + ext)}), ExitOk) << Io.Err;
        EXPECT_EQ(FileBytes("b" + ext), FileBytes("a" + ext)) << ext;
        ASSERT_EQ(Run({"dump", Path("b" + ext)}), ExitOk);
        EXPECT_EQ(Io.Out, json);
    }
}

TEST_F(FileCommands, DumpUsesTheRecordsOwnFieldNames) {
    ASSERT_TRUE(SaveProgramFile(Path("a.dat"), CAudio_Data()).Ok);
    ASSERT_EQ(Run({"dump", Path("a.dat")}), ExitOk);
    for (const char* field : {"\"ImageTag\":1", "\"ProgramName\":\"New Program\"", "\"Name\":\"CHA\"",
                              "\"DeviceByte\":0", "\"LimThreshold\":300", "\"DynamicsGroup\":7",
                              "\"Eq\":[{\"Type\":0,\"Freq\":20,\"SentFreq\":20,\"Gain\":0,\"Bypass\":1,"
                              "\"Bandwidth\":0.05,\"XoverType\":2,\"Slope\":0,\"BandIndex\":0}"})
        EXPECT_NE(Io.Out.find(field), std::string::npos) << field;
}

TEST_F(FileCommands, BadInputFailsWithAMessageAndWritesNothing) {
    ASSERT_TRUE(SaveProgramFile(Path("old.dat"), CAudio_Data()).Ok);
    const auto old = FileBytes("old.dat");
    ASSERT_EQ(Run({"dump", Path("old.dat")}), ExitOk);
    std::string json = Io.Out;
    struct Case {
        const char* Name;
        std::string Json;
    };
    std::string noGain = json;
    noGain.erase(noGain.find("\"Gain\":400,"), 11);
    std::string wide = json;
    wide.replace(wide.find("\"CHA\""), 5, "\"\\u0101\"");
    std::string shortEq = json;
    shortEq.replace(shortEq.find("\"Eq\":["), 6, "\"Eq\":[{},");
    const Case cases[] = {
        {"not JSON", "{\"ImageTag\":"},
        {"missing field", noGain},
        {"character outside one byte", wide},
        {"nine filters", shortEq},
        {"five programs", "{\"Programs\":[" + json + "]}"},
    };
    for (const Case& c : cases) {
        WriteText("bad.json", c.Json);
        EXPECT_EQ(Run({"import", Path("bad.json"), Path("old.dat")}), ExitFile) << c.Name;
        EXPECT_FALSE(Io.Err.empty()) << c.Name;
        EXPECT_EQ(FileBytes("old.dat"), old) << c.Name;
    }
    std::ofstream(Path("junk.dat")) << "junk";
    EXPECT_EQ(Run({"dump", Path("junk.dat")}), ExitFile);
    EXPECT_NE(Io.Err.find("junk.dat"), std::string::npos);
    EXPECT_EQ(Run({"dump", Path("missing.dat")}), ExitFile);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), {}), 3) << "no temporary files";
}

// dump takes files as users have them, and refuses what cannot be one at
// once: /dev/zero would otherwise be read without end, a FIFO wait for ever.
TEST_F(FileCommands, DumpWarnsOfExtraBytesAndRefusesDevicesAndPipes) {
    ASSERT_TRUE(SaveProgramFile(Path("a.dat"), EditedImage()).Ok);
    ASSERT_EQ(Run({"dump", Path("a.dat")}), ExitOk);
    const std::string json = Io.Out;
    std::ofstream(Path("a.dat"), std::ios::binary | std::ios::app) << "xyz";
    ASSERT_EQ(Run({"dump", Path("a.dat")}), ExitOk) << Io.Err;
    EXPECT_EQ(Io.Out, json);
    EXPECT_EQ(Io.Err,
              "qb760ctl: warning: " + Path("a.dat") + ": 3 bytes after the last record were not read\n");

    ASSERT_EQ(::mkfifo(Path("pipe.dat").c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), Path("pipe.dat")}) {
        EXPECT_EQ(Run({"dump", path}), ExitFile) << path;
        EXPECT_TRUE(Io.Out.empty());
        EXPECT_NE(Io.Err.find(path), std::string::npos) << Io.Err;
    }
}

std::vector<std::pair<double, double>> ParseLines(const std::string& out) {
    std::vector<std::pair<double, double>> rows;
    std::istringstream in(out);
    double f, db;
    while (in >> f >> db)
        rows.emplace_back(f, db);
    return rows;
}

TEST_F(FileCommands, ResponsePrintsTheCurveOnTheGrid) {
    ProgramImages set;
    set[2] = EditedImage();
    ASSERT_TRUE(SaveProgramSetFile(Path("s.dia"), set).Ok);
    ASSERT_EQ(Run({"response", Path("s.dia"), "--channel", "Out2", "--program", "3"}), ExitOk) << Io.Err;
    auto rows = ParseLines(Io.Out);
    ASSERT_EQ(rows.size(), 241u);
    EXPECT_EQ(rows[0].first, 19.7);
    EXPECT_EQ(rows[136].first, 1000.0);
    EXPECT_EQ(rows[240].first, 20000.0);
    // +6 dB band at 1 kHz plus a -4.5 dB channel gain; the 80 Hz high-pass is far away.
    EXPECT_NEAR(rows[136].second, 6.0 - 4.5, 0.01);
    EXPECT_NEAR(rows[0].second, -4.5 - 50.0, 10.0);
    const auto decimals = Io.Out.substr(Io.Out.find('.', Io.Out.find(' ')) + 1, 12);
    EXPECT_EQ(decimals.find_first_not_of("0123456789"), std::string::npos) << "at least 9 decimals";

    ASSERT_EQ(Run({"response", Path("s.dia"), "--channel", "Out2", "--program", "3", "--filter", "6"}),
              ExitOk);
    rows = ParseLines(Io.Out);
    ASSERT_EQ(rows.size(), 241u);
    EXPECT_NEAR(rows[136].second, 0.0, 0.01);
    EXPECT_LT(rows[0].second, -40.0);

    ASSERT_EQ(Run({"response", Path("s.dia"), "--channel", "CHA"}), ExitOk);
    for (const auto& r : ParseLines(Io.Out))
        EXPECT_EQ(r.second, 0.0);
}

TEST_F(FileCommands, UsageErrorsExitWithTwo) {
    ASSERT_TRUE(SaveProgramFile(Path("a.dat"), CAudio_Data()).Ok);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"dump"},
        {"import", "x.json"},
        {"response", Path("a.dat")},
        {"response", Path("a.dat"), "--channel", "Out9"},
        {"response", Path("a.dat"), "--channel", "Out1", "--filter", "8"},
        {"response", Path("a.dat"), "--channel", "Out1", "--program", "2"},
        {"--tcp", "127.0.0.1", "--usb", "info"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), ExitUsage) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(Io.Err.empty());
    }
}

} // namespace
