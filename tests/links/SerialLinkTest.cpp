#include "Serial.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "FrameBuilders.h"
#include "QtTestApp.h"

// After the project headers: termios.h defines B0 and friends as macros.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The far end of a pseudo-terminal plays the device.
class PseudoTerminal {
public:
    PseudoTerminal() {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        if (Master >= 0 && grantpt(Master) == 0 && unlockpt(Master) == 0)
            SlavePath = ptsname(Master);
    }
    ~PseudoTerminal() { CloseMaster(); }
    void CloseMaster() {
        if (Master >= 0)
            ::close(Master);
        Master = -1;
    }
    std::vector<std::uint8_t> Read(std::size_t count) {
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < count) {
            pollfd p{Master, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) {
                QCoreApplication::processEvents();
                continue;
            }
            std::uint8_t buffer[256];
            const ssize_t n = ::read(Master, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }
    void Write(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(::write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int Master = -1;
    QString SlavePath;
};

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        ASSERT_FALSE(Pty.SlavePath.isEmpty());
    }
    PseudoTerminal Pty;
    CSerial Serial;
};

TEST_F(SerialLink, OpensAt9600Baud8N1WithoutFlowControl) {
    LinkFault fault;
    ASSERT_TRUE(Serial.Open(Pty.SlavePath, fault));
    termios t{};
    ASSERT_EQ(tcgetattr(Pty.Master, &t), 0); // a pseudo-terminal's master reports its slave's settings
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
    // Raw bytes: no line discipline may eat or turn any of them.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | ISTRIP), 0u);
}

TEST_F(SerialLink, CarriesFramesBothWaysUnchanged) {
    LinkFault fault;
    ASSERT_TRUE(Serial.Open(Pty.SlavePath, fault));
    QSignalSpy received(&Serial, &CSerial::BytesReceived);

    // Bytes a terminal would treat specially (CR, LF, XON, XOFF, 0xFF) pass as they are.
    std::vector<std::uint8_t> frame = BuildDeviceNameFrame("\r\n\x11\x13\xff");
    ASSERT_TRUE(Serial.Write(frame));
    EXPECT_EQ(Pty.Read(frame.size()), frame);

    const std::vector<std::uint8_t> reply = BuildStatusPoll();
    Pty.Write(reply);
    QByteArray got;
    ASSERT_TRUE(RunUntil([&] {
        for (; !received.isEmpty(); received.removeFirst())
            got += received.first().at(0).toByteArray();
        return got.size() >= static_cast<qsizetype>(reply.size());
    }));
    EXPECT_EQ(got,
              QByteArray(reinterpret_cast<const char*>(reply.data()), static_cast<qsizetype>(reply.size())));
}

TEST_F(SerialLink, AVanishedPortIsClosedOnce) {
    LinkFault fault;
    ASSERT_TRUE(Serial.Open(Pty.SlavePath, fault));
    QSignalSpy closed(&Serial, &CSerial::Closed);
    QSignalSpy received(&Serial, &CSerial::BytesReceived);
    Pty.CloseMaster();
    ASSERT_TRUE(RunUntil([&] { return !closed.isEmpty(); }));
    EXPECT_FALSE(Serial.IsOpen());
    // Left open, the port would report its error again and again and keep
    // the event loop from ever resting.
    const int turns = 50;
    EXPECT_GT(HeartbeatTurns(turns), turns * 3 / 4);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_FALSE(Serial.Write(BuildStatusPoll()));
    Serial.Close(); // harmless on a closed port
}

TEST_F(SerialLink, APortThatCannotBeOpenedSaysWhyAndStaysClosed) {
    QSignalSpy closed(&Serial, &CSerial::Closed);
    const std::pair<QString, LinkFailure> cases[] = {
        {"/dev/qb760-no-such-port", LinkFailure::NotFound},
        {"/dev/null", LinkFailure::CouldNotOpen}, // there, but no terminal
    };
    for (const auto& [port, failure] : cases) {
        LinkFault fault;
        EXPECT_FALSE(Serial.Open(port, fault)) << port.toStdString();
        EXPECT_FALSE(Serial.IsOpen());
        EXPECT_EQ(fault.Failure, failure) << port.toStdString();
        EXPECT_EQ(fault.Device, port.toStdString());
    }
    EXPECT_FALSE(Serial.Write(BuildStatusPoll()));
    EXPECT_TRUE(closed.isEmpty());
}

TEST_F(SerialLink, ReopeningClosesThePortFirst) {
    PseudoTerminal other;
    LinkFault fault;
    ASSERT_TRUE(Serial.Open(Pty.SlavePath, fault));
    ASSERT_TRUE(Serial.Open(other.SlavePath, fault));
    const std::vector<std::uint8_t> frame = BuildStatusPoll();
    ASSERT_TRUE(Serial.Write(frame));
    EXPECT_EQ(other.Read(frame.size()), frame);
}

} // namespace
