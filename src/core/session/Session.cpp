#include "Session.h"

#include "Command.h"

Session::Session(AppState& state, SessionHost& host, CAudio_Data& deviceImage, ProgramImages& programs)
    : St(state), Host(host), Device(deviceImage), ProgramSet(programs), Cmd(std::make_unique<CCommand>(state)) {}

Session::~Session() = default;

bool Session::Open(std::unique_ptr<Link> link) {
    (void)link;
    return false;
}
void Session::OpenFailed(LinkKind) {}
void Session::OnTimer() {}
void Session::ReceiveBytes(std::span<const std::uint8_t>) {}
void Session::ReconnectFinished(bool) {}
void Session::CloseOpenLink() {}
void Session::NoticeClosed(bool) {}
void Session::RecallProgram(int) {}
void Session::ReadAllPrograms() {}
void Session::StoreProgramToDevice(int) {}
void Session::SendProgramSet() {}
