#pragma once

#include <QString>
#include <cstdint>

// How the simulated device is reached and which faults it shows.
struct SimOptions {
    QString TcpAddress = QStringLiteral("127.0.0.1");
    int TcpPort = 8899;       // 0: any free port; -1: no TCP
    int ReconnectPort = 1200; // 0: any free port; -1: nobody listens there
    bool Pty = false;
    // Wire time of one byte at 9600 baud (10 bits); 0 sends at once.
    int PtyByteMicros = 1042;
    QString UsbSocket; // empty: no simulated USB device
    std::uint16_t UsbRelease = 0x0200;
    QString State;
    bool Trace = false;
    int DelayMs = 0;
    int SplitSize = 0; // 0: whole replies
    bool Garbage = false;
    int SilentAfter = -1;
    int DropAfter = -1;      // after answering this many frames, break the link in the middle of a reply
    bool DropByReset = true; // TCP: reset the connection rather than close it in order
    double ProgramChangeAfterS = -1;
    bool CorruptStore = false; // every program stored keeps one byte other than sent
    bool Help = false;         // --help: print the usage and stop
};

inline constexpr int SimDefaultSplitSize = 7;
// Period of the simulator's clock: reply delays, split pieces, level movement.
inline constexpr int SimTickMs = 10;
