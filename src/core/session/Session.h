#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AppState.h"
#include "Audio_Data.h"
#include "EditAcks.h"
#include "Frame.h"
#include "Link.h"
#include "ProgramFiles.h"
#include "SessionText.h"
#include "StoredPrograms.h"

class CCommand;
class SessionHost;
struct CSendData;

// What a connection reads of the device's settings once the names are in.
enum class ConnectRead {
    // Program 0 is recalled: the device switches to it (the window, qb760ctl).
    ProgramZero,
    // The program in use, as the first status reply tells it, is recalled:
    // the device keeps its program. For a host that connects again by itself
    // after a lost link, where a switch to program 0 would change what plays.
    ProgramInUse,
};

// What a network link's reconnection after a lost connection (a time-out,
// or the device closing it) does with the work the connection left.
enum class AfterLoss {
    // The head goes out again and the marks stay: nothing the user did is
    // lost (the window, qb760ctl).
    Resend,
    // Every frame and mark is dropped when the connection is lost, right
    // after the host has heard of it through ShowReconnects (marks it set
    // there go too), and the reconnection reads the device afresh: its names
    // and the program in use, never switching it. For a host that fails its
    // requests when the device is lost, so that none of them is carried out
    // later.
    ReadAfresh,
};

// The connection workflow: opening a link the host has opened, the requests
// after connecting, the replies, a program change at the device, the bulk
// program transfers and the closing. Time is the host's calls of OnTimer.
class Session {
public:
    static constexpr int NameCount = NameSlotCount;

    // Pacing, in ticks of the link timer.
    static constexpr int ScanBelow = 2; // serial, network: scan while fewer frames wait
    static constexpr int UsbScanBelow = 5;
    static constexpr int SerialResendTicks = 40; // serial: send the head again
    static constexpr int GiveUpTicks = 80;       // serial, network: time-out above this
    static constexpr int MaxNetTimeouts = 4;     // network: the 4th time-out in a row closes
    static constexpr int UsbRewriteTicks = 100;  // USB: write the head again from its first byte
    static constexpr int UsbGiveUpTicks = 200;   // USB: close above this
    static constexpr int UsbChunk = 64;
    // A USB reply partly received suspends the USB tick so that the head is
    // not rewritten under it. If the rest never comes, the tick would wait
    // for ever and no time-out could act; so it waits at most this many ticks
    // (1 s), then clears UsbBusy and counts on.
    static constexpr int UsbBusyLimit = 20;

    // The images and the state belong to the host and outlive the session.
    Session(AppState& state, SessionHost& host, CAudio_Data& deviceImage, ProgramImages& programs);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Period of the link timer that the host runs while a link is open.
    static constexpr int TickMillis(LinkKind kind) { return kind == LinkKind::Usb ? 50 : 100; }

    // Takes over a link the host has opened, starts the reply decoder afresh
    // and starts the synchronisation; the host then starts its timer at
    // TickMillis(kind). False, and the given link closed, if a link is
    // already open.
    bool Open(std::unique_ptr<Link> link);
    // How the connections opened from now on read the device (ProgramZero at first).
    void SetConnectRead(ConnectRead read) { Read = read; }
    void SetAfterLoss(AfterLoss after) { Loss = after; }
    // The link the user chose in the Connect dialog (none while it is open):
    // exactly one of the LinkIs flags, or none.
    static void ChooseLink(AppState& state, std::optional<LinkKind> kind);
    // The user chose to store before disconnecting: the link closes after the
    // last store frame. Off again when nothing is going to be stored.
    void SetCloseAfterStore(bool on) { St.CloseAfterStore = on; }
    // A link failed: the host could not open it, or the open link went away.
    // The one route from a link's failure to the program's message: a lost
    // link is closed first (nothing happens if none is open), then the
    // message of LinkMessage is shown.
    void LinkFailed(LinkKind kind, const LinkFault& fault);
    bool IsOpen() const { return LinkOpen; }
    // Everything the user changed has reached the device: the queue holds at
    // most status polls, none of them on its way, and nothing in the device
    // image is marked. A host waits for this before it lets a link go.
    bool Settled() const;

