// qb760-sim and qb760ctl as programs, started the way a user starts them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "E2eRig.h"

namespace {

// What a simulator killed before it could clean up leaves behind.
bool LeaveStaleSocket(const QString& path) {
    // Builds a pathname UNIX socket address. It returns false when the path and its terminating
    // NUL would not fit in sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    // The +1 copies the NUL as well. The size check above guarantees there is room for it.
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()) + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    // Binding is what creates the socket node in the file system. Closing the descriptor leaves
    // that node in place, so the path is left looking like a crashed simulator's socket.
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

bool WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    // True only when the file opened and every byte went out. The file closes when f goes out of
    // scope.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QByteArray ReadAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    // A file that cannot be opened reads as an empty array rather than failing the test here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Status stays -1 when the program crashed, so a crash never compares equal to an exit code.
struct Finished {
    int Status = -1;
    QString Out;
    QString Err;
};

Finished RunCtlProgram(const QStringList& args, const QString& usbSocket = {}) {
    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable is removed whether or not a socket is given. Without a socket, --usb reaches
    // the real device layer rather than an inherited simulator.
    env.remove(SimUsbSocketVariable);
    if (!usbSocket.isEmpty())
        env.insert(SimUsbSocketVariable, usbSocket);
    ctl.setProcessEnvironment(env);
    ctl.start(QB760_CTL_PROGRAM, args);
    ctl.waitForFinished(60000);
    // A crash is reported as -1. Output and error are both read after the process has ended.
    return {ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1,
            QString::fromUtf8(ctl.readAllStandardOutput()), QString::fromUtf8(ctl.readAllStandardError())};
}

// qb760-sim in its own process; its announcements on stdout, one a line.
class SimProgram {
public:
    explicit SimProgram(QStringList args) {
        Sim.start(QB760_SIM_PROGRAM, args);
        // Started is false when the program could not be launched. The tests assert it before
        // reading lines.
        Started = Sim.waitForStarted();
    }
    ~SimProgram() {
        // terminate first, then kill after 5 s, so no simulator outlives its test even if it
        // ignores SIGTERM.
        Sim.terminate();
        if (!Sim.waitForFinished(5000))
            Sim.kill();
    }
    // SIGTERM, as a user's kill would send; the exit status.
    int Stop() {
        Sim.terminate();
        // -1 when the process did not end within 5 s or ended by a signal rather than by
        // returning.
        return Sim.waitForFinished(5000) && Sim.exitStatus() == QProcess::NormalExit ? Sim.exitCode() : -1;
    }
    QString Line() {
        // Waits in steps of up to 5 s until a whole line is buffered. If a wait fails, whatever is
        // buffered, possibly nothing, is returned.
        while (!Sim.canReadLine() && Sim.waitForReadyRead(5000)) {
        }
        return QString::fromLocal8Bit(Sim.readLine()).trimmed();
    }
    QProcess Sim;
    bool Started = false;
};

class Programs : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
    // Each test gets a fresh folder. It and every file in it are removed with the fixture.
    QTemporaryDir Folder;
    std::string Path(const char* name) const { return Folder.filePath(name).toStdString(); }
};

