// The command line of qb760-sim: every number is checked before anything listens.
#include <gtest/gtest.h>

#include <functional>

#include "SimArgs.h"

namespace {

struct Taken {
    QStringList Args;
    std::function<bool(const SimOptions&)> Holds;
};

TEST(SimOptionsTest, NumbersWithinTheirBoundsAreTaken) {
    const Taken cases[] = {
        {{"--tcp", "127.0.0.1:0"}, [](auto& o) { return o.TcpAddress == "127.0.0.1" && o.TcpPort == 0; }},
        {{"--tcp", "127.0.0.2:65535"},
         [](auto& o) { return o.TcpAddress == "127.0.0.2" && o.TcpPort == 65535; }},
        {{"--reconnect-port", "-1"}, [](auto& o) { return o.ReconnectPort == -1; }},
        {{"--reconnect-port", "65535"}, [](auto& o) { return o.ReconnectPort == 65535; }},
        {{"--delay-ms", "0"}, [](auto& o) { return o.DelayMs == 0; }},
        {{"--delay-ms", "60000"}, [](auto& o) { return o.DelayMs == 60000; }},
        {{"--pty-byte-us", "60000"}, [](auto& o) { return o.PtyByteMicros == 60000; }},
        {{"--split", "--split-size", "1"}, [](auto& o) { return o.SplitSize == 1; }},
        {{"--silent-after", "0"}, [](auto& o) { return o.SilentAfter == 0; }},
        {{"--drop-after", "2147483647"}, [](auto& o) { return o.DropAfter == 2147483647; }},
        {{"--program-change-after", "0.25"}, [](auto& o) { return o.ProgramChangeAfterS == 0.25; }},
        {{"--program-change-after", "86400"}, [](auto& o) { return o.ProgramChangeAfterS == 86400; }},
        {{"--usb-release", "1a2"}, [](auto& o) { return o.UsbRelease == 0x01A2; }},
        {{"--corrupt-store"}, [](auto& o) { return o.CorruptStore; }},
    };
    for (const Taken& c : cases) {
        SimOptions options;
        QString error;
        EXPECT_TRUE(ParseSimArgs(c.Args, options, error))
            << c.Args.join(' ').toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(c.Holds(options)) << c.Args.join(' ').toStdString();
    }
}

TEST(SimOptionsTest, NumbersOutOfBoundsOrNoNumbersAtAllAreRefusedByName) {
    const QStringList refused[] = {
        {"--tcp", "127.0.0.1:65536"},
        {"--tcp", "127.0.0.1:-1"},
        {"--tcp", "127.0.0.1:80x"},
        {"--reconnect-port", "65536"},
        {"--reconnect-port", "-2"},
        {"--delay-ms", "60001"},
        {"--delay-ms", "2147483647"}, // once overflowed the tick count of the delay
        {"--delay-ms", "-5"},
        {"--delay-ms", "1.5"},
        {"--delay-ms", " 5"},
        {"--delay-ms", "5ms"},
        {"--delay-ms", ""},
        {"--pty-byte-us", "60001"},
        {"--split-size", "0"},
        {"--silent-after", "-1"},
        {"--silent-after", "99999999999"},
        {"--drop-after", "many"},
        {"--program-change-after", "nan"},
        {"--program-change-after", "inf"},
        {"--program-change-after", "-0.5"},
        {"--program-change-after", "86400.5"},
        {"--program-change-after", "1e10"},
        {"--program-change-after", "2s"},
        {"--usb-release", "10000"},
        {"--usb-release", "0x12"},
        {"--usb-release", "-1"},
        {"--delay-ms"}, // no value at all
    };
    for (const QStringList& args : refused) {
        SimOptions options;
        const SimOptions defaults;
        QString error;
        EXPECT_FALSE(ParseSimArgs(args, options, error)) << args.join(' ').toStdString();
        EXPECT_TRUE(error.startsWith(args[0] + " ")) << error.toStdString();
        EXPECT_TRUE(args.size() < 2 || error.contains(args[1])) << error.toStdString();
        // What was refused did not land in the options.
        EXPECT_EQ(options.DelayMs, defaults.DelayMs);
        EXPECT_EQ(options.ProgramChangeAfterS, defaults.ProgramChangeAfterS);
        EXPECT_EQ(options.SilentAfter, defaults.SilentAfter);
    }
}

} // namespace