    // One tick of the link timer.
    void OnTimer();
    // Bytes received on the open link, in arrival order, in any pieces.
    void ReceiveBytes(std::span<const std::uint8_t> bytes);
    // The network link's reconnection (Link::StartReconnect) has ended.
    void ReconnectFinished(bool ok);
    // The device closed or reset the network connection. Handled at once as a
    // time-out of the head: a reconnection, or at the fourth loss in a row
    // the close with the link's message. A device that is gone is then not
    // waited for until the time-out.
    void ConnectionDropped();

    // After an edit of the device image (its marks set): a ticket that the
    // host hears of again once the device has acknowledged every frame the
    // edit needs (SessionHost::EditAcknowledged), or when those frames are
    // dropped first (EditDropped): a closed link, or a lost connection with
    // AfterLoss::ReadAfresh.
    EditAcks::Ticket MarkEdit();
    // Closes whatever link is open, now; the lamp turns red. The user's
    // disconnect, and the answer to a program change that stores nothing.
    void CloseOpenLink();
    // The result notice was closed: by its OK button, or by its close box.
    void NoticeClosed(bool byOk);
    // What to tell a user who asks for a store with no link open: the text
    // of the link kind chosen last.
    std::string_view NoLinkText() const;

    // The user asked to store and then close (a disconnect with OK, or the
    // answer to a program change). Closes once the transfer now queued that
    // ends in a close has reached the device; closes now when nothing queued
    // will (a file saved on the PC, a cancelled file dialog), so a link never
    // stays open waiting for a store that is not coming.
    void CloseAfterStore();
    // A program file was loaded: a close asked for earlier no longer waits
    // for the store that follows.
    void KeepLinkAfterStore() { St.CloseAfterStore = false; }
    // The device switched programs and the link is to close (polls stopped).
    bool ProgramChangePending() const { return LinkOpen && St.ProgramChangeClose; }
    // The other answer to a program change, for a host with nobody to ask
    // (a monitor, a remote-control service): the program in use is taken as
    // the new state, its channels are read into the device image as at
    // connect, and the polls go on. Edits still on their way were made to the
    // program the device left: their marks and unsent frames are dropped
    // (SessionHost::EditDropped), not sent to the new one. Nothing happens
    // unless a change is pending.
    void FollowProgramChange(int program);
    // A host with nobody to ask chose another program itself (a remote-control
    // client): it becomes the program in use and its channels are read into
    // the device image, the recall switching the device to it. A status reply
    // that left the device before the recall is not taken for a program change.
    void SwitchProgram(int program);
    // A transfer is queued whose end closes a link waiting to close: a
    // store's last frame not yet sent, a read-all's or a read-back's requests.
    bool ClosingTransferQueued() const;
    // A closed link may still be letting its last bytes out; a host that
    // opens another link to the same port lets it go first.
    void DropClosedLink() { ClosedLink.reset(); }

    // Bulk transfers (programs 0..5); each does nothing while no link is open.
    void RecallProgram(int program);
    void ReadAllPrograms();
    void StoreProgramToDevice(int program);
    void SendProgramSet();
    // Reads one stored program back without changing what the device plays:
    // its name, then its six channels by upload (a recall would switch the
    // device to it). The program image fills as with read-all and the host
    // hears ProgramUploaded; the decoder keeps the replies as received.
    void ReadProgram(int program);
    // Channel copy and the link switch change a whole channel: the device is
    // sent the whole channel (program byte 0), whoever the client is. A copy
    // onto output `target`: its frame; onto input `target`: its frame, then
    // input 0's. A link switched on (pair 0 CHA/CHB, 1 Out1/Out2, 2
    // Out3/Out4): the frame of the pair's second channel.
    void SendCopiedChannel(bool isInput, int target);
    void SendLinkedPair(int pair);

