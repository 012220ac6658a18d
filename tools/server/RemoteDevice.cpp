#include "RemoteDevice.h"

#include <iostream>

#include "Command.h"
#include "DemoDevice.h"
#include "HidAccess.h"
#include "PendingScan.h"

namespace {

// The changes of an edit the device did not acknowledge, for its 503.
std::string NotAcknowledged(const std::vector<ChangedText>& changed) {
    constexpr std::size_t Named = 4;
    std::string s = "the device did not acknowledge ";
    if (changed.empty())
        return s + "the change";
    for (std::size_t i = 0; i < changed.size() && i < Named; ++i)
        s += (i ? ", " : "") + changed[i].Channel + " " + changed[i].Param + " " + changed[i].New;
    if (changed.size() > Named)
        s += " and " + std::to_string(changed.size() - Named) + " more";
    return s;
}

} // namespace

RemoteDevice::RemoteDevice(DeviceSpec spec, DeviceTiming timing, EventSink events, QObject* parent)
    : QObject(parent), Spec(std::move(spec)), Timing(timing), Events(std::move(events)) {
    S = std::make_unique<Session>(St, *this, Live, Programs);
    // Connecting again after a lost link must not switch what the device plays,
    // and what its clients were told failed must not arrive later.
    S->SetConnectRead(ConnectRead::ProgramInUse);
    S->SetAfterLoss(AfterLoss::ReadAfresh);
    RetryTimer.setSingleShot(true);
    connect(&RetryTimer, &QTimer::timeout, this, &RemoteDevice::Open);
}

RemoteDevice::~RemoteDevice() {
    Stopping = true;
    RetryTimer.stop();
    FailEdits(Spec.Name + ": the service is stopping");
    FailWaiting(Spec.Name + ": the service is stopping");
    // The session's link talks to the driver: both go before the demo device.
    S->CloseOpenLink();
    Drv.reset();
    S.reset();
    Demo.reset();
}

void RemoteDevice::Start() {
    DriverSettings settings;
    settings.Network = Spec.Network;
    if (Spec.Type == DeviceSpec::Kind::Demo) {
        Demo = std::make_unique<DemoDevice>();
        QString error;
        if (!Demo->Start(error)) {
            LastMessage = "demo device: " + error.toStdString();
            std::cerr << "qb760-server: " << Spec.Name << ": " << LastMessage << std::endl;
            return;
        }
        const NetworkSettings demo = Demo->Network();
        settings.Network.Port = demo.Port;
        settings.Network.ReconnectPort = demo.ReconnectPort;
    }
    if (Timing.TickMs > 0)
        settings.SerialNetworkTickMs = settings.UsbTickMs = Timing.TickMs;
    if (Timing.ReconnectPauseMs >= 0)
        settings.Network.ReconnectPauseMs = Timing.ReconnectPauseMs;
    if (Timing.ReconnectSettleMs >= 0)
        settings.Network.ReconnectSettleMs = Timing.ReconnectSettleMs;
    Drv = std::make_unique<SessionDriver>(*S, settings);
    connect(Drv.get(), &SessionDriver::Opened, this, &RemoteDevice::Opened);
    connect(Drv.get(), &SessionDriver::Activity, this, &RemoteDevice::CheckSettled);
    Open();
}

void RemoteDevice::Open() {
    if (Stopping || !Drv)
        return;
    switch (Spec.Type) {
    case DeviceSpec::Kind::Tcp:
        Drv->OpenNetwork(Spec.Host);
        break;
    case DeviceSpec::Kind::Demo:
        Drv->OpenNetwork(QStringLiteral("127.0.0.1"));
        break;
    case DeviceSpec::Kind::Serial:
        Drv->OpenSerial(Spec.Path);
        break;
    case DeviceSpec::Kind::Usb:
        Drv->OpenUsb(MakeDefaultHidAccess());
        break;
    }
}

void RemoteDevice::Opened(bool ok) {
    if (ok) {
        Synced = false;
        Reading = true; // the connection reads the program in use
        Stalled = false;
        return;
    }
    Retry();
}

// Pauses of 1, 2, 4 ... seconds, at most RetryMaxMs, until a connection has
// synchronised again.
void RemoteDevice::Retry() {
    if (Stopping || RetryTimer.isActive())
        return;
    RetryMs = RetryMs == 0 ? Timing.RetryFirstMs : std::min(2 * RetryMs, Timing.RetryMaxMs);
    RetryTimer.start(RetryMs);
}

bool RemoteDevice::Online() const {
    return S && S->IsOpen() && Synced && !Stalled;
}