TEST_F(Programs, ReadAllOfANoisySimulatorGivesBackItsStateFileAndTracesEveryFrame) {
    const std::string state = Path("state.dia");
    ASSERT_TRUE(SaveProgramSetFile(state, DistinctPrograms()).Ok);
    const QString usb = Folder.filePath("usb.sock");
    // Port 0 for TCP and reconnect lets the system choose free ports, which the simulator then
    // announces.
    SimProgram sim({"--pty", "--tcp", "127.0.0.1:0", "--reconnect-port", "0", "--usb-socket", usb, "--state",
                    QString::fromStdString(state), "--split", "--garbage"});
    ASSERT_TRUE(sim.Started);
    const QString pty = sim.Line(); // the path comes first, alone
    EXPECT_TRUE(pty.startsWith("/dev/pts/")) << pty.toStdString();
    const QString tcp = sim.Line();
    ASSERT_TRUE(tcp.startsWith("tcp 127.0.0.1:")) << tcp.toStdString();
    const QString port = tcp.section(':', 1);

    const std::string out = Path("read.dia");
    // --trace writes each frame to stderr. --tick-ms 20 makes the read go faster than the default
    // pace.
    const Finished read = RunCtlProgram({"--tcp", "127.0.0.1:" + port, "--trace", "read-all",
                                         QString::fromStdString(out), "--tick-ms", "20"});
    ASSERT_EQ(read.Status, ExitOk) << read.Err.toStdString();
    EXPECT_EQ(ReadAll(out), ReadAll(state));

    const QStringList trace = read.Err.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(trace.isEmpty());
    EXPECT_EQ(trace.first(), "> FF FF FF 56 00 07 00 00 00 00 00 00 00 00 00 07 F3 AA");
    // Three FF bytes, one byte, then fourteen more make an 18-byte frame. The optional group of 72
    // makes a 90-byte one. Any other length fails the match.
    const QRegularExpression frame("^[<>] FF FF FF [0-9A-F]{2}( [0-9A-F]{2}){14}(( [0-9A-F]{2}){72})?$");
    for (const QString& line : trace)
        EXPECT_TRUE(frame.match(line).hasMatch()) << line.toStdString();
    // Each sent frame of this kind has a received reply, even with --split and --garbage making
    // the simulator noisy.
    EXPECT_EQ(trace.filter(QRegularExpression("^> FF FF FF 57 ")).size(), 36);
    EXPECT_EQ(trace.filter(QRegularExpression("^< FF FF FF 57 ")).size(), 36);

    // The serial and USB ways, queried after the TCP read, must show the names loaded from the
    // state file.
    const Finished info = RunCtlProgram({"--serial", pty, "info"});
    ASSERT_EQ(info.Status, ExitOk) << info.Err.toStdString();
    const std::string expected = "device: QB760\nprogram 1: Set1\nprogram 2: Set2\nprogram 3: Set3\n"
                                 "program 4: Set4\nprogram 5: Set5\nprogram 6: Set6\ncurrent program: 1\n";
    EXPECT_EQ(info.Out.toStdString(), expected);

    const Finished usbInfo = RunCtlProgram({"--usb", "info"}, usb);
    ASSERT_EQ(usbInfo.Status, ExitOk) << usbInfo.Err.toStdString();
    EXPECT_EQ(usbInfo.Out.toStdString(), expected);
}

