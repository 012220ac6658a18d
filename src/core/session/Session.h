#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "AppState.h"
#include "Audio_Data.h"
#include "Link.h"
#include "ProgramFiles.h"
#include "SessionHost.h"

class CCommand;

// The connection workflow: opening a link the host has opened, the requests
// after connecting, the replies, a program change at the device, the bulk
// program transfers and the closing. Time is the host's calls of OnTimer.
class Session {
public:
    static constexpr int NameCount = SessionHost::NameCount;

    // The images and the state belong to the host and outlive the session.
    Session(AppState& state, SessionHost& host, CAudio_Data& deviceImage, ProgramImages& programs);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Period of the link timer that the host runs while a link is open.
    static constexpr int TickMillis(LinkKind kind) { return kind == LinkKind::Usb ? 50 : 100; }

    // Takes over a link the host has opened and starts the synchronisation:
    // the host starts its timer at TickMillis(kind). False if a link is
    // already open (the given link is then closed).
    bool Open(std::unique_ptr<Link> link);
    // The host could not open a link of this kind: show the program's text.
    void OpenFailed(LinkKind kind);
    bool IsOpen() const { return LinkOpen; }

    // One tick of the link timer.
    void OnTimer();
    // Bytes received on the open link, in arrival order.
    void ReceiveBytes(std::span<const std::uint8_t> bytes);
    // The network link's reconnection (Link::StartReconnect) has ended.
    void ReconnectFinished(bool ok);
    // Close whatever link is open, now; the lamp turns red.
    void CloseOpenLink();
    // The result notice was closed: by its OK button, or by its close box.
    void NoticeClosed(bool byOk);

    // Bulk transfers; each does nothing while no link is open.
    void RecallProgram(int program);
    void ReadAllPrograms();
    void StoreProgramToDevice(int program);
    void SendProgramSet();

    CAudio_Data& DeviceImage() { return Device; }
    const CAudio_Data& DeviceImage() const { return Device; }
    ProgramImages& Programs() { return ProgramSet; }
    const ProgramImages& Programs() const { return ProgramSet; }
    // Programs 0..5, 6 unused, 7 the device name.
    const std::array<std::string, NameCount>& DeviceNames() const { return Names; }
    CCommand& Command() { return *Cmd; }
    const CCommand& Command() const { return *Cmd; }
    AppState& State() { return St; }

private:
    AppState& St;
    SessionHost& Host;
    CAudio_Data& Device;
    ProgramImages& ProgramSet;
    std::unique_ptr<CCommand> Cmd;
    std::unique_ptr<Link> OpenLink;
    std::array<std::string, NameCount> Names{};
    bool LinkOpen = false;
};
