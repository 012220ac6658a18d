// qb760ctl eq-import into program files and eq-export from them, run in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "CtlCommon.h"
#include "EqExport.h"
#include "EqImport.h"
#include "ProgramFiles.h"

namespace {

// Only three of the four filter lines give bands: Filter 2 is None and is skipped, so the report's
// band 2 is the low shelf and band 3 the octave-bandwidth peak. The preamp becomes the channel's
// gain.
const char* const List = "Filter Settings file\n"
                         "Equaliser: Generic\n"
                         "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -5.0 dB  Q  4.00\n"
                         "Filter  2: ON  None\n"
                         "Filter  3: ON  LS       Fc     90 Hz  Gain   3.0 dB\n"
                         "Filter  4: ON  PK       Fc   2500 Hz  Gain  -2.5 dB  BW Oct 0.50\n"
                         "Preamp: -4.5 dB\n";

class EqImportCommand : public ::testing::Test {
protected:
    // Each test gets its own directory, named from the process id and the test name and emptied
    // first, so files left by an earlier run cannot change a result; eq.txt is written afresh
    // every time.
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() /
              (std::string("qb760-eq-") + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        std::ofstream(Path("eq.txt")) << List;
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    // Io is reset before every run, so Out and Err hold only this command's text when a case
    // compares them.
    int Run(std::vector<std::string> args) {
        Io = {};
        return RunCtl(args, Io);
    }
    // A file that cannot be read fails the test and yields an empty vector.
    std::vector<std::uint8_t> Bytes(const std::string& name) {
        std::vector<std::uint8_t> b;
        EXPECT_TRUE(ReadWholeFile(Path(name), b).Ok);
        return b;
    }
    // A program set whose programs differ, so a write to the wrong one shows.
    static ProgramImages Set() {
        // Program p gets name P(p+1), output-1 gain 300+p and a gain code of 330 on filter 5, so
        // index 3 starts at gain 303 and any write to the wrong program or band shows in the
        // bytes.
        ProgramImages set;
        for (int p = 0; p < ProgramCount; ++p) {
            set[static_cast<std::size_t>(p)].SetProgramName("P" + std::to_string(p + 1));
            set[static_cast<std::size_t>(p)].Output(1).SetGain(300 + p);
            set[static_cast<std::size_t>(p)].Output(1).Eq().Filter(5).SetGainCode(330);
        }
        return set;
    }

    std::filesystem::path Dir;
    CtlIo Io;
};

// --program 4 is index 3, and the lower-case "out2" names Output(1); the report shows a line for
// each of six bands, the gain and the largest deviation.
TEST_F(EqImportCommand, WritesOneChannelOfTheProgramAskedForAndSaysWhatItHolds) {
    ASSERT_TRUE(SaveProgramSetFile(Path("set.dia"), Set()).Ok);
    ASSERT_EQ(
        Run({"eq-import", Path("eq.txt"), "--channel", "out2", "--into", Path("set.dia"), "--program", "4"}),
        ExitOk)
        << Io.Err;
    EXPECT_EQ(Io.Err, "");
    EXPECT_EQ(
        Io.Out,
        "band 1: PK Fc 63.0 Hz Gain -5.0 dB Q 4.00 -> PEQ 63 Hz -5.0 dB bw 0.18 (within 0.00 dB)\n"
        "band 2: LS Fc 90 Hz Gain 3.0 dB -> Lo 75 Hz 2.8 dB slope 12 (within 0.22 dB)\n"
        "band 3: PK Fc 2500 Hz Gain -2.5 dB BW Oct 0.50 -> PEQ 2499 Hz -2.5 dB bw 0.25 (within 0.00 dB)\n"
        "band 4: not in the list -> flat, bypassed\n"
        "band 5: not in the list -> flat, bypassed\n"
        "band 6: not in the list -> flat, bypassed\n"
        "gain: Preamp -4.5 dB -> -4.5 dB\n"
        "max deviation 0.22 dB\n");

    // Every other program must compare equal in its stored bytes to the untouched set, which
    // proves that only index 3 was written.
    ProgramImages read;
    ASSERT_TRUE(LoadProgramSetFile(Path("set.dia"), read).Ok);
    const ProgramImages before = Set();
    for (int p = 0; p < ProgramCount; ++p) {
        if (p != 3) {
            EXPECT_EQ(read[static_cast<std::size_t>(p)].Stored(),
                      before[static_cast<std::size_t>(p)].Stored())
                << p;
        }
    }
    const CAudio_OutData& out = read[3].Output(1);
    // The gain is no longer Set's 303, and band 6 lands in filter 5: it is not in the list, so it
    // is bypassed rather than kept at code 330.
    EXPECT_EQ(out.Gain(), 355);
    EXPECT_EQ(out.Eq().Filter(1).Type(), CFilter::LowShelf);
    EXPECT_EQ(out.Eq().Filter(2).BandwidthCode(), 20);
    EXPECT_EQ(out.Eq().Filter(5).Bypass(), 1);
    // Nothing else of the program moved.
    CAudio_Data expected = before[3];
    EqImport import;
    std::string error;
    ASSERT_TRUE(ReadEqImport(List, false, import, error)) << error;
    ApplyEqImport(expected, AppState{}, 3, import);
    EXPECT_EQ(read[3].Stored(), expected.Stored());

    // A program file takes no --program.
    ASSERT_TRUE(SaveProgramFile(Path("one.dat"), before[0]).Ok);
    ASSERT_EQ(Run({"eq-import", Path("eq.txt"), "--channel", "CHA", "--into", Path("one.dat")}), ExitUsage);
    EXPECT_NE(Io.Err.find("line 5: inputs have peaking bands only"), std::string::npos) << Io.Err;
    // Out4 is Output(3), and a single program file needs no --program.
    ASSERT_EQ(Run({"eq-import", Path("eq.txt"), "--channel", "Out4", "--into", Path("one.dat")}), ExitOk)
        << Io.Err;
    CAudio_Data one;
    ASSERT_TRUE(LoadProgramFile(Path("one.dat"), one).Ok);
    // The first band, the 63 Hz peak, lands in filter 0.
    EXPECT_EQ(one.Output(3).Eq().Filter(0).Freq(), 63);
}

// Every case must end with its status, an error containing its text and no output unless Prints is
// set, and both files must stay byte for byte as they were.
TEST_F(EqImportCommand, RefusalsLeaveTheFileAsItWas) {
    ProgramImages set = Set();
    // Out1 of program 1 gets a 300 Hz low-pass, so hp.txt's 500 Hz high-pass lies above it.
    set[0].Output(0).Eq().LowPass().SetFreq(300);
    ASSERT_TRUE(SaveProgramSetFile(Path("set.dia"), set).Ok);
    ASSERT_TRUE(SaveProgramFile(Path("one.dat"), Set()[2]).Ok);
    std::ofstream(Path("bad.txt")) << "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\nFilter 2: ON NO Fc 30 Hz\n";
    std::ofstream(Path("none.txt")) << "Filter Settings file\nRoom EQ V5.20\nFilter 1: ON None\n";
    std::ofstream(Path("wide.txt")) << "Filter 1: ON PK Fc 3000 Hz Gain 12 dB Q 0.5\n";
    std::ofstream(Path("hp.txt")) << "Filter 1: ON HP Fc 500 Hz\n";
    // The literal is split so that the hex escape ends before the next letter, and its length is
    // given because it holds zero bytes that would otherwise end the string.
    std::ofstream(Path("binary.txt")) << std::string("\x7F"
                                                     "ELF\x02\x01\x01\0\0\0",
                                                     11);
    const auto setBytes = Bytes("set.dia");
    const auto one = Bytes("one.dat");
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Says;
        // Empty means standard output must stay empty; otherwise the output must end with this
        // text.
        std::string Prints = {};
    } cases[] = {
        {{"eq-import", Path("bad.txt"), "--channel", "Out1", "--into", Path("set.dia"), "--program", "1"},
         ExitUsage,
         "qb760ctl: " + Path("bad.txt") + ": line 2: NO (notch) is no filter of the QB760"},
        {{"eq-import", Path("none.txt"), "--channel", "Out1", "--into", Path("one.dat")},
         ExitUsage,
         "none.txt: no filter lines: nothing to import\n"},
        {{"eq-import", Path("binary.txt"), "--channel", "Out1", "--into", Path("one.dat")},
         ExitUsage,
         "binary.txt: not a text file (character 5 is 0x02)\n"},
        {{"eq-import", Path("wide.txt"), "--channel", "Out1", "--into", Path("one.dat"), "--tolerance",
          "0.25"},
         ExitUsage,
         "wide.txt: max deviation 0.547 dB is above the tolerance 0.25 dB: nothing imported\n",
         "max deviation 0.55 dB\n"},
        {{"eq-import", Path("hp.txt"), "--channel", "Out1", "--into", Path("set.dia"), "--program", "1"},
         ExitUsage,
         "qb760ctl: line 1: the high-pass at 500 Hz lies above Out1's low-pass at 300 Hz\n"},
        {{"eq-import", Path("eq.txt"), "--channel", "Out1", "--into", Path("set.dia")},
         ExitUsage,
         "give --program N"},
        {{"eq-import", Path("eq.txt"), "--channel", "Out1", "--into", Path("one.dat"), "--program", "2"},
         ExitUsage,
         "--program applies to program-set files"},
        {{"eq-import", Path("eq.txt"), "--channel", "Out9", "--into", Path("one.dat")},
         ExitUsage,
         "no channel Out9"},
        {{"eq-import", Path("eq.txt"), "--into", Path("one.dat")}, ExitUsage, "eq-import wants"},
        {{"eq-import", Path("eq.txt"), "--channel", "Out1", "--into", Path("one.dat"), "--rate", "22050"},
         ExitUsage,
         "--rate wants a sample rate from 44100 to 384000 Hz, not 22050"},
        {{"eq-import", Path("eq.txt"), "--channel", "Out1", "--into", Path("one.dat"), "--tolerance", "-1"},
         ExitUsage,
         "--tolerance wants a number of dB from 0 up, not -1"},
        {{"eq-import", Path("missing.txt"), "--channel", "Out1", "--into", Path("one.dat")},
         ExitFile,
         "cannot open"},
        {{"eq-import", Path("eq.txt"), "--channel", "Out1", "--into", Path("eq.txt")}, ExitFile, "neither"},
        {{"--tcp", "127.0.0.1:1", "eq-import", Path("eq.txt"), "--channel", "Out1", "--into",
          Path("one.dat")},
         ExitUsage,
         "not both"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        EXPECT_EQ(Run(c.Args), c.Status);
        EXPECT_NE(Io.Err.find(c.Says), std::string::npos) << Io.Err;
        // Only the wide.txt case prints: its report comes before the refusal and shows the
        // deviation to two places, while the error gives three.
        if (c.Prints.empty())
            EXPECT_EQ(Io.Out, "");
        else
            EXPECT_TRUE(Io.Out.ends_with(c.Prints)) << Io.Out;
        // Both files are checked after every case, so a refusal that wrote even part of a file
        // shows at once.
        EXPECT_EQ(Bytes("set.dia"), setBytes);
        EXPECT_EQ(Bytes("one.dat"), one);
    }
}

// The rate the list was made for decides which codes fit it best.
TEST_F(EqImportCommand, TakesTheListsSampleRate) {
    // A single 8 kHz peak at Q 1 sits high enough that the list's sample rate changes which codes
    // fit best.
    std::ofstream(Path("high.txt")) << "Filter 1: ON PK Fc 8000 Hz Gain 6 dB Q 1\n";
    ASSERT_TRUE(SaveProgramFile(Path("one.dat"), Set()[0]).Ok);
    std::string lines[2];
    for (const int i : {0, 1}) {
        ASSERT_EQ(Run({"eq-import", Path("high.txt"), "--channel", "Out1", "--into", Path("one.dat"),
                       "--rate", i == 0 ? "48000" : "96000"}),
                  ExitOk)
            << Io.Err;
        // Only the report's first line, the one band, is kept.
        lines[i] = Io.Out.substr(0, Io.Out.find('\n'));
    }
    // At 48000 the nearest codes move the peak to 7828 Hz and 6.3 dB, 0.35 dB off; at 96000 it
    // fits to 0.01 dB.
    EXPECT_EQ(lines[0], "band 1: PK Fc 8000 Hz Gain 6 dB Q 1 -> PEQ 7828 Hz 6.3 dB bw 0.50 (within 0.35 dB)");
    EXPECT_EQ(lines[1], "band 1: PK Fc 8000 Hz Gain 6 dB Q 1 -> PEQ 8000 Hz 6.0 dB bw 0.66 (within 0.01 dB)");
}

TEST_F(EqImportCommand, ExportsAChannelThatImportsBackUnchanged) {
    ProgramImages set = Set();
    ASSERT_TRUE(SaveProgramSetFile(Path("set.dia"), set).Ok);
    ASSERT_EQ(
        Run({"eq-import", Path("eq.txt"), "--channel", "Out2", "--into", Path("set.dia"), "--program", "4"}),
        ExitOk)
        << Io.Err;
    const auto imported = Bytes("set.dia");

    // To standard output, and to a file.
    ASSERT_EQ(Run({"eq-export", Path("set.dia") + ":4", "--channel", "out2", "--format", "apo"}), ExitOk)
        << Io.Err;
    const std::string text = Io.Out;
    ProgramImages read;
    ASSERT_TRUE(LoadProgramSetFile(Path("set.dia"), read).Ok);
    // The command's text must equal ExportEqList for index 3 with the apo format and the default
    // rate.
    EXPECT_EQ(text, ExportEqList(read[3], 3, {EqListFormat::Apo, DefaultListRate}));
    EXPECT_NE(text.find("\nPreamp: -4.5 dB\nFilter 1: ON PK Fc 63 Hz Gain -5.0 dB Q "), std::string::npos)
        << text;
    // With -o the text goes to the file and nothing to standard output.
    ASSERT_EQ(Run({"eq-export", Path("set.dia") + ":4", "--channel", "Out2", "--format", "apo", "-o",
                   Path("back.txt")}),
              ExitOk)
        << Io.Err;
    EXPECT_EQ(Io.Out, "");
    std::ifstream in(Path("back.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);

    // Imported again, it changes not a byte.
    ASSERT_EQ(Run({"eq-import", Path("back.txt"), "--channel", "Out2", "--into", Path("set.dia"), "--program",
                   "4"}),
              ExitOk)
        << Io.Err;
    // Importing the exported list again must leave the set byte for byte as the first import left
    // it.
    EXPECT_EQ(Bytes("set.dia"), imported);

    ASSERT_TRUE(SaveProgramFile(Path("one.dat"), read[3]).Ok);
    // Exported from the single program file with no --format given, the text has no Preamp line.
    ASSERT_EQ(Run({"eq-export", Path("one.dat"), "--channel", "Out2"}), ExitOk) << Io.Err;
    EXPECT_EQ(Io.Out.find("Preamp"), std::string::npos);

    // The refusals are a set with no program named, a program named in a single file, a program 7
    // that cannot be opened, an unknown format, "device" with no link, a missing channel, and a
    // directory given as -o. The last expects empty text, which matches any error.
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Says;
    } refusals[] = {
        {{"eq-export", Path("set.dia"), "--channel", "Out2"}, ExitUsage, "holds six programs: name one as"},
        {{"eq-export", Path("one.dat") + ":2", "--channel", "Out2"}, ExitUsage, "holds one program"},
        {{"eq-export", Path("set.dia") + ":7", "--channel", "Out2"}, ExitFile, "Cannot open"},
        {{"eq-export", Path("one.dat"), "--channel", "Out2", "--format", "csv"},
         ExitUsage,
         "--format wants rew or apo, not csv"},
        {{"eq-export", "device", "--channel", "Out2"}, ExitUsage, "eq-export device wants a LINK"},
        {{"eq-export", Path("one.dat")}, ExitUsage, "eq-export wants"},
        {{"eq-export", Path("one.dat"), "--channel", "Out2", "-o", Dir.string()}, ExitFile, ""},
    };
    // No refusal may write anything to standard output.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.Says);
        EXPECT_EQ(Run(c.Args), c.Status);
        EXPECT_NE(Io.Err.find(c.Says), std::string::npos) << Io.Err;
        EXPECT_EQ(Io.Out, "");
    }
}

} // namespace
