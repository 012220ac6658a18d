#pragma once

#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "Command.h"
#include "CtlCommon.h"
#include "FrameBuilders.h"
#include "HidAccess.h"
#include "ProgramFiles.h"
#include "SessionDriver.h"
#include "SimDevice.h"
#include "SimServer.h"
#include "core/session/SessionRig.h"
#include "links/QtTestApp.h"

// The three ways to the simulated device.
enum class Way { Tcp, Pty, Usb };

inline const char* WayName(Way way) {
    switch (way) {
    case Way::Tcp:
        return "Tcp";
    case Way::Pty:
        return "Pty";
    case Way::Usb:
        return "Usb";
    }
    return "?";
}

inline void PrintTo(Way way, std::ostream* os) {
    *os << WayName(way);
}

// A simulated device served by its own thread of this process on every way
// at once: TCP on free loopback ports, a pseudo-terminal and a USB socket in a
// private folder. Like a real device it runs on while qb760ctl (in-process,
// on the test's thread) waits. The device may be looked at and changed while
// the thread is stopped: before Start and after Stop.
class InProcessSim : public QThread {
public:
    explicit InProcessSim(SimOptions options = Options()) : Opts(std::move(options)) {
        EnsureQtApp();
        if (Opts.UsbSocket == "-")
            Opts.UsbSocket = Folder.filePath("usb.sock");
    }
    ~InProcessSim() override { Stop(); }

    // Every way open; ports chosen by the system; the pseudo-terminal paced
    // at 9600 baud as a real line would be.
    static SimOptions Options() {
        SimOptions o;
        o.TcpPort = 0;
        o.ReconnectPort = 0;
        o.Pty = true;
        o.UsbSocket = "-";
        return o;
    }

    bool Start() {
        start();
        std::unique_lock lock(Lock);
        Wake.wait(lock, [this] { return Ready; });
        return Started;
    }
    void Stop() {
        if (isRunning()) {
            quit();
            wait();
        }
    }
    // Runs `action` on the device's thread while it serves.
    void OnSimThread(const std::function<void(CSimServer&)>& action) {
        QMetaObject::invokeMethod(
            Anchor, [&] { action(*Server); }, Qt::BlockingQueuedConnection);
    }

    // The LINK arguments of qb760ctl for a way.
    std::vector<std::string> LinkArgs(Way way) const {
        switch (way) {
        case Way::Tcp:
            return {"--tcp", "127.0.0.1:" + std::to_string(TcpPort)};
        case Way::Pty:
            return {"--serial", PtyPath.toStdString()};
        case Way::Usb:
            qputenv(SimUsbSocketVariable, Opts.UsbSocket.toLocal8Bit());
            return {"--usb"};
        }
        return {};
    }

    // Runs qb760ctl LINK COMMAND... with the reconnection port of this
    // device; one that nobody listens on when it takes no reconnection (the
    // default port might be someone else's).
    int Ctl(Way way, std::vector<std::string> command, CtlIo& io) const {
        std::vector<std::string> args = LinkArgs(way);
        args.insert(args.end(), command.begin(), command.end());
        if (way == Way::Tcp) {
            args.push_back("--reconnect-port");
            args.push_back(std::to_string(ReconnectPort != 0 ? ReconnectPort : ClosedPort()));
        }
        return RunCtl(args, io);
    }
    // A loopback port the system gave out a moment ago and took back.
    static quint16 ClosedPort() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    std::string Path(const char* name) const { return Folder.filePath(name).toStdString(); }

    QTemporaryDir Folder;
    SimOptions Opts;
    CSimDevice Device;
    QString Error;
    quint16 TcpPort = 0;
    quint16 ReconnectPort = 0;
    QString PtyPath;
    std::vector<std::string> Trace;
    // Known once stopped.
    int ConnectionsOnTcpPort = 0;
    int ConnectionsOnReconnectPort = 0;

protected:
    void run() override {
        QObject anchor;
        CSimServer server(Device, Opts);
        server.SetTrace([this](const QString& line) { Trace.push_back(line.toStdString()); });
        QString error;
        const bool ok = server.Start(error);
        {
            std::lock_guard lock(Lock);
            Server = &server;
            Anchor = &anchor;
            Error = error;
            TcpPort = server.TcpPort();
            ReconnectPort = server.ReconnectPort();
            PtyPath = server.PtyPath();
            Started = ok;
            Ready = true;
        }
        Wake.notify_all();
        if (ok)
            exec();
        ConnectionsOnTcpPort = server.ConnectionsOnTcpPort();
        ConnectionsOnReconnectPort = server.ConnectionsOnReconnectPort();
    }

private:
    std::mutex Lock;
    std::condition_variable Wake;
    bool Ready = false;
    bool Started = false;
    CSimServer* Server = nullptr;
    QObject* Anchor = nullptr;
};

