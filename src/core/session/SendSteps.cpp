// The link timer: refill the queue from the pending-change scan and release
// its head at the pace of the open link, one frame or USB chunk per tick.

#include <algorithm>
#include <utility>

#include "Command.h"
#include "PendingScan.h"
#include "Session.h"
#include "SessionHost.h"

void Session::OnTimer() {
    if (!LinkOpen || !OpenLink)
        return;
    if (St.LinkIsUsb)
        UsbTick();
    else
        SerialNetworkTick();
    NoteStoresAcknowledged(); // USB takes an answered frame off at its tick
    ReportEdits();
    Flush();
}

void Session::SerialNetworkTick() {
    if (ReconnectPending)
        return; // the link is away reconnecting; its outcome decides
    CSendDataQueue& queue = Cmd->Queue();
    if (queue.Count() < ScanBelow)
        ScanPending();
    if (queue.Empty())
        return;
    if (St.LinkIsNetwork)
        NetworkSendStep();
    else
        SerialSendStep();
}

void Session::UsbTick() {
    if (St.UsbBusy) {
        if (UsbBusyTicks < UsbBusyLimit) {
            ++UsbBusyTicks;
            return;
        }
        St.UsbBusy = false; // the rest of that reply is not coming
    }
    UsbBusyTicks = 0;
    CSendDataQueue& queue = Cmd->Queue();
    if (queue.Count() < UsbScanBelow)
        ScanPending();
    if (!queue.Empty())
        UsbSendStep();
}

void Session::SerialSendStep() {
    CSendData& head = Cmd->Queue().Head();
    if (head.Ready) {
        SendWholeFrame(head);
        return;
    }
    ++head.Ticks;
    if (head.Ticks == SerialResendTicks) {
        // Sent again, but its notice and pending close act only once.
        head.DownloadDone = false;
        head.UploadDone = false;
        head.Ready = true;
    }
    if (head.Ticks > GiveUpTicks)
        TimedOut();
}

void Session::NetworkSendStep() {
    CSendData& head = Cmd->Queue().Head();
    if (head.Ready) {
        SendWholeFrame(head);
        return;
    }
    ++head.Ticks;
    if (head.Ticks > GiveUpTicks)
        NetworkTimedOut();
}

// No answer in time, or the connection is gone: reconnect, or at the fourth
// time in a row give up.
void Session::NetworkTimedOut() {
    ++St.NetTimeouts;
    ++St.NetReconnects;
    Host.ShowReconnects(St.NetReconnects);
    if (!LinkOpen)
        return;
    if (St.NetTimeouts >= MaxNetTimeouts) {
        TimedOut();
        return;
    }
    if (Loss == AfterLoss::ReadAfresh)
        DropWork();
    ReconnectPending = true; // before the call: the link may report at once
    OpenLink->StartReconnect();
}

void Session::ConnectionDropped() {
    if (!LinkOpen || !St.LinkIsNetwork || ReconnectPending)
        return;
    NetworkTimedOut();
    Flush();
}

void Session::ReconnectFinished(bool ok) {
    if (!ReconnectPending)
        return;
    ReconnectPending = false;
    if (!LinkOpen)
        return;
    if (!ok) {
        TimedOut();
        Flush();
        return;
    }
    if (Loss == AfterLoss::ReadAfresh) {
        // Whatever the device did meanwhile, it is read as it is now.
        Cmd->Decoder().ResetStream();
        StartReading(ConnectRead::ProgramInUse);
        return;
    }
    CSendDataQueue& queue = Cmd->Queue();
    if (queue.Empty())
        return;
    CSendData& head = queue.Head();
    head.Ticks = 0;
    Cmd->FrameDone();
    head.Ready = true; // sent again with its marks
}

// Serial and network: the whole frame at once.
void Session::SendWholeFrame(CSendData& head) {
    if (!head.Progress) {
        OpenLink->Write(head.Bytes);
        head.Ready = false;
        return;
    }
    FeedProgress(head.ProgressNumber);
    OpenLink->Write(head.Bytes);
    head.Ready = false;
    Host.SetLamp(LampColour::Green, true);
    DoneMarks(head.UploadDone, head.DownloadDone); // may close the link and clear the queue
}

