#include "SerialPorts.h"

#include <gtest/gtest.h>

namespace {

SerialPortEntry Port(const char* name, bool usb) {
    return MakeSerialPortEntry(name, QString("/dev/") + name, usb, {});
}

struct PortListCase {
    const char* What;
    std::vector<SerialPortEntry> Ports;
    QString Remembered;
    QStringList Entries;
    int Selected;
    QString PortName;
};

void PrintTo(const PortListCase& c, std::ostream* os) {
    *os << c.What;
}

class PortListRules : public ::testing::TestWithParam<PortListCase> {};

TEST_P(PortListRules, ShowsTheEntriesAndSelectsThePortThatWillBeOpened) {
    const PortListCase& c = GetParam();
    const PortListChoice choice = FillPortList(c.Ports, c.Remembered);
    EXPECT_EQ(choice.Entries, c.Entries);
    EXPECT_EQ(choice.Selected, c.Selected);
    EXPECT_EQ(choice.PortName, c.PortName);
    // What is shown selected is what the dialog opens.
    ASSERT_GE(choice.Selected, 0);
    ASSERT_LT(choice.Selected, choice.Entries.size());
    EXPECT_EQ(choice.Entries[choice.Selected], choice.PortName);
}

const PortListCase PortListCases[] = {
    {"no port at all", {}, "ttyS0", {"NULL"}, 0, "NULL"},
    {"first use prefers the USB adapter",
     {Port("ttyS0", false), Port("ttyUSB0", true)},
     "",
     {"ttyS0", "ttyUSB0"},
     1,
     "ttyUSB0"},
    {"the remembered port wins over a USB adapter",
     {Port("ttyS0", false), Port("ttyUSB0", true)},
     "ttyS0",
     {"ttyS0", "ttyUSB0"},
     0,
     "ttyS0"},
    {"a prefix is no match: the USB port is opened, not the remembered one",
     {Port("ttyS10", false), Port("ttyUSB1", true)},
     "ttyS1",
     {"ttyS10", "ttyUSB1"},
     1,
     "ttyUSB1"},
    {"a prefix is no match: without USB the first port",
     {Port("ttyS10", false), Port("ttyS11", false)},
     "ttyS1",
     {"ttyS10", "ttyS11"},
     0,
     "ttyS10"},
    {"matching is exact in case too",
     {Port("ttyS0", false), Port("ttyACM0", true)},
     "TTYS0",
     {"ttyS0", "ttyACM0"},
     1,
     "ttyACM0"},
    {"a port that went away is replaced", {Port("ttyS0", false)}, "ttyUSB0", {"ttyS0"}, 0, "ttyS0"},
    {"the first of several USB adapters",
     {Port("ttyS0", false), Port("ttyUSB3", true), Port("ttyUSB1", true)},
     "NULL",
     {"ttyS0", "ttyUSB3", "ttyUSB1"},
     1,
     "ttyUSB3"},
    {"nameless ports are left out", {Port("", true), Port("ttyS4", false)}, "", {"ttyS4"}, 0, "ttyS4"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PortListRules, ::testing::ValuesIn(PortListCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(SerialPortEntries, KnowUsbAdaptersAndDescribeNamelessPorts) {
    struct Case {
        const char* Name;
        bool HasUsbIds;
        const char* Description;
        bool IsUsb;
        const char* Shown;
    } const cases[] = {
        {"ttyS0", false, "", false, "ttyS0"},
        {"ttyUSB0", false, "", true, "ttyUSB0"}, // kernel driver name, no udev data
        {"ttyACM2", false, "CDC modem", true, "CDC modem"},
        {"ttyS5", true, "  USB-Serial Controller  ", true, "USB-Serial Controller"},
        {"ttyAMA0", false, "   ", false, "ttyAMA0"},
    };
    for (const Case& c : cases) {
        const SerialPortEntry e =
            MakeSerialPortEntry(c.Name, QString("/dev/") + c.Name, c.HasUsbIds, c.Description);
        EXPECT_EQ(e.IsUsb, c.IsUsb) << c.Name;
        EXPECT_EQ(e.Description, QString(c.Shown)) << c.Name;
        EXPECT_EQ(e.PortName, QString(c.Name));
    }
}

} // namespace
