// qb760-soak: one session against a device on the network, for scripts/soak.
//   qb760-soak --tcp HOST:PORT [--reconnect-port P] --seconds S --out FILE.dat --work DIR
// Every 100 ms, one step: mostly an edit through the edit layer (gain, name,
// a band, delay, mute, polarity), and in turn a recall of the program in use,
// a read of all six programs into DIR, and a reconnect (the link closed once
// everything has reached the device, and opened again). At the end, once
// nothing is waiting, the image is written to FILE.dat: the device must hold
// the same. Prints its counts; exits 1 after any message of the session.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "ChannelEditor.h"
#include "ProgramFiles.h"
#include "Session.h"
#include "SessionDriver.h"
#include "SessionHost.h"

namespace {

struct Options {
    QString Host;
    NetworkSettings Network;
    double Seconds = 0;
    std::string Out;
    std::string Work;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(
        stderr,
        "qb760-soak: %s\nusage: qb760-soak --tcp HOST:PORT [--reconnect-port P] --seconds S --out FILE.dat "
        "--work DIR\n",
        problem.c_str());
    std::exit(2);
}

int Port(const QString& text, const char* what) {
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        Usage(std::string(what) + " wants a port from 1 to 65535, not " + text.toStdString());
    return port;
}

Options Parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            Usage(a.toStdString() + " wants a value");
        const QString v = args[++i];
        if (a == QLatin1String("--tcp")) {
            const qsizetype colon = v.lastIndexOf(QLatin1Char(':'));
            if (colon <= 0)
                Usage("--tcp wants HOST:PORT");
            o.Host = v.left(colon);
            o.Network.Port = static_cast<quint16>(Port(v.mid(colon + 1), "--tcp"));
        } else if (a == QLatin1String("--reconnect-port")) {
            o.Network.ReconnectPort = static_cast<quint16>(Port(v, "--reconnect-port"));
        } else if (a == QLatin1String("--seconds")) {
            bool ok = false;
            o.Seconds = v.toDouble(&ok);
            if (!ok || o.Seconds <= 0 || o.Seconds > 86400)
                Usage("--seconds wants a number from 0 to 86400");
        } else if (a == QLatin1String("--out")) {
            o.Out = v.toStdString();
        } else if (a == QLatin1String("--work")) {
            o.Work = v.toStdString();
        } else {
            Usage("unknown option " + a.toStdString());
        }
    }
    if (o.Host.isEmpty() || o.Seconds <= 0 || o.Out.empty() || o.Work.empty())
        Usage("--tcp, --seconds, --out and --work are needed");
    return o;
}

class Soak final : public SessionHost {
public:
    explicit Soak(Options options)
        : Opt(std::move(options)), S(St, *this, Image, Programs), Edits(Image, St), Drv(S, Driver(Opt)) {
        St.DeviceAddress = Opt.Host.toStdString();
        Session::ChooseLink(St, LinkKind::Network);
        QObject::connect(&Steps, &QTimer::timeout, [this] { Step(); });
        Steps.start(100);
        Clock.start();
    }

    int Status() const { return Messages == 0 ? 0 : 1; }

    // SessionHost
    void NamesArrived(const std::array<std::string, NameCount>&) override { NamesIn = true; }
    void ProgramRecalled(int) override {
        ProgramIn = true;
        Edits.ResetHistory();
    }
    bool SaveProgramSet() override {
        const FileResult r = SaveProgramSetFile(Opt.Work + "/all.dia", Programs);
        if (!r.Ok)
            Problem("all.dia: " + r.Error);
        return r.Ok;
    }
    void StatusArrived(const std::array<int, LevelCount>&, int) override {}
    void ProgramChangedAtDevice(int) override { Problem("the device switched programs"); }
    void ShowNotice(NoticeKind) override { S.NoticeClosed(true); }
    void ShowMessage(SessionMessage, std::string_view text) override { Problem(std::string(text)); }
    void LinkClosed() override { Drv.LinkClosed(); }

private:
    static DriverSettings Driver(const Options& o) {
        DriverSettings d;
        d.Network = o.Network;
        return d;
    }