void Session::UsbSendStep() {
    CSendDataQueue& queue = Cmd->Queue();
    if (queue.Head().Answered) {
        Cmd->AnswerHead(true);
        if (queue.Empty())
            return;
    }
    CSendData& head = queue.Head();
    if (!St.UsbBusy && head.SentOffset < head.Length()) {
        const int n = std::min(UsbChunk, head.Length() - head.SentOffset);
        OpenLink->Write(std::span<const std::uint8_t>(head.Bytes)
                            .subspan(static_cast<std::size_t>(head.SentOffset), static_cast<std::size_t>(n)));
        head.SentOffset += n;
        if (head.Progress) {
            Host.SetLamp(LampColour::Green, true);
            FeedProgress(head.ProgressNumber);
            if (head.SentOffset >= head.Length()) {
                // The frame may be written again (no answer within 100 ticks,
                // or a reply that does not answer it rewinds it), but its
                // notice and pending close act only once. A USB close keeps
                // the queue, so head stays valid.
                const bool upload = std::exchange(head.UploadDone, false);
                const bool download = std::exchange(head.DownloadDone, false);
                DoneMarks(upload, download);
                if (!LinkOpen)
                    return;
            }
        }
    }
    ++head.Ticks;
    if (head.Ticks == UsbRewriteTicks)
        Cmd->FrameDone();
    if (head.Ticks > UsbGiveUpTicks)
        TimedOut();
}

void Session::FeedProgress(int number) {
    if (!St.ProgressActive)
        return;
    Host.SetProgressPos(number);
    if (number == ProgressUpper) {
        Host.HideProgress();
        St.ProgressActive = false;
    }
}

void Session::DoneMarks(bool upload, bool download) {
    if (download) {
        Host.SetConnectCaption(SessionText::Connected);
        if (St.DownNoticeArmed)
            Notice(NoticeKind::Download);
        Host.SetLamp(LampColour::Green, false);
        CloseAfterTransfer();
    } else if (upload) {
        if (St.UpNoticeArmed)
            Notice(NoticeKind::Upload);
        Host.SetConnectCaption(SessionText::Connected);
        Host.SetLamp(LampColour::Green, false);
    }
}

// No answer in time: the link counts as lost.
void Session::TimedOut() {
    const LinkKind kind = OpenLink ? OpenLink->Kind() : LinkKind::Serial;
    CloseLink();
    Host.SetLamp(LampColour::Red, false);
    if (const std::optional<ShownMessage> shown = LinkMessage(kind, {LinkFailure::Lost, {}}))
        Message(*shown);
}

// ---- Edits and what the device acknowledged of them ----

EditAcks::Ticket Session::MarkEdit() {
    return Edits.Add(MarksOf(Device));
}

// At most one changed group becomes a frame; the edits waiting for that
// group learn which frame carries it.
void Session::ScanPending() {
    const bool tracking = Edits.Waiting();
    const PendingMarks before = tracking ? MarksOf(Device) : PendingMarks{};
    std::optional<FrameBytes> frame = NextPendingFrame(Device, St.ProgramChangeClose);
    if (!frame)
        return;
    const long long seq = Cmd->Queue().Append(CSendData(std::move(*frame))).Seq;
    if (tracking)
        Edits.FrameBuilt(seq, before & ~MarksOf(Device));
}

void Session::ReportEdits() {
    Edits.Answered(Cmd->LastAnsweredSeq());
    for (const EditAcks::Ticket t : Edits.TakeAcknowledged())
        Host.EditAcknowledged(t);
}

void Session::DropEdits() {
    ReportEdits(); // those already answered are not dropped
    for (const EditAcks::Ticket t : Edits.DropAll())
        Host.EditDropped(t);
}

// AfterLoss::ReadAfresh: nothing asked of the lost connection goes out on
// the next one, and nothing half done waits for it.
void Session::DropWork() {
    Cmd->ClearQueue();
    ForgetPendingStores(true);
    SingleRead = -1;
    CloseAfterReadBack = false;
    AwaitingProgram = false;
    St.ProgramChangeClose = false;
    St.CloseAfterStore = false;
    if (St.ProgressActive) {
        Host.HideProgress();
        St.ProgressActive = false;
    }
    DropEdits();
    DropAllMarks(Device);
}
