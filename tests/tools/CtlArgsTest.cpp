// The command line of qb760ctl: where options may stand.
#include <gtest/gtest.h>

#include <sstream>

#include "CtlCommon.h"

namespace {

TEST(CtlArgsTest, LinkSettingsBeforeTheCommandReachTheCommand) {
    CtlOptions o;
    std::string error;
    ASSERT_TRUE(ParseCtlArgs({"--tcp", "127.0.0.1:8899", "--reconnect-port", "1300", "--trace", "info",
                              "--json", "--tick-ms", "10"},
                             o, error))
        << error;
    EXPECT_EQ(o.Tcp, "127.0.0.1:8899");
    EXPECT_TRUE(o.Trace);
    EXPECT_TRUE(o.Json);
    EXPECT_EQ(o.Command, "info");
    EXPECT_EQ(o.Args, (std::vector<std::string>{"--tick-ms", "10", "--reconnect-port", "1300"}));

    CtlOptions missing;
    EXPECT_FALSE(ParseCtlArgs({"--tcp", "h", "--reconnect-port"}, missing, error));
    EXPECT_NE(error.find("--reconnect-port"), std::string::npos);
}

// -f FILE stands where a command would: the link's settings and --json
// around it belong to the script, and a command beside it is a mistake.
TEST(CtlArgsTest, AScriptTakesThePlaceOfTheCommand) {
    CtlOptions o;
    std::string error;
    ASSERT_TRUE(ParseCtlArgs({"--usb", "-f", "-", "--tick-ms", "20", "--json"}, o, error)) << error;
    EXPECT_EQ(o.Batch, "-");
    EXPECT_TRUE(o.Command.empty());
    EXPECT_TRUE(o.Json);
    EXPECT_EQ(o.Args, (std::vector<std::string>{"--tick-ms", "20"}));

    const struct {
        std::vector<std::string> Argv;
        const char* Error;
    } wrong[] = {
        {{"--usb", "-f"}, "-f needs a value"},
        {{"--usb", "-f", "a.txt", "info"}, "-f FILE takes its commands from FILE, not info"},
    };
    for (const auto& c : wrong) {
        CtlOptions bad;
        EXPECT_FALSE(ParseCtlArgs(c.Argv, bad, error));
        EXPECT_EQ(error, c.Error);
    }
}

TEST(CtlArgsTest, HelpGoesToStandardOutput) {
    CtlIo io;
    EXPECT_EQ(RunCtl({"--help"}, io), ExitOk);
    EXPECT_NE(io.Out.find("usage: qb760ctl"), std::string::npos);
    EXPECT_TRUE(io.Err.empty());
}

// The same mistake reads the same in every command, before any file or
// device is touched.
TEST(CtlArgsTest, AProgramOutOfRangeReadsTheSameInEveryCommand) {
    const std::vector<std::vector<std::string>> lines = {
        {"response", "missing.dat", "--channel", "Out1", "--program", "0"},
        {"plot", "missing.dat", "--program", "0", "-o", "out.png"},
        {"--demo", "store", "missing.dat", "--program", "0"},
    };
    for (const auto& line : lines) {
        CtlIo io;
        EXPECT_EQ(RunCtl(line, io), ExitUsage) << line[0];
        EXPECT_EQ(io.Err, "qb760ctl: --program wants a number from 1 to 6, not 0\n") << line[0];
    }
}

TEST(CtlArgsTest, LiveStreamsSeeTextAsItIsWrittenAndNothingPilesUp) {
    CtlIo io;
    std::ostringstream live;
    io.Out.Live = &live;
    io.Out += "one ";
    EXPECT_EQ(live.str(), "one ");
    io.Out += std::string("two");
    EXPECT_EQ(live.str(), "one two");
    // A monitor prints for hours: what went to the stream is not kept.
    EXPECT_TRUE(io.Out.empty());
}

} // namespace