std::string RemoteDevice::OfflineText() const {
    if (Online())
        return {};
    return Spec.Name + " is offline" + (LastMessage.empty() ? "" : ": " + LastMessage);
}

DeviceSummary RemoteDevice::Summary() const {
    DeviceSummary d;
    d.Name = Spec.Name;
    d.Link = Spec.LinkText;
    d.Online = Online();
    if (!d.Online)
        d.Message = (S && S->IsOpen() && !Stalled) || LastMessage.empty() ? "connecting" : LastMessage;
    d.Seq = Seq;
    d.Known = Known;
    d.Program = Known ? St.CurrentProgram : -1;
    d.Names = Names;
    d.Levels = Levels;
    d.Image = Known ? &Live : nullptr;
    d.MasterMuted = Master.Muted();
    return d;
}

void RemoteDevice::Publish(std::string_view event, const std::string& json) const {
    if (Events)
        Events(event, json);
}

void RemoteDevice::PublishChanges(const std::vector<ChangedText>& changed) const {
    for (const ChangedText& c : changed)
        Publish("change", ChangeEventJson(Spec.Name, c, Seq));
}

void RemoteDevice::OnlineChanged() {
    const bool online = Online();
    if (online == PublishedOnline)
        return;
    PublishedOnline = online;
    std::cerr << "qb760-server: " << Spec.Name << ": "
              << (online ? "online" : "offline" + (LastMessage.empty() ? "" : " (" + LastMessage + ")"))
              << std::endl;
    Publish(online ? "online" : "offline", OnlineJson(Summary()));
}

// ---- Requests ----

void RemoteDevice::Set(std::vector<SetRequest> requests, Reply done) {
    Op op;
    op.Kind = OpKind::Set;
    op.Sets = std::move(requests);
    op.Done = std::move(done);
    Enqueue(std::move(op));
}

void RemoteDevice::Volume(VolumeRequest request, Reply done) {
    Op op;
    op.Kind = OpKind::Volume;
    op.Vol = request;
    op.Done = std::move(done);
    Enqueue(std::move(op));
}

void RemoteDevice::Recall(ProgramRequest request, Reply done) {
    Op op;
    op.Kind = OpKind::Recall;
    op.Prog = std::move(request);
    op.Done = std::move(done);
    Enqueue(std::move(op));
}

void RemoteDevice::Store(ProgramRequest request, Reply done) {
    Op op;
    op.Kind = OpKind::Store;
    op.Prog = std::move(request);
    op.Done = std::move(done);
    Enqueue(std::move(op));
}

void RemoteDevice::Enqueue(Op op) {
    if (!Online()) {
        op.Done(503, ErrorJson(OfflineText()));
        return;
    }
    if (Waiting.size() >= MaxWaiting) {
        op.Done(503, ErrorJson(Spec.Name + " has too many requests waiting"));
        return;
    }
    Waiting.push_back(std::move(op));
    Pump();
}

// Runs the waiting requests in order while the image is the device's: not
// while a recall replaces it, and one recall or store at a time, once the
// edits before it have reached the device.
void RemoteDevice::Pump() {
    while (!Running && !Reading && Online() && !Waiting.empty()) {
        const OpKind kind = Waiting.front().Kind;
        if ((kind == OpKind::Recall || kind == OpKind::Store) && !InFlight.empty())
            return;
        Op op = std::move(Waiting.front());
        Waiting.pop_front();
        if (!Begin(op))
            Running = std::move(op);
    }
}

bool RemoteDevice::Begin(Op& op) {
    switch (op.Kind) {
    case OpKind::Set: {
        std::vector<Change> changes;
        std::string error;
        const MasterVolume before = Master;
        if (!ApplySets(Live, op.Sets, error, St, &changes)) {
            op.Done(400, ErrorJson(error));
            return true;
        }
        for (const Change& c : changes)
            if (c.Key.Id == Param::Mute && !ChannelNames::IsInput(c.Key.Channel))
                Master.OwnMuteSet(ChannelNames::Index(c.Key.Channel), c.New);
        std::vector<ChangedText> changed = ChangedTexts(changes);
        auto answer = [name = Spec.Name, changed](long long seq) { return SetJson(name, changed, seq); };
        Track({std::move(changes), before, std::move(changed), std::move(answer), std::move(op.Done)});
        return true;
    }
    case OpKind::Volume: {
        const MasterVolume before = Master;
        const MasterVolume::Result r = Master.Apply(Live, St, op.Vol);
        std::vector<ChangedText> changed = ChangedTexts(r.Changes);
        auto answer = [name = Spec.Name, r, level = MasterVolume::LevelCode(Live), muted = Master.Muted(),
                       changed](long long seq) { return VolumeJson(name, r, level, muted, changed, seq); };
        Track({r.Changes, before, std::move(changed), std::move(answer), std::move(op.Done)});
        return true;
    }
    case OpKind::Recall:
        S->SwitchProgram(op.Prog.Program);
        Reading = true;
        Awaited = Wait::Recalled;
        return false;
    case OpKind::Store: {
        const int p = op.Prog.Program;
        StoredName = op.Prog.Name.value_or(Names[static_cast<std::size_t>(p)]);
        Live.SetProgramName(StoredName);
        S->SetDeviceName(p, StoredName);
        Names[static_cast<std::size_t>(p)] = StoredName;
        S->StoreProgramToDevice(p);
        if (op.Prog.Verify) {
            Sent = StoreBytes(Live, p);
            S->ReadProgram(p);
            Awaited = Wait::ReadBack;
        } else {
            Awaited = Wait::Settled;
        }
        return false;
    }
    }
    return true;
}

