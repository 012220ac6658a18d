#include "Session.h"

#include <utility>

#include "Command.h"
#include "FrameBuilders.h"
#include "PendingScan.h"
#include "SessionHost.h"

namespace {
constexpr int ProgramLast = ProgramCount - 1;
bool ValidProgram(int program) {
    return program >= 0 && program < ProgramCount;
}
} // namespace

Session::Session(AppState& state, SessionHost& host, CAudio_Data& deviceImage, ProgramImages& programs)
    : St(state), Host(host), Device(deviceImage), ProgramSet(programs),
      Cmd(std::make_unique<CCommand>(state)) {}

Session::~Session() = default;

bool Session::Open(std::unique_ptr<Link> link) {
    if (!link)
        return false;
    if (LinkOpen) {
        link->Close();
        return false;
    }
    ClosedLink.reset();
    // A new link is a new byte stream: the part of a reply that an earlier
    // link broke off in would otherwise swallow the first replies on this one.
    Cmd->Decoder().ResetStream();
    OpenLink = std::move(link);
    const LinkKind kind = OpenLink->Kind();
    St.LinkIsSerial = kind == LinkKind::Serial;
    St.LinkIsNetwork = kind == LinkKind::Network;
    St.LinkIsUsb = kind == LinkKind::Usb;
    St.UsbBusy = false;
    UsbBusyTicks = 0;
    ReconnectPending = false;
    // Only USB drops frames left from an earlier connection; the others
    // cleared theirs when they closed.
    if (kind == LinkKind::Usb) {
        Cmd->ClearQueue();
        ForgetPendingStores(true);
        DropEdits();
    } else {
        RestartQueuedFrames();
    }
    if (kind == LinkKind::Network)
        St.NetTimeouts = St.NetReconnects = 0;
    St.ProgramChangeClose = false;
    // A USB close keeps the flag; left set, it would close this new link
    // after its first store or read-all.
    St.CloseAfterStore = false;
    St.UpNoticeArmed = St.DownNoticeArmed = true;
    LinkOpen = true;
    // Another device, or the same one changed meanwhile: nothing is known of
    // its programs until they are read or stored.
    for (int p = 0; p < ProgramCount; ++p) {
        if (Held.Image(p)) {
            Held.Forget(p);
            Host.StoredProgramKnown(p);
        }
    }
    Device.ClearAllMarks();
    Host.SetConnectCaption(SessionText::Connected);
    Host.SetLinkCaption(SessionText::Linked);
    StartReading(Read);
    Host.SetLamp(LampColour::Green, false);
    return true;
}

// The requests of a connection: the names, then a program's channels.
void Session::StartReading(ConnectRead read) {
    RequestDeviceNames();
    AwaitingProgram = read == ConnectRead::ProgramInUse;
    if (AwaitingProgram)
        Cmd->Queue().Append(CSendData(BuildStatusPoll()));
    else
        RecallProgram(0);
}

// Frames a USB link left behind start afresh on this link: their ticks and
// chunks counted on USB, and one already answered there is done.
void Session::RestartQueuedFrames() {
    CSendDataQueue& queue = Cmd->Queue();
    if (!queue.Empty() && queue.Head().Answered)
        Cmd->RemoveAnsweredHead();
    for (int i = 0; i < queue.Count(); ++i) {
        CSendData& frame = queue.At(i);
        frame.Ticks = 0;
        frame.SentOffset = 0;
        frame.Ready = true;
    }
}

void Session::ChooseLink(AppState& state, std::optional<LinkKind> kind) {
    state.LinkIsSerial = kind == LinkKind::Serial;
    state.LinkIsNetwork = kind == LinkKind::Network;
    state.LinkIsUsb = kind == LinkKind::Usb;
}

void Session::LinkFailed(LinkKind kind, const LinkFault& fault) {
    if (fault.Failure == LinkFailure::Lost) {
        if (!LinkOpen || OpenLink->Kind() != kind)
            return;
        CloseOpenLink();
    }
    if (const std::optional<ShownMessage> shown = LinkMessage(kind, fault))
        Message(*shown);
    Flush();
}

void Session::RequestDeviceNames() {
    CSendDataQueue& queue = Cmd->Queue();
    queue.Append(CSendData(BuildNameRequest(DeviceNameIndex)));
    for (int p = 0; p < ProgramCount; ++p)
        queue.Append(CSendData(BuildNameRequest(p))).Progress = true;
}