    CAudio_Data& DeviceImage() { return Device; }
    const CAudio_Data& DeviceImage() const { return Device; }
    ProgramImages& Programs() { return ProgramSet; }
    const ProgramImages& Programs() const { return ProgramSet; }
    // Programs 0..5, 6 unused, 7 the device name.
    const std::array<std::string, NameCount>& DeviceNames() const { return Names; }
    // The user renamed a program (or loaded one under its name); a program
    // set sent later carries it.
    void SetDeviceName(int index, const std::string& name);
    CCommand& Command() { return *Cmd; }
    const CCommand& Command() const { return *Cmd; }
    AppState& State() { return St; }

    // What the device holds in each program as far as this session knows:
    // read from it (the recall of a connect or a switch, a read-all, a single
    // read) or stored to it and acknowledged in full since the link opened.
    const StoredPrograms& Stored() const { return Held; }
    // The device image against the program in use as held; Unknown when
    // nothing of it is known.
    StoredState CurrentStoredState() const { return Held.Compare(St.CurrentProgram, Device); }
    // Stores `image` rather than the device image (as StoreProgramToDevice):
    // for a host that shows settings that are not to be stored, such as the
    // bands all bypassed for listening.
    void StoreProgramToDevice(int program, const CAudio_Data& image);

private:
    // A notice or a message waits until the operation that caused it has
    // settled, so that a host may answer it with a modal dialog.
    struct Deferred {
        bool IsNotice = false;
        NoticeKind Notice = NoticeKind::Upload;
        SessionMessage Id = SessionMessage::SerialFailed;
        std::string Text;
    };

    // Send steps (SendSteps.cpp).
    void SerialNetworkTick();
    void UsbTick();
    void SerialSendStep();
    void NetworkSendStep();
    void UsbSendStep();
    void SendWholeFrame(CSendData& head);
    void FeedProgress(int number);
    void DoneMarks(bool upload, bool download);
    void TimedOut();
    void NetworkTimedOut();
    void ScanPending();
    void ReportEdits();
    void DropEdits();
    void DropWork();

    // Workflow (Session.cpp).
    void RestartQueuedFrames();
    void StartReading(ConnectRead read);
    void RequestDeviceNames();
    void HandlePosted();
    void NamesRead();
    void ProgramRead();
    void ProgramArrived(int program);
    void StatusRead();
    void CloseLink();
    bool RecallWaiting() const;
    void CloseAfterTransfer();
    void Notice(NoticeKind kind);
    void Message(const ShownMessage& message);
    void Flush();

    AppState& St;
    SessionHost& Host;
    CAudio_Data& Device;
    ProgramImages& ProgramSet;
    std::unique_ptr<CCommand> Cmd;
    std::unique_ptr<Link> OpenLink;
    // The last closed link, kept so that a close from inside one of its own
    // callbacks does not destroy it under its feet.
    std::unique_ptr<Link> ClosedLink;
    std::array<std::string, NameCount> Names{};
    std::vector<Deferred> DeferredList;
    NoticeKind OpenNotice = NoticeKind::Upload;
    bool LinkOpen = false;
    bool ReconnectPending = false;
    int ProgressUpper = 0;
    int SingleRead = -1;             // the program ReadProgram is reading, or -1
    bool CloseAfterReadBack = false; // a close waits for that read
    ConnectRead Read = ConnectRead::ProgramZero;
    AfterLoss Loss = AfterLoss::Resend;
    EditAcks Edits;
    bool AwaitingProgram = false; // ProgramInUse: the first status reply is still to come
    int UsbBusyTicks = 0;

    // Stores waiting for the acknowledgement of their last whole-channel
    // frame; the frames of one store are answered in the order queued.
    struct PendingStore {
        int Program = 0;
        ImageStored Image;
        long long LastFrame = 0; // whole-channel frames answered once it is
    };
    void QueueStoreRecord(int program, const CAudio_Data& image);
    void NoteStoresAcknowledged();
    void ForgetPendingStores(bool drop);
    void Known(int program, const CAudio_Data& image);
    StoredPrograms Held;
    std::vector<PendingStore> PendingStores;
};
