#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "FrameScanner.h"
#include "SimDevice.h"
#include "SimOptions.h"

// Puts a simulated device on TCP (the first and the reconnection port), on a
// pseudo-terminal and on a Unix sequenced-packet socket that stands for USB.
// Replies go back on the way the last frame came.
class CSimServer : public QObject {
    Q_OBJECT

public:
    CSimServer(CSimDevice& device, SimOptions options, QObject* parent = nullptr);
    ~CSimServer() override;

    // Opens every way in that the options ask for; false with `error` set.
    bool Start(QString& error);
    // After a failed Start: the command line asked for something we refuse
    // (not a fault of the system).
    bool RefusedOption() const { return BadOption; }

    quint16 TcpPort() const { return First.serverPort(); }
    quint16 ReconnectPort() const { return Again.serverPort(); }
    QString PtyPath() const { return PtyName; }
    QString UsbSocketPath() const { return Options.UsbSocket; }
    int ConnectionsOnTcpPort() const { return FirstAccepted; }
    int ConnectionsOnReconnectPort() const { return AgainAccepted; }

    // Every frame in both directions, as one text line each.
    void SetTrace(std::function<void(const QString&)> trace) { Trace = std::move(trace); }

    // Faults the tests cause on purpose.
    void VanishPty();       // the serial device goes away
    void StopListening();   // no new connections on either port
    void ResetTcpClients(); // every open connection reset
    void CloseTcpClients(); // every open connection closed in order

private:
    enum class Way { None, Tcp, Pty, Usb };

    bool StartTcp(QString& error);
    bool StartPty(QString& error);
    bool StartUsb(QString& error);
    void Accept(QTcpServer& server, int& counter);
    void FromHost(Way way, std::span<const std::uint8_t> bytes);
    void Tick();
    void Pump();
    void ToHost(const std::vector<std::uint8_t>& bytes);
    void BreakMidReply(std::vector<std::uint8_t> reply);
    void ReadPty();
    void WritePty();
    void AcceptUsb();
    void ReadUsb();
    void CloseUsbClient();
    void QueueUsbReport(std::span<const std::uint8_t> data);
    void TraceFrames(bool toDevice, std::span<const std::uint8_t> bytes);

    CSimDevice& Device;
    SimOptions Options;
    std::function<void(const QString&)> Trace;
    FrameScanner TraceIn{FrameDirection::ToDevice};
    FrameScanner TraceOut{FrameDirection::FromDevice};
    QTimer Clock;
    QTimer NextPiece;
    Way Active = Way::None;
    bool Dropped = false;

    QTcpServer First;
    QTcpServer Again;
    int FirstAccepted = 0;
    int AgainAccepted = 0;
    QPointer<QTcpSocket> ActiveSocket;

    int PtyMaster = -1;
    int PtyKeep = -1; // our own slave descriptor: the terminal stays raw between clients
    QString PtyName;
    std::unique_ptr<QSocketNotifier> PtyReader;
    std::deque<std::uint8_t> PtyOut;
    QTimer PtyPacer;
    QElapsedTimer PtyClock;
    double PtyNextByteMs = 0;

    bool BadOption = false;

    int UsbListen = -1;
    // The socket file we bound, so that only it is removed at the end.
    bool UsbBound = false;
    unsigned long long UsbSocketDevice = 0;
    unsigned long long UsbSocketInode = 0;
    int UsbClient = -1;
    std::unique_ptr<QSocketNotifier> UsbAcceptor;
    std::unique_ptr<QSocketNotifier> UsbReader;
    FrameScanner UsbFrames{FrameDirection::FromDevice};
    std::vector<std::uint8_t> UsbPending; // the device's output since the last whole reply
    std::deque<std::vector<std::uint8_t>> UsbReports;
};
