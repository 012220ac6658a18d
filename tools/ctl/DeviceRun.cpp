#include "DeviceRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

#include "Command.h"
#include "DemoDevice.h"
#include "PendingScan.h"

namespace {

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace

DeviceRun::DeviceRun(const DeviceTarget& target, bool trace, CtlIo& io)
    : Target(target), Io(io), Trace(trace) {
    S = std::make_unique<Session>(St, *this, Image, Programs);
}

void DeviceRun::MakeDriver(const NetworkSettings& network) {
    DriverSettings settings;
    settings.Network = network;
    if (Target.TickMs > 0)
        settings.SerialNetworkTickMs = settings.UsbTickMs = Target.TickMs;
    Drv = std::make_unique<SessionDriver>(*S, settings);
    if (Trace) {
        Drv->SetTrace([this](bool sent, std::span<const std::uint8_t> frame) {
            Io.Err += (sent ? "> " : "< ") + Hex(frame) + "\n";
        });
    }
}

DeviceRun::~DeviceRun() {
    // The session's links talk to the driver: both go before the server.
    Closing = true;
    S->CloseOpenLink();
    Drv.reset();
    S.reset();
}

int DeviceRun::Run(const std::function<int()>& start, const std::function<bool()>& finished) {
    return Run({RunStep{start, finished, {}, {}}});
}

int DeviceRun::Run(std::vector<RunStep> steps) {
    Steps = std::move(steps);
    StepAt = 0;
    StepStarted = false;
    QEventLoop loop;
    Quit = [&loop] { loop.quit(); };

    NetworkSettings network = Target.Network;
    if (Target.Type == DeviceTarget::Kind::Demo) {
        Demo = std::make_unique<DemoDevice>();
        QString error;
        if (!Demo->Start(error)) {
            Io.Err += "qb760ctl: demo device: " + error.toStdString() + "\n";
            return ExitDevice;
        }
        const NetworkSettings demo = Demo->Network();
        network.Port = demo.Port;
        network.ReconnectPort = demo.ReconnectPort;
    }
    MakeDriver(network);
    QObject::connect(Drv.get(), &SessionDriver::Activity, &loop, [this] { Check(); });
    QObject::connect(Drv.get(), &SessionDriver::Opened, &loop, [this](bool ok) {
        if (!ok)
            Fail({}); // the driver has shown why
        else
            LinkOpened = true;
    });

    switch (Target.Type) {
    case DeviceTarget::Kind::Tcp:
        Drv->OpenNetwork(Target.Host);
        break;
    case DeviceTarget::Kind::Demo:
        Drv->OpenNetwork(QStringLiteral("127.0.0.1"));
        break;
    case DeviceTarget::Kind::Serial:
        Drv->OpenSerial(Target.Port);
        break;
    case DeviceTarget::Kind::Usb:
        Drv->OpenUsb(MakeDefaultHidAccess());
        break;
    }
    if (!Done)
        loop.exec();
    Quit = nullptr;
    Closing = true;
    S->CloseOpenLink();
    return Status;
}

bool DeviceRun::Settled() const {
    return S->Settled();
}

void DeviceRun::Check() {
    if (Done || !S->IsOpen())
        return;
    if (!Synchronised) {
        if (!NamesIn || !ProgramIn)
            return;
        Synchronised = true;
        SyncAtTick = Drv->Ticks();
        if (Monitor)
            LastStatusTick = SyncAtTick;
    }
    // A step that has nothing to wait for ends at once, and the next one starts.
    while (!Done) {
        if (!StepStarted && !StartStep())
            return;
        const RunStep* step = StepAt < Steps.size() ? &Steps[StepAt] : nullptr;
        if (step && step->Finished && !step->Finished())
            return;
        if (Monitor && StatusOverdue()) {
            GiveUpSilentMonitor();
            return;
        }
        if (!Settled())
            return;
        if (FileError) {
            End(ExitFile);
            return;
        }
        if (step && step->Report) {
            const int status = step->Report();
            if (status != ExitOk) {
                End(status);
                return;
            }
        }
        StepStarted = false;
        if (++StepAt >= Steps.size())
            End(ExitOk);
    }
}

// The step's turn: its work is counted from here. False when it failed to start.
bool DeviceRun::StartStep() {
    StepStarted = true;
    WorkTypes.clear();
    WorkBase = 0;
    if (Monitor)
        CountWork({TypeStatus});
    if (StepAt >= Steps.size() || !Steps[StepAt].Start)
        return true;
    const int status = Steps[StepAt].Start();
    if (status != ExitOk) {
        Fail({}, status);
        return false;
    }
    return true;
}

// The run ends with the step's own outcome: no note, the link has not failed.
void DeviceRun::End(int status) {
    if (Done)
        return;
    Done = true;
    Status = status;
    if (Quit)
        Quit();
}

void DeviceRun::Fail(const std::string& message, int status) {
    if (Done)
        return;
    if (status == ExitDevice && LinkOpened) {
        // The step's own note, else the run's.
        std::string line;
        if (StepAt < Steps.size() && Steps[StepAt].Note)
            line = Steps[StepAt].Note(Progress());
        if (line.empty() && Note)
            line = Note(Progress());
        if (!line.empty())
            Io.Err += line + "\n";
    }
    if (!message.empty())
        Io.Err += message + "\n";
    Done = true;
    Status = status;
    if (Quit)
        Quit();
}

void DeviceRun::NamesArrived(const std::array<std::string, NameCount>&) {
    NamesIn = true;
}

void DeviceRun::ProgramRecalled(int program) {
    ProgramIn = true;
    ++RecallCount;
    Recalled = TakeNames(TypeRecall, program);
}

void DeviceRun::ProgramUploaded(int program) {
    if (program < 0 || program >= ProgramCount)
        return;
    ++ReadCount[static_cast<std::size_t>(program)];
    Read[static_cast<std::size_t>(program)] = TakeNames(TypeUpload, program);
}

// Taken as the last channel arrives: a later read replaces what the decoder keeps.
ReceivedNames DeviceRun::TakeNames(int type, int program) const {
    const CReplyDecoder& decoder = S->Command().Decoder();
    ReceivedNames names;
    names.Valid = true;
    for (int c = 0; c < CAudio_Data::ChannelCount; ++c) {
        const ReceivedChannelBlock& block = decoder.ReceivedChannel(c);
        if (block.Type != type || block.Program != program) {
            names.Valid = false;
            continue;
        }
        std::copy_n(block.Bytes.begin() + NameBlockOffset, NameTextLength,
                    names.Channels[static_cast<std::size_t>(c)].begin());
    }
    names.Program = decoder.ReceivedName(program);
    return names;
}

bool DeviceRun::SaveProgramSet() {
    if (SetPath.empty())
        return false;
    const FileResult r = SaveProgramSetFile(SetPath, Programs);
    if (!r.Ok) {
        Io.Err += "qb760ctl: " + SetPath + ": " + r.Error + "\n";
        FileError = true;
        return false;
    }
    SetSaved = true;
    return true;
}

void DeviceRun::StatusArrived(const std::array<int, LevelCount>& levels, int currentProgram) {
    if (!Monitor)
        return;
    LastStatusTick = Drv->Ticks();
    if (MonitorJson) {
        QJsonArray values;
        for (int level : levels)
            values.append(level);
        QJsonObject status;
        status["levels"] = values;
        status["program"] = currentProgram + 1;
        Io.Out += QJsonDocument(status).toJson(QJsonDocument::Compact).toStdString() + "\n";
        return;
    }
    std::string line = "levels";
    for (int level : levels)
        line += " " + std::to_string(level);
    Io.Out += line + " program " + std::to_string(currentProgram + 1) + "\n";
}

void DeviceRun::ProgramChangedAtDevice(int deviceProgram) {
    if (Monitor) {
        // Watching, not editing: the new program is the news, and the
        // watching goes on with it.
        PrintProgramChange(St.CurrentProgram + 1, deviceProgram + 1);
        S->FollowProgramChange(deviceProgram);
        return;
    }
    // Nobody to ask whether to store first: the command ends, nothing stored.
    Fail("qb760ctl: the device switched to program " + std::to_string(deviceProgram + 1));
}

void DeviceRun::PrintProgramChange(int from, int to) {
    if (MonitorJson) {
        QJsonObject change;
        change["from"] = from;
        change["to"] = to;
        QJsonObject line;
        line["programChange"] = change;
        Io.Out += QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() + "\n";
        return;
    }
    Io.Out += "program changed from " + std::to_string(from) + " to " + std::to_string(to) + "\n";
}

void DeviceRun::SetMonitor(bool on, bool json) {
    Monitor = on;
    MonitorJson = json;
    if (on)
        Note = [this](const RunProgress& p) { return MonitorNote(p, SilentSeconds); };
}

// Measured in ticks, as the session's own time-outs are.
bool DeviceRun::StatusOverdue() const {
    const int giveUp = St.LinkIsUsb ? Session::UsbGiveUpTicks : Session::GiveUpTicks;
    return Drv->Ticks() - LastStatusTick > giveUp;
}

// A network link reconnects in silence, and a poll waiting to go out again
// after a reconnection looks like nothing waiting: without this, a silent
// device would end a monitor as if all were well. It fails as a link that
// stopped answering does, through the session, with the link's message.
void DeviceRun::GiveUpSilentMonitor() {
    SilentSeconds = static_cast<double>(Drv->Ticks() - LastStatusTick) * Drv->TickMs() / 1000.0;
    const LinkKind kind = St.LinkIsUsb       ? LinkKind::Usb
                          : St.LinkIsNetwork ? LinkKind::Network
                                             : LinkKind::Serial;
    S->LinkFailed(kind, {LinkFailure::Lost, {}});
    Fail({}); // in case the session had no such link left to close
}

void DeviceRun::CountWork(std::vector<std::uint8_t> types) {
    WorkTypes = std::move(types);
    WorkBase = Answered(WorkTypes);
}

int DeviceRun::CountChanges() {
    CAudio_Data copy = S->DeviceImage();
    int frames = 0;
    while (NextPendingFrame(copy, true))
        ++frames;
    CountWork({TypeParameter});
    return frames;
}

long long DeviceRun::Answered(const std::vector<std::uint8_t>& types) const {
    long long n = 0;
    for (std::uint8_t type : types)
        n += S->Command().AnsweredFrames(type);
    return n;
}

RunProgress DeviceRun::Progress() const {
    RunProgress p;
    p.Begun = Synchronised && StepStarted;
    p.ConnectAcknowledged = Answered({TypeNameRequest, TypeRecall});
    if (Synchronised)
        p.Acknowledged = Answered(WorkTypes) - WorkBase;
    return p;
}

void DeviceRun::ShowNotice(NoticeKind) {
    // As if its OK were pressed at once.
    S->NoticeClosed(true);
}

void DeviceRun::ShowMessage(SessionMessage, std::string_view text) {
    Io.Err += std::string(text) + "\n";
}

void DeviceRun::LinkClosed() {
    if (Drv)
        Drv->LinkClosed();
    if (!Closing)
        Fail({}); // the message follows from the session
}
