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

TEST(CtlArgsTest, HelpGoesToStandardOutput) {
    CtlIo io;
    EXPECT_EQ(RunCtl({"--help"}, io), ExitOk);
    EXPECT_NE(io.Out.find("usage: qb760ctl"), std::string::npos);
    EXPECT_TRUE(io.Err.empty());
}

TEST(CtlArgsTest, LiveStreamsSeeTextAsItIsWritten) {
    CtlIo io;
    std::ostringstream live;
    io.Out.Live = &live;
    io.Out += "one ";
    EXPECT_EQ(live.str(), "one ");
    io.Out += std::string("two");
    EXPECT_EQ(live.str(), "one two");
    EXPECT_EQ(io.Out, "one two");
}

} // namespace