// Each store, on each way, is read back whole over TCP: the program stored
// must equal its file and the five others must be as they were.
// The current program, 1, is among the five: a store sends nothing live.
TEST_F(Programs, StoreReplacesTheOneProgramAndLeavesTheOtherFive) {
    const ProgramImages state = DistinctPrograms();
    const std::string statePath = Path("state.dia");
    ASSERT_TRUE(SaveProgramSetFile(statePath, state).Ok);
    const QString usb = Folder.filePath("usb.sock");
    SimProgram sim({"--pty", "--tcp", "127.0.0.1:0", "--reconnect-port", "0", "--usb-socket", usb, "--state",
                    QString::fromStdString(statePath)});
    ASSERT_TRUE(sim.Started);
    const QString pty = sim.Line();
    const QString tcp = sim.Line().section(' ', 1);
    ASSERT_TRUE(tcp.startsWith("127.0.0.1:")) << tcp.toStdString();
    ASSERT_TRUE(sim.Line().startsWith("reconnect "));
    ASSERT_EQ(sim.Line(), "usb " + usb); // the last announcement: every way is open

    struct Case {
        QStringList Link;
        int Program; // as the user counts
    } const cases[] = {
        {{"--tcp", tcp}, 2},
        {{"--serial", pty}, 6},
        {{"--usb"}, 1},
        {{"--tcp", tcp}, 6}, // a second store over one already stored
    };
    // expected accumulates every store, so each read-all also checks that earlier stores were
    // kept.
    ProgramImages expected = state;
    for (const Case& c : cases) {
        const std::string what = c.Link.first().toStdString() + " program " + std::to_string(c.Program);
        // Another program's settings under a name of its own: unlike every program on the device.
        CAudio_Data image = state[static_cast<std::size_t>(c.Program % ProgramCount)];
        // mid(2, 1) is the first letter after "--", so the names are Put2t, Put6s, Put1u and
        // Put6t, each unlike every name on the device.
        image.SetProgramName("Put" + std::to_string(c.Program) + c.Link.first().mid(2, 1).toStdString());
        const std::string file = Path("program.dat");
        ASSERT_TRUE(SaveProgramFile(file, image).Ok);
        // The USB socket is handed to every case; the --usb case is the one that reaches the
        // simulator through it.
        const Finished store =
            RunCtlProgram(c.Link + QStringList{"store", QString::fromStdString(file), "--program",
                                               QString::number(c.Program), "--tick-ms", "20"},
                          usb);
        ASSERT_EQ(store.Status, ExitOk) << what << ": " << store.Err.toStdString();
        // Users count programs from 1, so program 2 lands at index 1.
        expected[static_cast<std::size_t>(c.Program - 1)] = image;

        const std::string out = Path("read.dia");
        const Finished read =
            RunCtlProgram({"--tcp", tcp, "read-all", QString::fromStdString(out), "--tick-ms", "20"});
        ASSERT_EQ(read.Status, ExitOk) << what << ": " << read.Err.toStdString();
        ProgramImages device;
        ASSERT_TRUE(LoadProgramSetFile(out, device).Ok);
        for (std::size_t p = 0; p < device.size(); ++p) {
            const auto got = Encoded(device[p]);
            const auto want = Encoded(expected[p]);
            // Only locates the first differing byte for the failure message.
            const std::size_t at = FirstDifference(got, want);
            EXPECT_EQ(got, want) << "after the store of " << what << ", program " << p + 1
                                 << " differs first at byte " << at;
        }
    }
}

TEST_F(Programs, WithoutAQb760OnUsbTheUsbMessage) {
    // The real hidapi: this machine has no QB760.
    const Finished f = RunCtlProgram({"--usb", "info"});
    // With no simulator socket in the environment, --usb must fail with the device status and this
    // exact message.
    EXPECT_EQ(f.Status, ExitDevice);
    EXPECT_EQ(f.Err.toStdString(), "Unable to Open USB\n");
}

TEST_F(Programs, PortsListsNameUsbFlagAndDescription) {
    const Finished ports = RunCtlProgram({"ports"});
    ASSERT_EQ(ports.Status, ExitOk);
    // Each line must have exactly three tab-separated fields. No lines at all means nothing is
    // checked.
    for (const QString& line : ports.Out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        EXPECT_TRUE(fields[1] == "usb" || fields[1] == "-");
    }
}

TEST_F(Programs, BadCommandLinesAndFilesEndWithTheirOwnStatus) {
    // An empty file exists for bad.dia, so send-set gets a file it can open but cannot load.
    ASSERT_TRUE(QFile(QString::fromStdString(Path("bad.dia"))).open(QIODevice::WriteOnly));
    struct Case {
        QStringList Args;
        int Status;
    } const cases[] = {
        {{"info"}, ExitUsage}, // no link
        {{"--tcp", "127.0.0.1:notaport", "info"}, ExitUsage},
        {{"--tcp", "127.0.0.1:1", "read-all"}, ExitUsage},
        {{"--tcp", "127.0.0.1:1", "store", "p.dat"}, ExitUsage}, // no --program
        {{"--tcp", "127.0.0.1:1", "store", "p.dat", "--program", "7"}, ExitUsage},
        {{"--tcp", "127.0.0.1:1", "set", "Out9", "gain", "1"}, ExitUsage},
        {{"--tcp", "127.0.0.1:1", "set", "Out1", "gain"}, ExitUsage},
        {{"--tcp", "127.0.0.1:1", "monitor", "--seconds", "soon"}, ExitUsage},
        {{"--tcp", "127.0.0.1:1", "store", QString::fromStdString(Path("none.dat")), "--program", "1"},
         ExitFile},
        {{"--tcp", "127.0.0.1:1", "send-set", QString::fromStdString(Path("bad.dia"))}, ExitFile},
    };
    // Every case is a bad argument or a bad file. Each must end with its own status and an error
    // line prefixed with the program name.
    for (const Case& c : cases) {
        const Finished f = RunCtlProgram(c.Args);
        EXPECT_EQ(f.Status, c.Status) << c.Args.join(' ').toStdString() << "\n" << f.Err.toStdString();
        EXPECT_TRUE(f.Err.startsWith("qb760ctl: ")) << f.Err.toStdString();
    }
    struct SimCase {
        QStringList Args;
        int Status;
    } const simCases[] = {
        {{"--bogus"}, 2},
        {{"--tcp", "127.0.0.1"}, 2},
        {{"--state", QString::fromStdString(Path("bad.dia")), "--no-tcp"}, 3},
    };
    // For the simulator, bad arguments end with 2 and an unreadable state file with 3.
    for (const SimCase& c : simCases) {
        QProcess sim;
        sim.start(QB760_SIM_PROGRAM, c.Args);
        ASSERT_TRUE(sim.waitForFinished(10000)) << c.Args.join(' ').toStdString();
        EXPECT_EQ(sim.exitCode(), c.Status) << c.Args.join(' ').toStdString();
        EXPECT_TRUE(sim.readAllStandardError().startsWith("qb760-sim: "));
    }
}