void Session::RecallProgram(int program) {
    if (!LinkOpen || !ValidProgram(program))
        return;
    CSendDataQueue& queue = Cmd->Queue();
    for (int i = 0; i < CAudio_Data::InputCount(); ++i)
        queue.Append(
            CSendData(BuildChannelRequest(program, Device.Input(i).ChannelNumber(), TypeRecall), TypeRecall));
    for (int o = 0; o < CAudio_Data::OutputCount(); ++o) {
        CSendData& f = queue.Append(CSendData(
            BuildChannelRequest(program, Device.Output(o).ChannelNumber(), TypeRecall), TypeRecall));
        f.Progress = true;
        f.UploadDone = o == CAudio_Data::OutputCount() - 1;
    }
}

void Session::ReadAllPrograms() {
    if (!LinkOpen)
        return;
    CSendDataQueue& queue = Cmd->Queue();
    int n = 0;
    auto request = [&](int program, int channel) {
        CSendData& f = queue.Append(CSendData(BuildChannelRequest(program, channel, TypeUpload), TypeUpload));
        f.Progress = true;
        f.ProgressNumber = n++;
    };
    for (int q = 0; q < ProgramCount; ++q) {
        for (int i = 0; i < CAudio_Data::InputCount(); ++i)
            request(q, Device.Input(i).ChannelNumber());
        for (int o = 0; o < CAudio_Data::OutputCount(); ++o)
            request(q, Device.Output(o).ChannelNumber());
    }
    St.ProgressActive = true;
    ProgressUpper = n - 1;
    Host.ShowProgress(0, ProgressUpper);
    Host.SetLamp(LampColour::Green, true);
}

void Session::ReadProgram(int program) {
    if (!LinkOpen || !ValidProgram(program))
        return;
    Cmd->Decoder().ForgetReceived();
    CSendDataQueue& queue = Cmd->Queue();
    queue.Append(CSendData(BuildNameRequest(program))).ReadBack = true;
    for (int c = 0; c < CAudio_Data::ChannelCount; ++c)
        queue.Append(CSendData(BuildChannelRequest(program, c, TypeUpload), TypeUpload)).ReadBack = true;
    SingleRead = program;
}

void Session::SendCopiedChannel(bool isInput, int target) {
    const int count = isInput ? CAudio_Data::InputCount() : CAudio_Data::OutputCount();
    if (!LinkOpen || target < 0 || target >= count)
        return;
    CSendDataQueue& queue = Cmd->Queue();
    if (!isInput) {
        queue.Append(CSendData(BuildOutputStoreFrame(Device, 0, target)));
        return;
    }
    // The device takes an input copy with input 0 sent after it.
    queue.Append(CSendData(BuildInputStoreFrame(Device, 0, target)));
    queue.Append(CSendData(BuildInputStoreFrame(Device, 0, 0)));
}

void Session::SendLinkedPair(int pair) {
    if (!LinkOpen || pair < 0 || pair > 2)
        return;
    CSendDataQueue& queue = Cmd->Queue();
    if (pair == 0)
        queue.Append(CSendData(BuildInputStoreFrame(Device, 0, 1)));
    else
        queue.Append(CSendData(BuildOutputStoreFrame(Device, 0, pair == 1 ? 1 : 3)));
}

void Session::StoreProgramToDevice(int program) {
    StoreProgramToDevice(program, Device);
}

void Session::StoreProgramToDevice(int program, const CAudio_Data& image) {
    if (!LinkOpen || !ValidProgram(program))
        return;
    if (St.NoticeOpen) {
        Host.CloseNotice();
        NoticeClosed(true);
    }
    if (program == St.CurrentProgram)
        Host.ShowProgramLabel(program);
    CSendDataQueue& queue = Cmd->Queue();
    queue.Append(CSendData(BuildProgramNameFrame(image, program)));
    for (int o = 0; o < CAudio_Data::OutputCount(); ++o)
        queue.Append(CSendData(BuildOutputStoreFrame(image, program, o))).Progress = true;
    for (int i = 0; i < CAudio_Data::InputCount(); ++i) {
        CSendData& f = queue.Append(CSendData(BuildInputStoreFrame(image, program, i)));
        f.Progress = true;
        f.DownloadDone = i == CAudio_Data::InputCount() - 1;
    }
    QueueStoreRecord(program, image);
}

