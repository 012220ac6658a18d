#pragma once

#include <array>
#include <string>
#include <string_view>

#include "Frame.h"
#include "SessionText.h"

// Everything the session asks of the program around it. The GUI answers with
// widgets, the command-line client with text, tests with a recorder. The
// calls that only draw do nothing unless a host overrides them. Calls
// come from inside Session's operations (OnTimer, ReceiveBytes, ...), on the
// one thread; a host must not destroy the session from inside a call.
// ShowNotice, ShowMessage, SaveProgramSet and ProgramChangedAtDevice come
// when the session's state has settled, so a host may answer them with a
// modal dialog (and call back into the session); the others must return
// without running an event loop.
class SessionHost {
public:
    static constexpr int LevelCount = 6;
    static constexpr int NameCount = NameSlotCount;

    virtual ~SessionHost() = default;

    // The device and program names have arrived (Session::DeviceNames).
    virtual void NamesArrived(const std::array<std::string, NameCount>& names) = 0;
    // The device image now holds the channels of the program in use.
    virtual void ProgramRecalled(int program) = 0;
    // Program image `program` (0..5) of a read-all has arrived.
    virtual void ProgramUploaded(int /*program*/) {}
    // What the device holds in program 0..5 became known, or unknown
    // (Session::Stored): a read, or a store acknowledged in full, or one that
    // a closing link broke off. A mark beside the program name is due again.
    virtual void StoredProgramKnown(int /*program*/) {}
    // After the sixth program of a read-all: write the six program images to
    // a program-set file. Returns whether it was written.
    virtual bool SaveProgramSet() = 0;
    // A status reply: six level codes (0..5 or 10..15) and the device's
    // current program.
    virtual void StatusArrived(const std::array<int, LevelCount>& levels, int currentProgram) = 0;
    // The link closed: level meters go dark.
    virtual void ClearLevels() {}
    // The device switched programs. The host asks SessionText::SaveQuestion
    // and answers through the session: StoreProgramToDevice (the link closes
    // after the last store frame) or CloseOpenLink.
    virtual void ProgramChangedAtDevice(int deviceProgram) = 0;

    // Result notice. The session sets NoticeOpen before this call; the host
    // reports the close through Session::NoticeClosed.
    virtual void ShowNotice(NoticeKind kind) = 0;
    // Close the open notice as its OK would (the session has done the rest).
    virtual void CloseNotice() {}
    // One of the program's messages (LinkMessage), as a message box with
    // caption "QB760"; `message` says which, `text` is what it reads.
    virtual void ShowMessage(SessionMessage message, std::string_view text) = 0;

    // Transfer progress window.
    virtual void ShowProgress(int /*lower*/, int /*upper*/) {}
    virtual void SetProgressPos(int /*pos*/) {}
    virtual void HideProgress() {}

    virtual void SetLamp(LampColour /*colour*/, bool /*blinking*/) {}
    // The connect button's caption, and the link button's.
    virtual void SetConnectCaption(std::string_view /*caption*/) {}
    virtual void SetLinkCaption(std::string_view /*caption*/) {}
    // The program about to be stored is the one in use: show its label.
    virtual void ShowProgramLabel(int /*program*/) {}
    // The count of network reconnections since the link opened (a diagnostic
    // field the window keeps hidden).
    virtual void ShowReconnects(int /*count*/) {}

    // An edit given a ticket by Session::MarkEdit has reached the device:
    // every frame it needed has been answered. Tickets come in order.
    virtual void EditAcknowledged(long long /*ticket*/) {}
    // Its frames or marks were dropped before that (the link closed, or was
    // lost and is read afresh): it may not have reached the device.
    virtual void EditDropped(long long /*ticket*/) {}

    // The link is closed: stop the link timer. The Link object stays alive
    // inside the session until the next Open or the session's end.
    virtual void LinkClosed() = 0;
};
