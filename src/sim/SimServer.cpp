#include "SimServer.h"

#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include "HidAccess.h"
#include "UsbLink.h"

namespace {

constexpr int PieceGapMs = 2;

QString Hex(std::span<const std::uint8_t> bytes) {
    QString text;
    for (std::uint8_t b : bytes) {
        if (!text.isEmpty())
            text += ' ';
        text += QString::asprintf("%02X", b);
    }
    return text;
}

// A reset, not an orderly close: what a device whose network module restarts does.
void Reset(QTcpSocket* socket) {
    const linger hard{1, 0};
    setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

} // namespace

CSimServer::CSimServer(CSimDevice& device, SimOptions options, QObject* parent)
    : QObject(parent), Device(device), Options(std::move(options)) {
    Clock.setTimerType(Qt::PreciseTimer);
    connect(&Clock, &QTimer::timeout, this, &CSimServer::Tick);
    NextPiece.setSingleShot(true);
    connect(&NextPiece, &QTimer::timeout, this, &CSimServer::Pump);
    PtyPacer.setTimerType(Qt::PreciseTimer);
    connect(&PtyPacer, &QTimer::timeout, this, &CSimServer::WritePty);
    connect(&First, &QTcpServer::newConnection, this, [this] { Accept(First, FirstAccepted); });
    connect(&Again, &QTcpServer::newConnection, this, [this] { Accept(Again, AgainAccepted); });
}

CSimServer::~CSimServer() {
    VanishPty();
    CloseUsbClient();
    UsbAcceptor.reset();
    if (UsbListen >= 0)
        ::close(UsbListen);
    // Only the socket we made: someone may have put something else there since.
    struct stat now {};
    const QByteArray path = Options.UsbSocket.toLocal8Bit();
    if (UsbBound && ::lstat(path.constData(), &now) == 0 && S_ISSOCK(now.st_mode) &&
        now.st_dev == UsbSocketDevice && now.st_ino == UsbSocketInode)
        ::unlink(path.constData());
}

bool CSimServer::Start(QString& error) {
    Device.SetReplyDelay((Options.DelayMs + SimTickMs - 1) / SimTickMs);
    Device.SetSplitReplies(Options.SplitSize);
    Device.SetNoise(Options.Garbage);
    Device.SetSilentAfter(Options.SilentAfter);
    Device.SetCorruptStore(Options.CorruptStore);
    if (!StartTcp(error) || !StartPty(error) || !StartUsb(error))
        return false;
    if (Options.ProgramChangeAfterS >= 0) {
        QTimer::singleShot(static_cast<int>(Options.ProgramChangeAfterS * 1000), this, [this] {
            Device.ChangeProgramAtNextStatus((Device.CurrentProgram() + 1) % ProgramCount);
        });
    }
    Clock.start(SimTickMs);
    return true;
}

bool CSimServer::StartTcp(QString& error) {
    if (Options.TcpPort < 0)
        return true;
    const QHostAddress address(Options.TcpAddress);
    if (address.isNull()) {
        error = "not an address: " + Options.TcpAddress;
        return false;
    }
    if (!First.listen(address, static_cast<quint16>(Options.TcpPort))) {
        error = QString("cannot listen on %1:%2: %3")
                    .arg(Options.TcpAddress)
                    .arg(Options.TcpPort)
                    .arg(First.errorString());
        return false;
    }
    if (Options.ReconnectPort >= 0 && !Again.listen(address, static_cast<quint16>(Options.ReconnectPort))) {
        error = QString("cannot listen on %1:%2: %3")
                    .arg(Options.TcpAddress)
                    .arg(Options.ReconnectPort)
                    .arg(Again.errorString());
        return false;
    }
    return true;
}

void CSimServer::Accept(QTcpServer& server, int& counter) {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        ++counter;
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray bytes = socket->readAll();
            ActiveSocket = socket;
            FromHost(Way::Tcp, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size())));
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CSimServer::StopListening() {
    First.close();
    Again.close();
}

void CSimServer::ResetTcpClients() {
    for (QTcpSocket* socket : findChildren<QTcpSocket*>())
        Reset(socket);
}

void CSimServer::CloseTcpClients() {
    for (QTcpSocket* socket : findChildren<QTcpSocket*>())
        socket->disconnectFromHost();
}