void Session::SendProgramSet() {
    if (!LinkOpen)
        return;
    CSendDataQueue& queue = Cmd->Queue();
    int n = 0;
    for (int q = 0; q < ProgramCount; ++q) {
        CAudio_Data& image = ProgramSet[static_cast<std::size_t>(q)];
        image.SetProgramName(Names[static_cast<std::size_t>(q)]);
        queue.Append(CSendData(BuildProgramNameFrame(image, q)));
        for (int o = 0; o < CAudio_Data::OutputCount(); ++o) {
            CSendData& f = queue.Append(CSendData(BuildOutputStoreFrame(image, q, o)));
            f.Progress = true;
            f.ProgressNumber = n++;
        }
        for (int i = 0; i < CAudio_Data::InputCount(); ++i) {
            CSendData& f = queue.Append(CSendData(BuildInputStoreFrame(image, q, i)));
            f.Progress = true;
            f.ProgressNumber = n++;
            f.DownloadDone = q == ProgramLast && i == CAudio_Data::InputCount() - 1;
        }
        QueueStoreRecord(q, image);
    }
    St.ProgressActive = true;
    ProgressUpper = n - 1;
    Host.ShowProgress(0, ProgressUpper);
}

void Session::ReceiveBytes(std::span<const std::uint8_t> bytes) {
    if (!LinkOpen)
        return;
    const bool usb = St.LinkIsUsb;
    if (usb)
        St.UsbBusy = true;
    Cmd->Decoder().ReceiveBytes(bytes);
    if (usb) {
        const CSendDataQueue& queue = Cmd->Queue();
        // Still set here means a reply is only partly in: the tick waits.
        if (queue.Empty() || queue.Head().Answered)
            St.UsbBusy = false;
    }
    HandlePosted();
    NoteStoresAcknowledged();
    ReportEdits();
    Flush();
}

void Session::HandlePosted() {
    for (const Posted& p : Cmd->TakePosted()) {
        if (!LinkOpen)
            break; // the host closed the link while answering an earlier one
        switch (p.Kind) {
        case PostedKind::Names:
            NamesRead();
            break;
        case PostedKind::Recalled:
            ProgramRead();
            break;
        case PostedKind::Uploaded:
            ProgramArrived(p.Value);
            break;
        case PostedKind::Status:
            StatusRead();
            break;
        }
    }
}

void Session::NamesRead() {
    for (int i = 0; i < NameCount; ++i)
        Names[static_cast<std::size_t>(i)] = Cmd->Decoder().NameTable(i);
    Host.NamesArrived(Names);
}

void Session::ProgramRead() {
    Device.CopyChannelsFrom(Cmd->Decoder().ReceiveImage());
    Known(St.CurrentProgram, Device);
    Host.ProgramRecalled(St.CurrentProgram);
}

void Session::ProgramArrived(int program) {
    if (!ValidProgram(program))
        return;
    CAudio_Data& image = ProgramSet[static_cast<std::size_t>(program)];
    const bool single = program == SingleRead;
    if (single) {
        // Its own name came just before; read-all takes the names of the connect.
        SingleRead = -1;
        Names[static_cast<std::size_t>(program)] = Cmd->Decoder().NameTable(program);
    }
    image.SetProgramName(Names[static_cast<std::size_t>(program)]);
    image.CopyChannelsFrom(Cmd->Decoder().ReceiveImage());
    Known(program, image);
    Host.ProgramUploaded(program);
    if (single) {
        // The store before it ended in a close, which waited for this.
        if (std::exchange(CloseAfterReadBack, false))
            CloseAfterTransfer();
        return;
    }
    if (program != ProgramLast)
        return;
    const bool saved = Host.SaveProgramSet();
    if (!LinkOpen)
        return; // closed while the host was asking for a file name
    if (saved && St.UpNoticeArmed)
        Notice(NoticeKind::Upload);
    Host.SetLamp(LampColour::Green, false);
    CloseAfterTransfer();
}

void Session::StatusRead() {
    if (St.ProgramChangeClose)
        return;
    const CReplyDecoder& decoder = Cmd->Decoder();
    std::array<int, SessionHost::LevelCount> levels{};
    for (int i = 0; i < SessionHost::LevelCount; ++i)
        levels[static_cast<std::size_t>(i)] = decoder.StatusValue(i);
    const int deviceProgram = decoder.StatusValue(SessionHost::LevelCount);
    Host.StatusArrived(levels, deviceProgram);
    if (AwaitingProgram) {
        // The program in use is read by recalling it: the device stays on it.
        AwaitingProgram = false;
        St.CurrentProgram = ValidProgram(deviceProgram) ? deviceProgram : 0;
        RecallProgram(St.CurrentProgram);
        return;
    }
    // A poll answered before a queued recall reached the device still tells
    // the program the recall is switching away from.
    if (deviceProgram == St.CurrentProgram || RecallWaiting())
        return;
    // Someone switched programs at the device: what we show is no longer what
    // plays. Polls stop; the host asks whether to store first.
    St.ProgramChangeClose = true;
    Host.ProgramChangedAtDevice(deviceProgram);
}