// A limit that only keeps a broken test from hanging: never reached by a
// working one, however loaded the machine.
constexpr int HangLimitMs = 120000;

// One whole frame on the link as the driver saw it, and the tick it came at:
// a frame sent goes at the tick it is counted in, a frame received comes
// after the ticks counted so far.
struct LinkFrame {
    long long Tick = 0;
    bool Sent = false;
    FrameBytes Bytes;
};

// The program's own session and link driver, with a host that writes down
// what they show and answers each result notice at once: the pieces that the
// window and qb760ctl share, for tests that look at the ticks, the frames
// and the driver itself.
class ProgramRig final : public RecordingHost {
public:
    explicit ProgramRig(DriverSettings settings) {
        Driver = std::make_unique<SessionDriver>(Sess, settings);
        Driver->SetTrace([this](bool sent, std::span<const std::uint8_t> frame) {
            Frames.push_back({Driver->Ticks(), sent, FrameBytes(frame.begin(), frame.end())});
        });
        QObject::connect(Driver.get(), &SessionDriver::Activity, [this] {
            ++Activities;
            if (AfterSync && Synchronised()) {
                auto step = std::move(AfterSync);
                AfterSync = nullptr;
                step();
            }
        });
    }
    ~ProgramRig() override {
        Sess.CloseOpenLink();
        Driver.reset();
    }

    // Settings for `sim`'s network ports, ticking every `tickMs` (0: the real periods).
    static DriverSettings SettingsFor(const InProcessSim& sim, int tickMs) {
        DriverSettings settings;
        settings.Network.Port = sim.TcpPort;
        settings.Network.ReconnectPort = sim.ReconnectPort;
        // The reconnection's own pauses are wall-clock waits; shortened with the ticks.
        if (tickMs > 0) {
            settings.SerialNetworkTickMs = settings.UsbTickMs = tickMs;
            settings.Network.ReconnectPauseMs = 50;
            settings.Network.ReconnectSettleMs = 100;
        }
        return settings;
    }

    // Opens a link to `sim` on `way` (the network ports are the settings'),
    // as the user's Connect would; the synchronisation follows.
    bool Open(const InProcessSim& sim, Way way) {
        NamesIn = ProgramIn = false;
        switch (way) {
        case Way::Tcp:
            return Driver->OpenNetwork(QStringLiteral("127.0.0.1"));
        case Way::Pty:
            return Driver->OpenSerial(sim.PtyPath);
        case Way::Usb:
            return Driver->OpenUsb(MakeSimHidAccess(sim.Opts.UsbSocket.toStdString()));
        }
        return false;
    }
    // The names and the program in use have arrived since the last Open.
    bool Synchronised() const { return NamesIn && ProgramIn; }
    // Runs `step` at the first activity of the driver after the synchronisation.
    void OnceSynchronised(std::function<void()> step) { AfterSync = std::move(step); }
    bool RunUntil(const std::function<bool()>& done) { return ::RunUntil(done, HangLimitMs); }
    // No link open and none on its way.
    bool Closed() const { return !Sess.IsOpen() && !Driver->IsOpening(); }
    bool RunUntilClosed() {
        return RunUntil([this] { return Closed(); });
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const std::string& e : Events)
            if (e.starts_with("message "))
                texts.push_back(e.substr(8));
        return texts;
    }
    // The frames sent since the last one received: what the device left unanswered.
    std::vector<LinkFrame> SentSinceLastReply() const {
        std::vector<LinkFrame> sent;
        for (auto f = Frames.rbegin(); f != Frames.rend() && f->Sent; ++f)
            sent.insert(sent.begin(), *f);
        return sent;
    }

    void NamesArrived(const std::array<std::string, NameCount>& names) override {
        RecordingHost::NamesArrived(names);
        NamesIn = true;
    }
    void ProgramRecalled(int program) override {
        RecordingHost::ProgramRecalled(program);
        ProgramIn = true;
    }
    void ShowNotice(NoticeKind kind) override {
        RecordingHost::ShowNotice(kind);
        Sess.NoticeClosed(true);
    }
    void LinkClosed() override {
        RecordingHost::LinkClosed();
        ClosedAtTick = Driver->Ticks();
        Driver->LinkClosed();
    }

    AppState State;
    CAudio_Data Image;
    ProgramImages Programs;
    Session Sess{State, *this, Image, Programs};
    std::unique_ptr<SessionDriver> Driver;
    std::vector<LinkFrame> Frames;
    long long ClosedAtTick = -1;
    int Activities = 0;

