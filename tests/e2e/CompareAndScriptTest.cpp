// qb760ctl's recall, diff and -f scripts against the simulated device.

#include <gtest/gtest.h>

#include <QFile>
#include <regex>
#include <sstream>

#include "Batch.h"
#include "ChannelParams.h"
#include "E2eRig.h"
#include "FrameBuilders.h"
#include "Json.h"
#include "ProgramDiff.h"

namespace {

// The device holds DistinctPrograms under their own names, plays program 2
// (index 1), and the same programs lie in a program-set file and, program 3
// alone, in a program file.
class CompareRig {
public:
    // Copies the six images onto the device, names each device program after its image, and puts
    // the device on index 1 (program 2). EXPECT is used rather than ASSERT so that a failed save
    // is recorded while construction still completes.
    CompareRig() {
        Sim.Device.AllPrograms() = Programs;
        for (int p = 0; p < ProgramCount; ++p)
            Sim.Device.SetName(p, Programs[static_cast<std::size_t>(p)].ProgramName());
        Sim.Device.SetCurrentProgram(1);
        EXPECT_TRUE(SaveProgramSetFile(SetFile, Programs).Ok);
        EXPECT_TRUE(SaveProgramFile(ProgramFile, Programs[2]).Ok);
    }

    // The command is taken by value, so the caller's vector is left unchanged. Every command gets
    // "--tick-ms 20" appended, and it runs over TCP unless another Way is given.
    int Ctl(std::vector<std::string> command, CtlIo& io, Way way = Way::Tcp) {
        command.insert(command.end(), {"--tick-ms", "20"});
        return Sim.Ctl(way, command, io);
    }