void Session::SwitchProgram(int program) {
    if (!LinkOpen || !ValidProgram(program) || St.ProgramChangeClose)
        return;
    St.CurrentProgram = program;
    RecallProgram(program);
}

bool Session::RecallWaiting() const {
    const CSendDataQueue& queue = Cmd->Queue();
    for (int i = 0; i < queue.Count(); ++i)
        if (queue.At(i).Kind == TypeRecall)
            return true;
    return false;
}

void Session::FollowProgramChange(int program) {
    if (!ProgramChangePending() || !ValidProgram(program))
        return;
    St.ProgramChangeClose = false;
    St.CurrentProgram = program;
    // A head on its way stays: its answer is still to come.
    CSendDataQueue& queue = Cmd->Queue();
    const bool headOnItsWay =
        !queue.Empty() && (St.LinkIsUsb ? queue.Head().SentOffset > 0 : !queue.Head().Ready);
    const long long keep = headOnItsWay ? queue.Head().Seq : 0;
    queue.RemoveIf([&](const CSendData& f) { return f.Bytes[SyncLength] == TypeParameter && f.Seq != keep; });
    DropEdits();
    DropAllMarks(Device);
    RecallProgram(program);
}

// After the last frame of a transfer: a close that was waiting for it. A
// store's read-back queued after it is read first, then the link closes.
void Session::CloseAfterTransfer() {
    if (LinkOpen && (St.ProgramChangeClose || St.CloseAfterStore) && SingleRead >= 0) {
        CloseAfterReadBack = true;
        return;
    }
    if (St.ProgramChangeClose && LinkOpen) {
        CloseLink();
        Host.SetLamp(LampColour::Red, false);
    }
    if (St.CloseAfterStore && LinkOpen) {
        CloseLink();
        Host.SetLamp(LampColour::Red, false);
    }
}

bool Session::Settled() const {
    const CSendDataQueue& queue = Cmd->Queue();
    for (int i = 0; i < queue.Count(); ++i) {
        const FrameBytes& bytes = queue.At(i).Bytes;
        if (bytes.size() <= 3 || bytes[3] != TypeStatus)
            return false;
    }
    if (!queue.Empty()) {
        const CSendData& head = queue.Head();
        const bool waiting =
            St.LinkIsUsb ? head.SentOffset > 0 && !head.Answered : !head.Ready || head.Ticks > 0;
        if (waiting)
            return false;
    }
    return !HasPendingChanges(Device);
}

void Session::CloseOpenLink() {
    if (!LinkOpen)
        return;
    const bool serial = St.LinkIsSerial;
    CloseLink();
    if (serial)
        Host.SetLinkCaption(SessionText::Unlinked); // the user's close of a serial port resets both captions
    Host.SetLamp(LampColour::Red, false);
    Flush();
}

// Serial and network closes reset the whole connection state; a USB close
// leaves the queue, the notices and a close after a store for the next open.
// A close for a program change is done with whichever link closes. Every
// caller turns the lamp red.
void Session::CloseLink() {
    if (!LinkOpen)
        return;
    LinkOpen = false;
    SingleRead = -1;
    AwaitingProgram = false;
    CloseAfterReadBack = false;
    // A read-back left queued would be answered on the next link, as if a
    // read-all's program had come (a USB close keeps the rest of its queue).
    Cmd->Queue().RemoveIf([](const CSendData& f) { return f.ReadBack; });
    DropEdits(); // a USB queue kept for the next link is cleared when it opens
    ReconnectPending = false;
    St.UsbBusy = false;
    UsbBusyTicks = 0;
    ForgetPendingStores(!St.LinkIsUsb); // USB keeps its queue for the next link
    if (OpenLink) {
        OpenLink->Close();
        ClosedLink = std::move(OpenLink);
    }
    if (St.LinkIsUsb) {
        St.LinkIsUsb = false;
        Host.SetConnectCaption(SessionText::Disconnected);
        Host.SetLinkCaption(SessionText::Unlinked);
    } else {
        St.LinkIsNetwork = false;
        Cmd->ClearQueue();
        St.CloseAfterStore = false;
        if (St.ProgressActive) {
            Host.HideProgress();
            St.ProgressActive = false;
        }
        Host.SetConnectCaption(SessionText::Disconnected);
        St.UpNoticeArmed = St.DownNoticeArmed = false;
        Host.ClearLevels();
    }
    St.ProgramChangeClose = false;
    Host.LinkClosed();
}

