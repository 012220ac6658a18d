// Filter lists of several programs and locales through eq-import and
// eq-export, checked against an independent cookbook reference: scipy's
// evaluation of the RBJ Audio EQ Cookbook biquads (tests/tools/eq_reference.py).

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "CtlCommon.h"
#include "EqImport.h"
#include "ProgramFiles.h"

namespace {

// Exports as measurement programs and equalisers write them, none of them
// from this program.
const struct {
    const char* Name;
    double Rate;
    double Bound; // dB, measured
    const char* Text;
} Lists[] = {
    {"rew-comma-locale", 48000, 0.25,
     "\xEF\xBB\xBF"
     "Filter Settings file\r\n\r\nRoom EQ V5.20.13\r\nDated: 12.12.2026 10:15:00\r\n\r\nNotes:\r\n\r\n"
     "Equaliser: Generic\r\nAverage 1\r\n"
     "Filter  1: ON  PK       Fc    56,0 Hz  Gain -14,7 dB  Q  2,00\r\n"
     "Filter  2: ON  PK       Fc   1\xC2\xA0"
     "276 Hz  Gain   3,5 dB  Q  4,000\r\n"
     "Filter  3: ON  LS 12dB  Fc     80 Hz  Gain   4,0 dB\r\n"
     "Filter  4: ON  None\r\n"
     "Filter  5: ON  HP       Fc     30 Hz\r\n"
     "Filter  6: ON  PK       Fc    203 Hz  Gain  -6,2 dB  Q  5,55\r\n"},
    {"autoeq", 48000, 0.37,
     "Preamp: -6.4 dB\n"
     "Filter 1: ON LSC Fc 105 Hz Gain 6.3 dB Q 0.70\n"
     "Filter 2: ON PK Fc 148 Hz Gain -3.3 dB Q 0.61\n"
     "Filter 3: ON PK Fc 2230 Hz Gain 2.8 dB Q 1.87\n"
     "Filter 4: ON PK Fc 5497 Hz Gain -4.1 dB Q 3.91\n"
     "Filter 5: ON HSC Fc 10000 Hz Gain -2.2 dB Q 0.70\n"},
    {"apo-config", 44100, 0.95,
     "# a room correction\n"
     "Preamp: -3 dB\n"
     "Filter: ON PK Fc 42.5 Hz Gain -9 dB BW Oct 0.2\n"
     "Filter: ON Modal Fc 87 Hz Gain -6 dB Q 8 T60 target 250 ms\n"
     "Filter: ON LS 6dB Fc 60 Hz Gain 3 dB\n"
     "Filter: ON HS Fc 6000 Hz Gain -2 dB\n"
     "Filter: ON HPQ Fc 25 Hz Q 0.707\n"},
    {"rew-96k", 96000, 1.28,
     "Filter  1: ON  PK       Fc   32.5 Hz  Gain  -8.0 dB  Q  9.00\n"
     "Filter  2: ON  PK       Fc   8000 Hz  Gain   6.0 dB  Q  1.00\n"
     "Filter  3: ON  HSC 6 dB Fc   4000 Hz  Gain  -3.0 dB\n"},
};

class EqReference : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() /
              (std::string("qb760-eqref-") + std::to_string(::getpid()) + "-" +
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
    // The reference's 241 levels and, given a device curve, its deviation.
    void Reference(const std::string& list, double rate, const std::string& curve,
                   std::vector<double>& levels, double& deviation) {
        QProcess python;
        QStringList args = {QStringLiteral(QB760_EQ_REFERENCE), QString::fromStdString(list),
                            QStringLiteral("--rate"), QString::number(rate, 'f', 0)};
        if (!curve.empty())
            args << QStringLiteral("--device") << QString::fromStdString(curve);
        // Debian's python3, where scripts/setup puts python3-scipy.
        python.start(QStringLiteral("/usr/bin/python3"), args);
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        std::istringstream out(python.readAllStandardOutput().toStdString());
        levels.clear();
        std::string word;
        while (out >> word) {
            if (word == "deviation")
                out >> deviation;
            else
                levels.push_back(std::stod(word));
        }
        ASSERT_EQ(levels.size(), static_cast<std::size_t>(GridPoints));
    }
    void WriteCurve(const std::string& file, const std::string& channel, const std::string& curve) {
        ASSERT_EQ(Run({"response", file, "--channel", channel}), ExitOk) << Io.Err;
        std::ofstream(curve) << Io.Out;
    }

    std::filesystem::path Dir;
    CtlIo Io;
};

// The list's curve is the reference's to a millionth of a dB, and the
// deviation printed is the reference's deviation between it and the curve
// the device then has.
TEST_F(EqReference, TheDeviationIsWhatTheReferenceComputes) {
    for (const auto& l : Lists) {
        SCOPED_TRACE(l.Name);
        const std::string list = Path(std::string(l.Name) + ".txt");
        std::ofstream(list, std::ios::binary) << l.Text;
        const std::string file = Path(std::string(l.Name) + ".dat");
        ASSERT_TRUE(SaveProgramFile(file, CAudio_Data()).Ok);
        const std::string rate = std::to_string(static_cast<int>(l.Rate));
        ASSERT_EQ(Run({"eq-import", list, "--channel", "Out1", "--into", file, "--rate", rate}), ExitOk)
            << Io.Err;
        const std::string report = Io.Out;

        EqImport import;
        std::string error;
        ASSERT_TRUE(ReadEqImport(l.Text, false, import, error, l.Rate)) << error;
        const std::string curve = Path(std::string(l.Name) + ".curve");
        WriteCurve(file, "Out1", curve);
        std::vector<double> levels;
        double deviation = -1;
        Reference(list, l.Rate, curve, levels, deviation);
        for (std::size_t i = 0; i < levels.size(); ++i)
            EXPECT_NEAR(import.Exported[i], levels[i], 1e-6) << i;
        EXPECT_NEAR(import.Deviation, deviation, 1e-6);
        EXPECT_TRUE(report.ends_with("max deviation " + DeviationText(deviation) + " dB\n")) << report;
        // Small where the device can hold what was asked. The most of it is
        // shelves with a slope the device has not, and narrow peaks low
        // down at a fraction of a hertz (32.5 Hz with Q 9: 1.27 dB), which
        // the device's whole hertz cannot follow.
        EXPECT_LT(deviation, l.Bound) << report;
    }
}

// What eq-export writes the reference reads as the channel's curve, to the
// deviation eq-import states for it, and eq-import reads back to the codes.
TEST_F(EqReference, AnExportMatchesTheDeviceCurveByTheReference) {
    const auto& l = Lists[0];
    const std::string list = Path("rew.txt");
    std::ofstream(list, std::ios::binary) << l.Text;
    const std::string file = Path("rew.dat");
    ASSERT_TRUE(SaveProgramFile(file, CAudio_Data()).Ok);
    ASSERT_EQ(Run({"eq-import", list, "--channel", "Out3", "--into", file}), ExitOk) << Io.Err;
    std::vector<std::uint8_t> imported;
    ASSERT_TRUE(ReadWholeFile(file, imported).Ok);

    const std::string exported = Path("exported.txt");
    ASSERT_EQ(Run({"eq-export", file, "--channel", "Out3", "--format", "apo", "-o", exported}), ExitOk)
        << Io.Err;
    ASSERT_EQ(Run({"eq-import", exported, "--channel", "Out3", "--into", file}), ExitOk) << Io.Err;
    const std::string report = Io.Out;
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(ReadWholeFile(file, again).Ok);
    EXPECT_EQ(again, imported); // the same codes

    const std::string curve = Path("rew.curve");
    WriteCurve(file, "Out3", curve);
    std::vector<double> levels;
    double deviation = -1;
    Reference(exported, DefaultListRate, curve, levels, deviation);
    EXPECT_TRUE(report.ends_with("max deviation " + DeviationText(deviation) + " dB\n")) << report;
    EXPECT_LT(deviation, 0.1);
}

} // namespace