void RemoteDevice::Finish(int status, const std::string& json) {
    Op op = std::move(*Running);
    Running.reset();
    Awaited = Wait::Nothing;
    op.Done(status, json);
    Pump();
}

void RemoteDevice::CheckSettled() {
    if (Running && Awaited == Wait::Settled && S->IsOpen() && S->Settled()) {
        const int p = Running->Prog.Program;
        ++Seq; // its name may be new
        Publish("stored", ProgramJson(Spec.Name, p, StoredName, Seq));
        Finish(200, StoreJson(Spec.Name, p, StoredName, false));
    }
}

void RemoteDevice::FailWaiting(const std::string& why) {
    std::deque<Op> waiting = std::move(Waiting);
    Waiting.clear();
    if (Running) {
        Op op = std::move(*Running);
        Running.reset();
        Awaited = Wait::Nothing;
        const std::string program = std::to_string(op.Prog.Program + 1);
        op.Done(503, ErrorJson(why + (op.Kind == OpKind::Recall
                                          ? "; the recall of program " + program + " did not finish"
                                          : "; the store to program " + program +
                                                " did not finish, so the device may hold part of it")));
    }
    for (Op& op : waiting)
        op.Done(503, ErrorJson(why + "; nothing of it was sent"));
}

// Nothing to send: done as it stands. Otherwise answered and published
// when the device has acknowledged it.
void RemoteDevice::Track(Edit edit) {
    if (edit.Changes.empty()) {
        if (edit.Done)
            edit.Done(200, edit.Answer(Seq));
        return;
    }
    edit.Ticket = S->MarkEdit();
    InFlight.push_back(std::move(edit));
}

// The image takes them back, newest first, so that it shows what the device
// was last known to hold; nothing of them is sent any more.
void RemoteDevice::FailEdits(const std::string& why, int status) {
    if (InFlight.empty())
        return;
    std::deque<Edit> edits = std::move(InFlight);
    InFlight.clear();
    for (auto e = edits.rbegin(); e != edits.rend(); ++e)
        Replay(Live, EditStep{{}, e->Changes}, true);
    Master = edits.front().MasterBefore;
    DropAllMarks(Live);
    for (Edit& e : edits)
        if (e.Done)
            e.Done(status, ErrorJson(why + "; " + NotAcknowledged(e.Changed)));
}

// Published offline: every request fails now, and what the clients were told
// is kept to compare with the device once it has been read again (the state
// at the first loss, should the next connection be lost before that).
void RemoteDevice::WentOffline() {
    OnlineChanged();
    const std::string why = OfflineText();
    FailEdits(why);
    FailWaiting(why);
    if (Known && !LastTold.Valid)
        LastTold = {true, St.CurrentProgram, Names, Live.Stored()};
}

bool RemoteDevice::DiffersFromTold(int program) const {
    return LastTold.Valid &&
           (program != LastTold.Program || Names != LastTold.Names || Live.Stored() != LastTold.Image);
}

// ---- SessionHost ----

void RemoteDevice::NamesArrived(const std::array<std::string, NameCount>& names) {
    Names = names;
}