TEST_F(Programs, TheUsbSocketPathIsRefusedWhenSomethingElseIsThere) {
    const QString file = Folder.filePath("notes.txt");
    ASSERT_TRUE(WriteFile(file, "keep me"));
    const QString folder = Folder.filePath("sub");
    ASSERT_TRUE(QDir(Folder.path()).mkdir("sub"));
    const QString link = Folder.filePath("link");
    ASSERT_TRUE(QFile::link(file, link));
    const QString dangling = Folder.filePath("dangling");
    ASSERT_TRUE(QFile::link(Folder.filePath("nowhere"), dangling));
    // A regular file, a folder, a symlink to a file and a dangling symlink must each be refused
    // with status 2 and a message naming the path.
    for (const QString& path : {file, folder, link, dangling}) {
        QProcess sim;
        sim.start(QB760_SIM_PROGRAM, {"--no-tcp", "--usb-socket", path});
        ASSERT_TRUE(sim.waitForFinished(10000)) << path.toStdString();
        EXPECT_EQ(sim.exitCode(), 2) << path.toStdString();
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        EXPECT_TRUE(err.startsWith("qb760-sim: ") && err.contains(path) && err.contains("not a socket"))
            << err.toStdString();
    }
    // After the refusals nothing was removed, overwritten or followed.
    EXPECT_EQ(ReadAll(file.toStdString()), "keep me");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

TEST_F(Programs, TheSimulatorReplacesAStaleUsbSocketAndRemovesOnlyItsOwn) {
    const QString usb = Folder.filePath("usb.sock");
    // A leftover socket node is put at the path before the simulator starts. Starting must replace
    // it rather than refuse it.
    ASSERT_TRUE(LeaveStaleSocket(usb));
    {
        SimProgram sim({"--no-tcp", "--usb-socket", usb});
        ASSERT_TRUE(sim.Started);
        ASSERT_EQ(sim.Line(), "usb " + usb);
        const Finished info = RunCtlProgram({"--usb", "info"}, usb);
        EXPECT_EQ(info.Status, ExitOk) << info.Err.toStdString();
        EXPECT_EQ(sim.Stop(), 0);
        // A clean SIGTERM exit removes the socket the simulator made.
        EXPECT_FALSE(QFileInfo::exists(usb));
    }
    // Its socket replaced by a file while it runs: the file stays.
    SimProgram sim({"--no-tcp", "--usb-socket", usb});
    ASSERT_TRUE(sim.Started);
    ASSERT_EQ(sim.Line(), "usb " + usb);
    // The socket is swapped for a regular file while the simulator runs. On exit the simulator
    // must not remove what is no longer its own.
    ASSERT_TRUE(QFile::remove(usb));
    ASSERT_TRUE(WriteFile(usb, "someone else's"));
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(ReadAll(usb.toStdString()), "someone else's");
}

} // namespace
