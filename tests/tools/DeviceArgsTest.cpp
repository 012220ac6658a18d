// The link and the options of qb760ctl's device commands, read before anything is opened.
#include <gtest/gtest.h>

#include "DeviceArgs.h"

namespace {

// Each case gives the --tcp text, the host MakeTarget must keep and the port it must choose; a
// text with no port gets 8899. A bracketed IPv6 address is split at the colon after the closing
// bracket, while a bare one with several colons, as fe80::1:2, is taken whole, so no port is read
// from it.
TEST(DeviceArgsTest, TcpTakesNamesIpv4AndIpv6WithAndWithoutAPort) {
    struct Case {
        const char* Text;
        const char* Host;
        int Port;
    } const cases[] = {
        {"127.0.0.1:8899", "127.0.0.1", 8899},
        {"127.0.0.1", "127.0.0.1", 8899}, // the default port
        {"localhost", "localhost", 8899},
        {"localhost:1", "localhost", 1},
        {"[::1]:9000", "::1", 9000},
        {"[::1]", "::1", 8899},
        {"::1", "::1", 8899},
        {"fe80::1:2", "fe80::1:2", 8899}, // bare: all of it is the address
        {"[::ffff:127.0.0.1]:65535", "::ffff:127.0.0.1", 65535},
    };
    for (const Case& c : cases) {
        CtlOptions options;
        options.Tcp = c.Text;
        DeviceTarget target;
        std::string error;
        // The options carry only the --tcp text, so the target and its port come from that text
        // alone.
        ASSERT_TRUE(MakeTarget(options, {}, target, error)) << c.Text << ": " << error;
        EXPECT_EQ(target.Type, DeviceTarget::Kind::Tcp);
        EXPECT_EQ(target.Host.toStdString(), c.Host) << c.Text;
        EXPECT_EQ(target.Network.Port, c.Port) << c.Text;
    }
}

// Every text here must fail, with an error that opens with the usage phrase and quotes the text as
// given. The cases cover an empty host or port, ports 0 and 65536, trailing letters, unbalanced or
// empty brackets, a name in brackets, two ports and a space.
TEST(DeviceArgsTest, TcpRefusesWhatIsNoAddressWithTheTextGiven) {
    for (const char* text :
         {":8899", "host:", "host:0", "host:65536", "host:80x", "[::1", "[::1]8899", "[::1]:", "[]:8899",
          "[localhost]:8899", "[::1]:port", "host:80:90", "a b:1", "[::1]:-1"}) {
        CtlOptions options;
        options.Tcp = text;
        DeviceTarget target;
        std::string error;
        // If a text is wrongly accepted, the streamed host shows what it was read as.
        EXPECT_FALSE(MakeTarget(options, {}, target, error)) << text << " -> " << target.Host.toStdString();
        EXPECT_EQ(error.rfind("--tcp wants HOST[:PORT]", 0), 0u) << error;
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
}

TEST(DeviceArgsTest, MonitorSecondsAreFiniteDecimalsUpToADay) {
    const std::pair<const char*, double> taken[] = {
        {"0", 0}, {"0.5", 0.5}, {"2", 2}, {"86400", 86400}, {"1e2", 100}};
    for (const auto& [text, seconds] : taken) {
        DeviceArgs args;
        std::string error;
        ASSERT_TRUE(ParseDeviceArgs({"--seconds", text}, args, error)) << text << ": " << error;
        EXPECT_EQ(args.Seconds, seconds) << text;
    }
    // Refused are words, negatives, a hundredth above a day, non-finite values, an exponent past
    // the limit, a unit suffix, a leading space and the empty text.
    for (const char* text :
         {"soon", "-1", "-0.5", "86400.01", "nan", "inf", "-inf", "1e9", "0.5s", " 1", ""}) {
        DeviceArgs args;
        std::string error;
        EXPECT_FALSE(ParseDeviceArgs({"--seconds", text}, args, error)) << text;
        EXPECT_EQ(error, "--seconds wants seconds from 0 to 86400 (e.g. 0.5), not " + std::string(text));
        // A refused value leaves Seconds at its default.
        EXPECT_EQ(args.Seconds, DeviceArgs().Seconds);
    }
    DeviceArgs args;
    std::string error;
    // A missing value fails with the same opening words.
    EXPECT_FALSE(ParseDeviceArgs({"--seconds"}, args, error));
    EXPECT_EQ(error.rfind("--seconds wants seconds", 0), 0u) << error;
}

} // namespace