std::string_view Session::NoLinkText() const {
    if (St.LinkIsUsb)
        return SessionText::OpenUsbFirst;
    if (St.LinkIsSerial)
        return SessionText::OpenSerialFirst;
    if (St.LinkIsNetwork)
        return SessionText::OpenNetworkFirst;
    return SessionText::OpenLinkFirst;
}

void Session::SetDeviceName(int index, const std::string& name) {
    if (index >= 0 && index < NameCount)
        Names[static_cast<std::size_t>(index)] = name;
}

// A frame whose sending ends a transfer that closes a waiting link, not yet
// sent: a store's last frame, or a request of a read-all (its last reply
// writes the file and closes).
bool Session::ClosingTransferQueued() const {
    const CSendDataQueue& queue = Cmd->Queue();
    for (int i = 0; i < queue.Count(); ++i) {
        const CSendData& f = queue.At(i);
        const bool unsent = St.LinkIsUsb ? f.SentOffset < f.Length() : (i > 0 || f.Ready);
        if (f.DownloadDone && unsent)
            return true;
        if (f.Kind == TypeUpload)
            return true;
    }
    return false;
}

void Session::CloseAfterStore() {
    if (!LinkOpen)
        return;
    if (ClosingTransferQueued()) {
        St.CloseAfterStore = true;
        return;
    }
    CloseOpenLink();
}

void Session::NoticeClosed(bool byOk) {
    if (!St.NoticeOpen)
        return;
    St.NoticeOpen = false;
    if (byOk || OpenNotice == NoticeKind::Upload)
        St.UpNoticeArmed = true;
    if (byOk || OpenNotice == NoticeKind::Download)
        St.DownNoticeArmed = true;
}

void Session::Notice(NoticeKind kind) {
    DeferredList.push_back({true, kind, SessionMessage::SerialFailed, {}});
}

void Session::Message(const ShownMessage& message) {
    DeferredList.push_back({false, NoticeKind::Upload, message.Id, message.Text});
}

void Session::Flush() {
    // Taken out first: a modal answer may tick the session again.
    for (const Deferred& d : std::exchange(DeferredList, {})) {
        if (d.IsNotice) {
            St.NoticeOpen = true;
            OpenNotice = d.Notice;
            Host.ShowNotice(d.Notice);
        } else {
            Host.ShowMessage(d.Id, d.Text);
        }
    }
}

// A store is known to be held once the device has acknowledged its last
// whole-channel frame, and with it every frame before.
void Session::QueueStoreRecord(int program, const CAudio_Data& image) {
    const CSendDataQueue& queue = Cmd->Queue();
    long long waiting = 0;
    for (int i = 0; i < queue.Count(); ++i) {
        const FrameBytes& bytes = queue.At(i).Bytes;
        waiting += bytes.size() > SyncLength && bytes[SyncLength] == TypeStore;
    }
    PendingStores.push_back({program, image.Stored(), Cmd->AnsweredFrames(TypeStore) + waiting});
}

void Session::NoteStoresAcknowledged() {
    const long long answered = Cmd->AnsweredFrames(TypeStore);
    while (!PendingStores.empty() && answered >= PendingStores.front().LastFrame) {
        const PendingStore done = std::move(PendingStores.front());
        PendingStores.erase(PendingStores.begin());
        Held.Remember(done.Program, done.Image);
        Host.StoredProgramKnown(done.Program);
    }
}

// A link closed with stores under way: what those programs hold now is not
// known (some of their frames may have arrived). Dropped with the queue; a
// queue kept for the next link (USB) may still complete them.
void Session::ForgetPendingStores(bool drop) {
    for (const PendingStore& p : PendingStores) {
        Held.Forget(p.Program);
        Host.StoredProgramKnown(p.Program);
    }
    if (drop)
        PendingStores.clear();
}

void Session::Known(int program, const CAudio_Data& image) {
    Held.Remember(program, image);
    Host.StoredProgramKnown(program);
}