    void Problem(const std::string& text) {
        ++Messages;
        std::fprintf(stderr, "qb760-soak: %s\n", text.c_str());
    }

    void Step() {
        if (!S.IsOpen()) {
            if (!Drv.IsOpening()) {
                NamesIn = ProgramIn = false;
                Drv.OpenNetwork(Opt.Host);
            }
            return;
        }
        if (!NamesIn || !ProgramIn)
            return; // still synchronising
        if (Clock.elapsed() >= static_cast<qint64>(Opt.Seconds * 1000)) {
            if (S.Settled())
                Finish();
            return;
        }
        if (Waiting != Action::None) {
            // A transfer or a reconnect waits, with no new edit, until
            // everything before it has reached the device; a reconnect that
            // dropped an edit would be a lost edit.
            if (S.Settled())
                Run(std::exchange(Waiting, Action::None));
            return;
        }
        ++Count;
        switch (Count % 40) {
        case 13:
            Waiting = Action::Recall;
            return;
        case 26:
            Waiting = Action::ReadAll;
            return;
        case 39:
            Waiting = Action::Reconnect;
            return;
        default:
            Edit();
        }
    }

    enum class Action { None, Recall, ReadAll, Reconnect };

    void Run(Action a) {
        switch (a) {
        case Action::Recall:
            S.RecallProgram(St.CurrentProgram);
            ++Recalls;
            break;
        case Action::ReadAll:
            S.ReadAllPrograms();
            ++ReadAlls;
            break;
        case Action::Reconnect:
            S.CloseOpenLink();
            ++Reconnects;
            break;
        case Action::None:
            break;
        }
    }

    void Edit() {
        const int out1 = ChannelNames::Wire(false, 0);
        const int n = Count;
        switch (n % 6) {
        case 0:
            Edits.Apply({out1, Param::Gain, 0}, 100 + n % 300);
            break;
        case 1: {
            char name[9];
            std::snprintf(name, sizeof name, "S%07d", n % 10000000);
            Edits.Name(ChannelNames::Wire(false, 1), name);
            break;
        }
        case 2:
            Edits.Apply({ChannelNames::Wire(true, 0), Param::BandFreq, 1}, 100 + n % 5000);
            break;
        case 3:
            Edits.Apply({ChannelNames::Wire(false, 2), Param::Delay, 0}, n % 500);
            break;
        case 4:
            Edits.Apply({ChannelNames::Wire(false, 3), Param::Mute, 0}, n % 2);
            break;
        case 5:
            Edits.Apply({ChannelNames::Wire(true, 1), Param::Polarity, 0}, n % 2);
            break;
        }
        ++EditCount;
    }

    void Finish() {
        Steps.stop();
        const FileResult r = SaveProgramFile(Opt.Out, Image);
        if (!r.Ok)
            Problem(Opt.Out + ": " + r.Error);
        std::printf("edits %d recalls %d read-alls %d reconnects %d program %d\n", EditCount, Recalls,
                    ReadAlls, Reconnects, St.CurrentProgram + 1);
        std::fflush(stdout);
        S.CloseOpenLink();
        QCoreApplication::quit();
    }

    Options Opt;
    AppState St;
    CAudio_Data Image;
    ProgramImages Programs;
    Session S;
    ChannelEditor Edits;
    SessionDriver Drv;
    QTimer Steps;
    QElapsedTimer Clock;
    bool NamesIn = false, ProgramIn = false;
    Action Waiting = Action::None;
    int Count = 0, EditCount = 0, Recalls = 0, ReadAlls = 0, Reconnects = 0, Messages = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Soak soak(Parse(QCoreApplication::arguments()));
    app.exec();
    return soak.Status();
}