bool CSimServer::StartPty(QString& error) {
    if (!Options.Pty)
        return true;
    PtyMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (PtyMaster < 0 || grantpt(PtyMaster) != 0 || unlockpt(PtyMaster) != 0) {
        error = QString("no pseudo-terminal: %1").arg(std::strerror(errno));
        return false;
    }
    PtyName = QString::fromLocal8Bit(ptsname(PtyMaster));
    // Raw from the start, or the line discipline would echo our replies back
    // to us before the host has set the port up.
    PtyKeep = ::open(ptsname(PtyMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (PtyKeep < 0 || tcgetattr(PtyKeep, &t) != 0) {
        error = QString("cannot set up %1: %2").arg(PtyName, std::strerror(errno));
        return false;
    }
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    tcsetattr(PtyKeep, TCSANOW, &t);
    PtyReader = std::make_unique<QSocketNotifier>(PtyMaster, QSocketNotifier::Read);
    connect(PtyReader.get(), &QSocketNotifier::activated, this, &CSimServer::ReadPty);
    PtyClock.start();
    return true;
}

void CSimServer::ReadPty() {
    std::uint8_t buffer[512];
    const ssize_t n = ::read(PtyMaster, buffer, sizeof buffer);
    if (n > 0)
        FromHost(Way::Pty, std::span(buffer, static_cast<std::size_t>(n)));
}

void CSimServer::WritePty() {
    const double now = static_cast<double>(PtyClock.nsecsElapsed()) / 1e6;
    std::vector<std::uint8_t> due;
    const double byteMs = Options.PtyByteMicros / 1000.0;
    while (!PtyOut.empty() && (byteMs <= 0 || PtyNextByteMs <= now)) {
        due.push_back(PtyOut.front());
        PtyOut.pop_front();
        PtyNextByteMs += byteMs;
    }
    if (!due.empty() && PtyMaster >= 0) [[maybe_unused]]
        const ssize_t written = ::write(PtyMaster, due.data(), due.size());
    if (PtyOut.empty())
        PtyPacer.stop();
}

void CSimServer::VanishPty() {
    PtyReader.reset();
    PtyPacer.stop();
    PtyOut.clear();
    if (PtyKeep >= 0)
        ::close(PtyKeep);
    if (PtyMaster >= 0)
        ::close(PtyMaster);
    PtyKeep = PtyMaster = -1;
}

bool CSimServer::StartUsb(QString& error) {
    if (Options.UsbSocket.isEmpty())
        return true;
    const QByteArray path = Options.UsbSocket.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        error = "socket path too long: " + Options.UsbSocket;
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    // A socket left by an earlier run is replaced; anything else is not ours to delete.
    struct stat existing {};
    if (::lstat(path.constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            error = "--usb-socket: " + Options.UsbSocket + " exists and is not a socket; not replacing it";
            BadOption = true;
            return false;
        }
        ::unlink(path.constData());
    }
    UsbListen = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (UsbListen < 0 || bind(UsbListen, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = QString("cannot listen on %1: %2").arg(Options.UsbSocket, std::strerror(errno));
        return false;
    }
    struct stat bound {};
    if (::lstat(path.constData(), &bound) == 0) {
        UsbBound = true;
        UsbSocketDevice = bound.st_dev;
        UsbSocketInode = bound.st_ino;
    }
    if (listen(UsbListen, 1) != 0) {
        error = QString("cannot listen on %1: %2").arg(Options.UsbSocket, std::strerror(errno));
        return false;
    }
    UsbAcceptor = std::make_unique<QSocketNotifier>(UsbListen, QSocketNotifier::Read);
    connect(UsbAcceptor.get(), &QSocketNotifier::activated, this, &CSimServer::AcceptUsb);
    return true;
}

void CSimServer::AcceptUsb() {
    const int fd = accept4(UsbListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // One host at a time, like the device.
    CloseUsbClient();
    UsbClient = fd;
    const std::uint16_t ids[3] = {CUsbLink::VendorId, CUsbLink::ProductId, Options.UsbRelease};
    std::uint8_t hello[SimHelloLength];
    for (int i = 0; i < 3; ++i) {
        hello[2 * i] = static_cast<std::uint8_t>(ids[i] & 0xFF);
        hello[2 * i + 1] = static_cast<std::uint8_t>(ids[i] >> 8);
    }
    [[maybe_unused]] const ssize_t sent = send(UsbClient, hello, sizeof hello, MSG_NOSIGNAL);
    UsbReader = std::make_unique<QSocketNotifier>(UsbClient, QSocketNotifier::Read);
    connect(UsbReader.get(), &QSocketNotifier::activated, this, &CSimServer::ReadUsb);
}

void CSimServer::ReadUsb() {
    std::uint8_t report[CUsbLink::ReportLength + 1];
    const ssize_t n = recv(UsbClient, report, sizeof report, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        CloseUsbClient();
        return;
    }
    // The report id is not part of the frame.
    if (n > 1)
        FromHost(Way::Usb, std::span(report + 1, static_cast<std::size_t>(n - 1)));
}

void CSimServer::CloseUsbClient() {
    UsbReader.reset();
    if (UsbClient >= 0)
        ::close(UsbClient);
    UsbClient = -1;
    UsbReports.clear();
    UsbFrames.Reset();
    UsbPending.clear();
}

void CSimServer::FromHost(Way way, std::span<const std::uint8_t> bytes) {
    Active = way;
    TraceFrames(true, bytes);
    Device.Receive(bytes);
    Pump();
}

void CSimServer::Tick() {
    Device.OnTick();
    Pump();
}

void CSimServer::Pump() {
    if (Options.DropAfter >= 0 && !Dropped && Device.HasOutput() &&
        Device.ReceivedCount() > Options.DropAfter) {
        std::vector<std::uint8_t> reply;
        while (Device.HasOutput()) {
            const std::vector<std::uint8_t> piece = Device.TakeOutput();
            reply.insert(reply.end(), piece.begin(), piece.end());
        }
        BreakMidReply(std::move(reply));
        return;
    }
    // Split replies leave a piece at a time, a little apart, so that they
    // arrive in separate reads.
    if (Options.SplitSize > 0 && Active != Way::Usb) {
        if (Device.HasOutput())
            ToHost(Device.TakeOutput());
        if (Device.HasOutput() && !NextPiece.isActive())
            NextPiece.start(PieceGapMs);
    } else {
        while (Device.HasOutput())
            ToHost(Device.TakeOutput());
    }
    if (Active == Way::Usb && UsbClient >= 0) {
        // A split reply on USB: its reports one tick apart.
        const std::size_t n =
            Options.SplitSize > 0 ? std::min<std::size_t>(1, UsbReports.size()) : UsbReports.size();
        for (std::size_t i = 0; i < n; ++i) {
            [[maybe_unused]] const ssize_t sent =
                send(UsbClient, UsbReports.front().data(), UsbReports.front().size(), MSG_NOSIGNAL);
            UsbReports.pop_front();
        }
    }
}

void CSimServer::ToHost(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty())
        return;
    TraceFrames(false, bytes);
    switch (Active) {
    case Way::Tcp:
        if (ActiveSocket) {
            ActiveSocket->write(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<qint64>(bytes.size()));
            ActiveSocket->flush();
        }
        break;
    case Way::Pty:
        if (PtyMaster < 0)
            break;
        if (PtyOut.empty())
            PtyNextByteMs = std::max(PtyNextByteMs, static_cast<double>(PtyClock.nsecsElapsed()) / 1e6);
        PtyOut.insert(PtyOut.end(), bytes.begin(), bytes.end());
        WritePty();
        if (!PtyOut.empty() && !PtyPacer.isActive())
            PtyPacer.start(1);
        break;
    case Way::Usb:
        // Each reply starts a report of its own; what the device puts between
        // replies (noise) goes in reports of its own.
        for (const std::uint8_t byte : bytes) {
            UsbPending.push_back(byte);
            if (UsbFrames.Take(byte) != FrameScanner::Step::Frame)
                continue;
            const std::span<const std::uint8_t> frame = UsbFrames.Frame();
            const std::size_t before = UsbPending.size() - frame.size();
            for (std::size_t at = 0; at < before; at += CUsbLink::ReportDataLength)
                QueueUsbReport(std::span(UsbPending)
                                   .subspan(at)
                                   .first(std::min<std::size_t>(CUsbLink::ReportDataLength, before - at)));
            for (std::size_t at = 0; at < frame.size(); at += CUsbLink::ReportDataLength)
                QueueUsbReport(frame.subspan(at).first(
                    std::min<std::size_t>(CUsbLink::ReportDataLength, frame.size() - at)));
            UsbPending.clear();
        }
        break;
    case Way::None:
        break;
    }
}

void CSimServer::QueueUsbReport(std::span<const std::uint8_t> data) {
    // The rest of a report is zero, or noise on a noisy device: partial
    // syncs and end markers, never three 0xFF in a row nor a 0xFF at the end.
    static constexpr std::uint8_t Filler[] = {0x00, 0xFF, 0xFF, 0x57, 0xAA, 0x12, 0xFF, 0x5F, 0x53};
    std::vector<std::uint8_t> report(CUsbLink::ReportDataLength, 0);
    std::copy(data.begin(), data.end(), report.begin());
    if (Options.Garbage) {
        for (std::size_t i = data.size(); i < report.size(); ++i)
            report[i] = Filler[(i - data.size()) % std::size(Filler)];
        if (report.back() == 0xFF)
            report.back() = 0x00;
    }
    UsbReports.push_back(std::move(report));
}

void CSimServer::BreakMidReply(std::vector<std::uint8_t> reply) {
    Dropped = true;
    reply.resize(reply.size() / 2);
    switch (Active) {
    case Way::Tcp:
        if (ActiveSocket) {
            ActiveSocket->write(reinterpret_cast<const char*>(reply.data()),
                                static_cast<qint64>(reply.size()));
            ActiveSocket->flush();
            if (Options.DropByReset)
                Reset(ActiveSocket);
            else
                ActiveSocket->disconnectFromHost();
        }
        break;
    case Way::Pty:
        if (PtyMaster >= 0) [[maybe_unused]]
            const ssize_t written = ::write(PtyMaster, reply.data(), reply.size());
        VanishPty();
        break;
    case Way::Usb:
        if (UsbClient >= 0) {
            reply.resize(CUsbLink::ReportDataLength, 0);
            [[maybe_unused]] const ssize_t sent = send(UsbClient, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        CloseUsbClient();
        break;
    case Way::None:
        break;
    }
}

void CSimServer::TraceFrames(bool toDevice, std::span<const std::uint8_t> bytes) {
    if (!Trace)
        return;
    for (const FrameBytes& frame : (toDevice ? TraceIn : TraceOut).Feed(bytes))
        Trace((toDevice ? "> " : "< ") + Hex(frame));
}