void RemoteDevice::ProgramRecalled(int program) {
    const bool connecting = !Synced;
    const std::string& name = Names[static_cast<std::size_t>(program)];
    Reading = false;
    Known = true;
    Live.SetProgramName(name);
    ++Seq;
    const MasterVolume before = Master;
    std::vector<Change> remuted;
    if (connecting) {
        Synced = true;
        RetryMs = 0;
        LastMessage.clear();
        // Read again after a lost link: a client that was told something
        // else reads the device again.
        if (DiffersFromTold(program))
            Publish("resync", ResyncJson(Spec.Name, Seq));
        remuted = Master.Reapply(Live, St, LastTold.Valid && program != LastTold.Program);
        LastTold.Valid = false;
    } else {
        remuted = Master.Reapply(Live, St, true);
        Publish("program", ProgramJson(Spec.Name, program, name, Seq));
    }
    OnlineChanged();
    // The master mute put back is an edit of the service's own.
    std::vector<ChangedText> changed = ChangedTexts(remuted);
    Track({std::move(remuted), before, std::move(changed), [](long long) { return std::string(); }, nullptr});
    if (Running && Awaited == Wait::Recalled)
        Finish(200, ProgramJson(Spec.Name, program, name, Seq));
    Pump();
}

void RemoteDevice::ProgramUploaded(int program) {
    if (!Running || Awaited != Wait::ReadBack || program != Running->Prog.Program)
        return;
    const std::vector<StoreDifference> differences = CompareStoredProgram(Sent, S->Command().Decoder());
    if (differences.empty()) {
        ++Seq;
        Publish("stored", ProgramJson(Spec.Name, program, StoredName, Seq));
        Finish(200, StoreJson(Spec.Name, program, StoredName, true));
        return;
    }
    std::vector<std::string> lines;
    for (const StoreDifference& d : differences)
        lines.push_back(DifferenceLine(d));
    const std::string message =
        "program " + std::to_string(program + 1) + " on the device differs from what was stored (" +
        std::to_string(differences.size()) + (differences.size() == 1 ? " field" : " fields") + ")";
    Finish(502, StoreDiffersJson(message, lines));
}

void RemoteDevice::StatusArrived(const std::array<int, LevelCount>& levels, int) {
    Levels = levels;
    Stalled = false;
    OnlineChanged();
    if (Synced)
        Publish("levels", LevelsJson(Summary()));
}

void RemoteDevice::ProgramChangedAtDevice(int deviceProgram) {
    // Edits on their way were made to the program the device left; the
    // session drops them as it follows the change.
    FailEdits(Spec.Name + " switched to program " + std::to_string(deviceProgram + 1) + " at the device",
              409);
    // Nobody to ask whether to store first: what plays now is what is shown.
    S->FollowProgramChange(deviceProgram);
    Reading = true;
}

void RemoteDevice::ShowNotice(NoticeKind) {
    S->NoticeClosed(true);
}

void RemoteDevice::ShowMessage(SessionMessage, std::string_view text) {
    LastMessage = std::string(text);
    std::cerr << "qb760-server: " << Spec.Name << ": " << LastMessage << std::endl;
}

void RemoteDevice::ShowReconnects(int count) {
    if (count <= 0 || !S->IsOpen())
        return;
    // The device stopped answering, or dropped the connection, and the link
    // is being made again: offline until the device has been read afresh.
    Stalled = true;
    Synced = false;
    Reading = false;
    if (const std::optional<ShownMessage> shown = LinkMessage(LinkKind::Network, {LinkFailure::Lost, {}}))
        LastMessage = shown->Text;
    WentOffline();
}

void RemoteDevice::EditAcknowledged(long long ticket) {
    const auto it = std::find_if(InFlight.begin(), InFlight.end(),
                                 [ticket](const Edit& e) { return e.Ticket == ticket; });
    if (it == InFlight.end())
        return;
    Edit edit = std::move(*it);
    InFlight.erase(it);
    ++Seq;
    PublishChanges(edit.Changed);
    if (edit.Done)
        edit.Done(200, edit.Answer(Seq));
    Pump(); // a recall or a store may have waited for it
}

// Nothing to do here: every drop comes with a failure of our own that has
// answered, or is about to answer, every edit in flight: the device
// published offline (a closed link, a lost connection) or a program change
// at the device followed.
void RemoteDevice::EditDropped(long long) {}

void RemoteDevice::LinkClosed() {
    if (Drv)
        Drv->LinkClosed();
    Synced = false;
    Reading = false;
    Stalled = false;
    if (Stopping)
        return;
    // The session shows why once the close has settled: the offline event
    // and the waiting requests' answers carry that message.
    LastMessage.clear();
    QTimer::singleShot(0, this, &RemoteDevice::Closed);
}

void RemoteDevice::Closed() {
    if (S->IsOpen())
        return; // open again already
    if (LastMessage.empty())
        LastMessage = "the link closed";
    WentOffline();
    Retry();
}