    // Writes the text to script.txt in the sim's folder and returns that path for "-f". Every call
    // on one rig uses the same path. The QFile is closed when it goes out of scope at return, so
    // the file is complete before qb760ctl reads it.
    std::string Script(const std::string& text) {
        const std::string path = Sim.Path("script.txt");
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // Declaration order matters: SetFile and ProgramFile call Sim.Path in their initialisers, so
    // Sim must be declared, and therefore built, before them.
    ProgramImages Programs = DistinctPrograms();
    InProcessSim Sim;
    std::string SetFile = Sim.Path("all.dia");
    std::string ProgramFile = Sim.Path("p3.dat");
};

// Builds the text that diff is expected to print: one DifferenceText line per difference, each
// ending in a newline. Equal programs give an empty string.
std::string Lines(const CAudio_Data& a, const CAudio_Data& b) {
    std::string text;
    for (const ProgramDifference& d : ComparePrograms(a, b))
        text += DifferenceText(d) + "\n";
    return text;
}

// Bytes above ASCII as \xNN, for a readable failure.
std::string Visible(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x80 are copied as they are, control characters such as newline included.
        if (b < 0x80) {
            out += c;
            continue;
        }
        // Each high byte becomes a backslash, x, and two lowercase hex digits, high nibble first;
        // for example 0xe9 becomes \xe9.
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// One recall request per channel of the given zero-based program, in channel order from 0 up to
// ChannelCount - 1.
std::vector<FrameBytes> RecallFrames(int program) {
    std::vector<FrameBytes> frames;
    for (int c = 0; c < CAudio_Data::ChannelCount; ++c)
        frames.push_back(BuildChannelRequest(program, c, TypeRecall));
    return frames;
}

// The frames that were not status polls.
std::vector<FrameBytes> Requests(const std::vector<FrameBytes>& received) {
    std::vector<FrameBytes> out;
    // Each frame is compared with a freshly built status poll. The order of the remaining frames
    // is kept, so callers can compare whole sequences.
    for (const FrameBytes& f : received)
        if (f != BuildStatusPoll())
            out.push_back(f);
    return out;
}

class Recall : public ::testing::TestWithParam<Way> {};

// The six recall requests for N after a connection that kept the device on
// its program, the name printed, and info finds N in use afterwards.
TEST_P(Recall, SwitchesTheDeviceToTheProgramWithItsSixRecallRequests) {
    CompareRig rig;
    // Device program index 3 is what the command line calls program 4, so recall "4" must print
    // this name.
    rig.Sim.Device.SetName(3, "Hall 4");
    ASSERT_TRUE(rig.Sim.Start()) << rig.Sim.Error.toStdString();
    CtlIo io;
    ASSERT_EQ(rig.Ctl({"recall", "4"}, io, GetParam()), ExitOk) << io.Err;
    EXPECT_EQ(io.Out, "program 4: Hall 4\n");
    EXPECT_EQ(io.Err, "");
    CtlIo info;
    ASSERT_EQ(rig.Ctl({"info"}, info, GetParam()), ExitOk) << info.Err;
    EXPECT_NE(info.Out.find("program 4: Hall 4\n"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("current program: 4\n"), std::string::npos) << info.Out;
    rig.Sim.Stop();

    // CurrentProgram is zero-based: index 3 is program 4.
    EXPECT_EQ(rig.Sim.Device.CurrentProgram(), 3);
    // recall's connection keeps program 2 (names, then its recall), then
    // program 4's six recall requests; info's connection reads program 4
    // where it stands. Status polls come between them at any time.
    std::vector<FrameBytes> expected;
    // Concatenated in order: the recall connection's requests while the device is on index 1, the
    // six recall frames for index 3, then the info connection's requests for index 3.
    for (const std::vector<FrameBytes>& part :
         {AfterConnectRequests(1), RecallFrames(3), AfterConnectRequests(3)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(Requests(rig.Sim.Device.ReceivedFrames()), expected);
}

// Runs the test once for each of TCP, pty and USB; each instance is named by WayName.
INSTANTIATE_TEST_SUITE_P(Ways, Recall, ::testing::Values(Way::Tcp, Way::Pty, Way::Usb),
                         [](const auto& info) { return std::string(WayName(info.param)); });

TEST(RecallRefusals, WantOneProgramFromOneToSixAndConnectToNothing) {
    CompareRig rig;
    ASSERT_TRUE(rig.Sim.Start());
    // The cases are: no number, 0 and 7 just outside 1..6, a word that is not a number, and two
    // numbers.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"recall"}, {"recall", "0"}, {"recall", "7"}, {"recall", "x"}, {"recall", "1", "2"}}) {
        CtlIo io;
        EXPECT_EQ(rig.Ctl(args, io), ExitUsage) << ::testing::PrintToString(args);
        // rfind with position 0 succeeds only when the text starts with the prefix, so this checks
        // that the message begins with it.
        EXPECT_EQ(io.Err.rfind("qb760ctl: recall", 0), 0u) << io.Err;
    }
    rig.Sim.Stop();
    // No connection on the TCP port shows that each refusal happened before any link was opened.
    EXPECT_EQ(rig.Sim.ConnectionsOnTcpPort, 0);
}

struct DiffCase {
    const char* Name;
    // Strings other than these markers are passed to diff unchanged, for example "device:5".
    std::string A; // "SET" and "FILE" stand for the rig's files
    std::string B;
    // Expected exit status: 0 for the equal cases and 1 for those that differ.
    int Status;
    // Indices into rig.Programs: ComparePrograms of these two gives both the text and the JSON
    // that diff must print.
    int ProgramA; // whose lines are expected: programs by index
    int ProgramB;
};

void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.Name;
}

class Diff : public ::testing::TestWithParam<DiffCase> {};

// Every kind of side, equal and differing; the device never leaves its
// program (2) for it.
TEST_P(Diff, ComparesEachKindOfSideInTheWordsOfTheBoxes) {
    const DiffCase& c = GetParam();
    CompareRig rig;
    // Maps a case's marker to a real argument. "SET:3" becomes the set file's path followed by
    // ":3", "FILE" becomes the program file, and anything else stays as written.
    const auto side = [&](const std::string& s) {
        if (s.starts_with("SET"))
            return rig.SetFile + s.substr(3);
        return s == "FILE" ? rig.ProgramFile : s;
    };
    ASSERT_TRUE(rig.Sim.Start());
    CtlIo io;
    EXPECT_EQ(rig.Ctl({"diff", side(c.A), side(c.B)}, io), c.Status) << io.Err;
    EXPECT_EQ(io.Err, "");
    EXPECT_EQ(io.Out, Lines(rig.Programs[static_cast<std::size_t>(c.ProgramA)],
                            rig.Programs[static_cast<std::size_t>(c.ProgramB)]));
    CtlIo json;
    EXPECT_EQ(rig.Ctl({"diff", side(c.A), side(c.B), "--json"}, json), c.Status) << json.Err;
    rig.Sim.Stop();
    // Index 1 is still current after both diffs, so neither diff switched programs.
    EXPECT_EQ(rig.Sim.Device.CurrentProgram(), 1);

    // The JSON is rebuilt by hand. A comma comes before every object except the first: "[" alone
    // has size 1. The name parameter carries its raw A and B, and every other parameter carries
    // its shown text.
    std::string expected = "[";
    for (const ProgramDifference& d : ComparePrograms(rig.Programs[static_cast<std::size_t>(c.ProgramA)],
                                                      rig.Programs[static_cast<std::size_t>(c.ProgramB)])) {
        const bool name = d.Param == "name";
        expected += std::string(expected.size() > 1 ? "," : "") + "{\"channel\":\"" + d.Channel +
                    "\",\"param\":\"" + d.Param + "\",\"a\":\"" + (name ? d.A : d.ShownA) + "\",\"b\":\"" +
                    (name ? d.B : d.ShownB) + "\"}";
    }
    EXPECT_EQ(json.Out, expected + "]\n");
}

INSTANTIATE_TEST_SUITE_P(Sides, Diff,
                         ::testing::Values(DiffCase{"FileAndSetEqual", "FILE", "SET:3", 0, 2, 2},
                                           DiffCase{"TwoProgramsOfASet", "SET:1", "SET:2", 1, 0, 1},
                                           DiffCase{"LiveAndItsStoredProgram", "device", "device:2", 0, 1, 1},
                                           DiffCase{"LiveAndAnotherProgram", "device", "device:5", 1, 1, 4},
                                           DiffCase{"StoredAndTheFile", "device:3", "FILE", 0, 2, 2},
                                           DiffCase{"TwoStoredPrograms", "device:6", "device:1", 1, 5, 0},
                                           DiffCase{"OneStoredProgramTwice", "device:4", "device:4", 0, 3, 3},
                                           DiffCase{"FileAndLive", "FILE", "device", 1, 2, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Names with bytes above ASCII, which the replies' decoder shows as spaces,
// compare as the bytes the device holds; what a store never sets is no
// difference.
TEST(DiffOfNames, KeepsHighBytesAndIgnoresWhatAStoreNeverSets) {
    CompareRig rig;
    // Index 4 is what "device:5" reads.
    CAudio_Data& held = rig.Sim.Device.Program(4);
    held.Output(0).SetName("Caf\xe9");
    rig.Sim.Device.SetName(4, "B\xfchne");
    // "same" keeps the high bytes in both names, and the stored fields below change only what a
    // store never sets, so diff must still call it equal.
    CAudio_Data same = held;
    same.SetProgramName("B\xfchne");
    ImageStored stored = same.Stored();
    stored.Inputs[0].DeviceByte = 0x5A;
    stored.Inputs[1].ReservedB = 6;
    stored.Outputs[2].ReservedA = -1;
    same.AssignStored(stored);
    // "other" has spaces where the high bytes were, which is how the reply decoder shows them, so
    // comparing bytes must report both names as different.
    CAudio_Data other = same;
    other.Output(0).SetName("Caf ");
    other.SetProgramName("B hne");
    const std::string sameFile = rig.Sim.Path("same.dat");
    const std::string otherFile = rig.Sim.Path("other.dat");
    ASSERT_TRUE(SaveProgramFile(sameFile, same).Ok);
    ASSERT_TRUE(SaveProgramFile(otherFile, other).Ok);
    ASSERT_TRUE(rig.Sim.Start());

    CtlIo equal;
    EXPECT_EQ(rig.Ctl({"diff", "device:5", sameFile}, equal), ExitOk) << Visible(equal.Out) << equal.Err;
    CtlIo differ;
    EXPECT_EQ(rig.Ctl({"diff", "device:5", otherFile, "--json"}, differ), 1) << differ.Err;
    EXPECT_EQ(Visible(differ.Out),
              "[{\"channel\":\"program\",\"param\":\"name\",\"a\":\"B\\u00FChne\",\"b\":\"B hne\"},"
              "{\"channel\":\"Out1\",\"param\":\"name\",\"a\":\"Caf\\u00E9\",\"b\":\"Caf\"}]\n");
    // And the live settings after switching to it, read by the recall.
    CtlIo live;
    // After "recall 5", "device" means the live settings, which the recall just read. ExitOk means
    // they still equal sameFile.
    const std::string script = rig.Script("recall 5\ndiff device " + sameFile + "\n");
    EXPECT_EQ(rig.Sim.Ctl(Way::Tcp, {"-f", script, "--tick-ms", "20"}, live), ExitOk) << live.Out << live.Err;
}

TEST(DiffRefusals, SayWhatIsWrongWithTheSides) {
    CompareRig rig;
    // RunCtl is used without the rig's sim, so every case here must be refused without a device.
    // The cases are: one side only, a program number above six, a set file given without a
    // program, a file that does not exist, and a device side with no link.
    const struct {
        std::vector<std::string> Args;
        int Status;
        const char* Err;
    } cases[] = {
        {{"diff", rig.ProgramFile}, ExitUsage, "qb760ctl: diff wants A B"},
        {{"diff", "device:7", rig.ProgramFile}, ExitUsage, "qb760ctl: diff: device:7:"},
        {{"diff", rig.SetFile, rig.ProgramFile}, ExitUsage, "qb760ctl: "},
        {{"diff", rig.Sim.Path("none.dat"), rig.ProgramFile}, ExitFile, "qb760ctl: "},
        {{"diff", rig.ProgramFile, "device"},
         ExitUsage,
         "qb760ctl: diff with device or device:N wants a LINK"},
    };
    for (const auto& c : cases) {
        CtlIo io;
        EXPECT_EQ(RunCtl(c.Args, io), c.Status) << ::testing::PrintToString(c.Args);
        // Only the start of the message is fixed; the text after it varies by case.
        EXPECT_EQ(io.Err.rfind(c.Err, 0), 0u) << Visible(io.Err);
        // Nothing is printed on standard output for any refusal.
        EXPECT_EQ(io.Out, "");
    }
}

// A script: each line waits for the device as it would alone; the first that
// fails ends it with its status and its number, the lines before it done and
// none after.
struct ScriptCase {
    const char* Name;
    const char* Failing; // the line in the middle
    int Status;
    const char* Err;
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.Name;
}

class Script : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Script, StopsAtTheFirstFailingLine) {
    const ScriptCase& c = GetParam();
    CompareRig rig;
    const std::string script = rig.Script(std::string("# tune two programs\n"
                                                      "set Out1 gain -3\n"
                                                      "\n"
                                                      "recall 3   # the hall\n"
                                                      "set 'Out2' gain \"-6\"\n") +
                                          c.Failing +
                                          "\n"
                                          "set Out3 gain -9\n"
                                          "recall 1\n");
    ASSERT_TRUE(rig.Sim.Start());
    CtlIo io;
    EXPECT_EQ(rig.Sim.Ctl(Way::Tcp, {"-f", script, "--tick-ms", "20"}, io), c.Status);
    EXPECT_EQ(io.Err, c.Err);
    EXPECT_EQ(io.Out.rfind("program 3: Set3\n", 0), 0u) << io.Out;
    EXPECT_EQ(io.Out.find("program 1: "), std::string::npos) << "nothing after the failing line";
    rig.Sim.Stop();
    EXPECT_EQ(rig.Sim.Device.CurrentProgram(), 2);
    EXPECT_EQ(ShownText(Param::Gain, rig.Sim.Device.Program(1).Output(0).Gain()), "-3.0 dB");
    EXPECT_EQ(ShownText(Param::Gain, rig.Sim.Device.Program(2).Output(1).Gain()), "-6.0 dB");
    EXPECT_EQ(rig.Sim.Device.Program(2).Output(2).Gain(), rig.Programs[2].Output(2).Gain());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, Script,
    ::testing::Values(
        ScriptCase{"RefusedWords", "set Out9 gain 1", ExitUsage,
                   "qb760ctl: line 6: no channel Out9 (CHA, CHB, Out1 .. Out4)\n"},
        ScriptCase{
            "NoSuchCommand", "dump x.dat", ExitUsage,
            "qb760ctl: line 6: dump is not a command of -f (set, recall, store, eq-import, info, diff, "
            "read-all, copy, send-set)\n"},
        ScriptCase{"OpenQuote", "set Out3 name \"Hall", ExitUsage,
                   "qb760ctl: line 6: a double quote is not closed\n"},
        ScriptCase{"MissingFile", "store missing.dat --program 4", ExitFile,
                   "qb760ctl: line 6: missing.dat: Cannot open missing.dat: No such file or directory.\n"},
        ScriptCase{"ProgramsDiffer", "diff device device:4", 1,
                   "qb760ctl: line 6: diff: device and device:4 differ\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A link lost during a line: that line's note and the link's message carry
// its number; the lines before it are done, none after it runs.
TEST(ScriptLinkLost, TheLineItWasLostInSaysHowFarItGot) {
    SimOptions options = InProcessSim::Options();
    options.PtyByteMicros = 0;
    options.ReconnectPort = -1;
    options.DropAfter = 30; // the connection and the recall, then part of read-all
    InProcessSim sim(options);
    sim.Device.SetName(2, "Hall 3");
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    const std::string out = sim.Path("all.dia");
    const std::string script = sim.Path("script.txt");
    {
        QFile file(QString::fromStdString(script));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Three lines: a recall that succeeds, a read-all that loses the link, and an info that
        // must never run.
        file.write(("recall 3\nread-all " + out + "\ninfo\n").c_str());
    }
    CtlIo io;
    EXPECT_EQ(sim.Ctl(Way::Tcp, {"-f", script, "--tick-ms", "20"}, io), ExitDevice);
    EXPECT_EQ(io.Out, "program 3: Hall 3\n");
    // The acknowledged count varies with timing, so any number is accepted. The total of 36 is six
    // programs of six channels.
    const std::regex err("line 2: read-all: [0-9]+ of 36 frames acknowledged;[^\n]*\n"
                         "line 2: Unable to Open NetWork\n");
    EXPECT_TRUE(std::regex_match(io.Err, err)) << io.Err;
    // A read-all that fails does not leave a partial set file behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

// info in a script says whether the live settings still are what the
// program holds as read or stored, and follows a change back to equality;
// --json gives one object a line.
TEST(ScriptJson, RecallSetAndInfoOneObjectALine) {
    CompareRig rig;
    // The fourth line sets Out1's gain back to the code text of program 2's own value. That is why
    // the final info must report that nothing has changed since the store.
    const std::string script = rig.Script("recall 2 --json\n"
                                          "set Out1 gain -3 --json\n"
                                          "info\n"
                                          "set Out1 gain " +
                                          CodeText(Param::Gain, rig.Programs[1].Output(0).Gain()) +
                                          "\n"
                                          "info --json\n");
    ASSERT_TRUE(rig.Sim.Start());
    CtlIo io;
    ASSERT_EQ(rig.Sim.Ctl(Way::Tcp, {"-f", script, "--tick-ms", "20"}, io), ExitOk) << io.Err;
    EXPECT_EQ(io.Err, "");
    std::istringstream out(io.Out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 11u) << io.Out;
    EXPECT_EQ(lines[0], "{\"program\":2,\"name\":\"Set2\"}");
    EXPECT_EQ(lines[1], "{\"channel\":\"Out1\",\"param\":\"gain\",\"value\":\"-3.0 dB\"}");
    EXPECT_EQ(lines[2].rfind("device: ", 0), 0u);
    // Taken between the two sets, while Out1 was still at -3, so this info reports a change.
    EXPECT_EQ(lines[9], "current program: 2 (changed since stored)");
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Parse(lines[10], error)) << error;
    const JsonValue* changed = doc.Root().Find("changedSinceStored");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->Type, JsonKind::Bool);
    EXPECT_FALSE(changed->Bool);
    // currentProgram is compared as text, after JSON parsing.
    EXPECT_EQ(doc.Root().Find("currentProgram")->Text, "2");
}

// Words as a shell splits plain and quoted words; nothing is expanded.
TEST(ScriptWords, SplitAsAShellSplitsPlainAndQuotedWords) {
    const struct {
        const char* Line;
        std::vector<std::string> Words;
    } cases[] = {
        {"", {}},
        {"   # only a comment", {}},
        {"set Out1 gain -3", {"set", "Out1", "gain", "-3"}},
        {"\tset  Out1\tname 'Hall A'  ", {"set", "Out1", "name", "Hall A"}},
        {"set Out1 name \"Say \\\"hi\\\"\"", {"set", "Out1", "name", "Say \"hi\""}},
        {"store 'my file'.dat --program 2", {"store", "my file.dat", "--program", "2"}},
        {"store a#b.dat # the # in a word stays", {"store", "a#b.dat"}},
        {"diff $HOME/a.dat `rm x` ''", {"diff", "$HOME/a.dat", "`rm", "x`", ""}},
        {"store 'it\\s' x\\ y", {"store", "it\\s", "x y"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_TRUE(SplitWords(c.Line, words, error)) << c.Line;
        EXPECT_EQ(words, c.Words) << c.Line;
    }
    // A quote left open makes SplitWords return false with a message.
    for (const char* open : {"set Out1 name 'Hall", "set Out1 name \"Hall"}) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_FALSE(SplitWords(open, words, error)) << open;
        EXPECT_NE(error.find("quote is not closed"), std::string::npos);
    }
}

} // namespace