private:
    bool NamesIn = false;
    bool ProgramIn = false;
    std::function<void()> AfterSync;
};

// Where two encodings part, for a readable failure.
// What a session asks right after connecting, in its order: the device
// name, the six program names, then a program channel by channel: 0, or the
// one in use for a connection that keeps the device on it (that one first
// polls the status, which tells the program; polls are not in the list).
inline std::vector<FrameBytes> AfterConnectRequests(int program = 0) {
    std::vector<FrameBytes> requests;
    requests.push_back(BuildNameRequest(DeviceNameIndex));
    for (int p = 0; p < ProgramCount; ++p)
        requests.push_back(BuildNameRequest(p));
    for (int c = 0; c < CAudio_Data::ChannelCount; ++c)
        requests.push_back(BuildChannelRequest(program, c, TypeRecall));
    return requests;
}

inline std::size_t FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<std::size_t>(x - a.begin());
}

// A program set unlike the fresh one in every program, so that a transfer
// that mixes programs up or drops a channel shows.
inline ProgramImages DistinctPrograms() {
    ProgramImages set;
    for (int p = 0; p < ProgramCount; ++p) {
        CAudio_Data& image = set[static_cast<std::size_t>(p)];
        image.SetProgramName("Set" + std::to_string(p + 1));
        for (int i = 0; i < CAudio_Data::InputCount(); ++i) {
            image.Input(i).SetGain(300 + 10 * p + i);
            image.Input(i).SetDelay(100 * p + i);
            image.Input(i).Eq().Filter(i).SetFreq(1000 + 100 * p);
            image.Input(i).Eq().Filter(i).SetGainCode(320 + p);
        }
        for (int o = 0; o < CAudio_Data::OutputCount(); ++o) {
            image.Output(o).SetGain(350 + 10 * p + o);
            image.Output(o).SetPolarity((p + o) % 2);
            image.Output(o).SetLimThreshold(200 + p * 7 + o);
            image.Output(o).Eq().Filter(3).SetGainCode(280 - p - o);
            image.Output(o).Eq().HighPass().SetFreq(40 + 10 * p + o);
            image.Output(o).Eq().LowPass().SetFreq(16000 - 1000 * o);
        }
        // A device keeps no filter half-way to its frequency.
        for (int c = 0; c < CAudio_Data::ChannelCount; ++c) {
            for (int k = 0; k < CEQ::FilterCount; ++k) {
                CFilter& f = image.Channel(c).Eq().Filter(k);
                FilterFields fields = f.Fields();
                fields.SentFreq = fields.Freq;
                f.AssignFields(fields);
            }
        }
        image.ClearAllMarks();
    }
    return set;
}

// An image's stored form, with every filter's last-sent frequency taken as
// reached: a device holds one frequency per filter, so the host's step state
// is no part of what travels.
inline ImageStored Settled(const CAudio_Data& image) {
    CAudio_Data copy = image;
    for (int c = 0; c < CAudio_Data::ChannelCount; ++c) {
        for (int k = 0; k < CEQ::FilterCount; ++k) {
            CFilter& f = copy.Channel(c).Eq().Filter(k);
            FilterFields fields = f.Fields();
            fields.SentFreq = fields.Freq;
            f.AssignFields(fields);
        }
    }
    return copy.Stored();
}

inline std::vector<std::uint8_t> Encoded(const ProgramImages& set) {
    ProgramSetStored stored;
    for (int p = 0; p < ProgramCount; ++p)
        stored[static_cast<std::size_t>(p)] = Settled(set[static_cast<std::size_t>(p)]);
    return EncodeProgramSet(stored);
}

inline std::vector<std::uint8_t> Encoded(const CAudio_Data& image) {
    return EncodeProgram(Settled(image));
}
