#include "Command.h"

#include <utility>

#include "ProgramFiles.h"

CCommand::CCommand(AppState& state) : St(state), Replies(this) {}

int CCommand::HeadKind() const {
    return Frames.Empty() ? -1 : Frames.Head().Kind;
}

void CCommand::AnswerHead(bool usbDrop) {
    if (Frames.Empty())
        return; // a reply nobody asked for
    if (!St.LinkIsUsb) {
        RemoveAnsweredHead();
        St.NetTimeouts = 0;
    } else if (!usbDrop) {
        Frames.Head().Answered = true;
    } else {
        St.UsbBusy = true;
        RemoveAnsweredHead();
        St.UsbBusy = false;
    }
}

void CCommand::RemoveAnsweredHead() {
    if (Frames.Empty())
        return;
    const FrameBytes& bytes = Frames.Head().Bytes;
    if (bytes.size() > SyncLength)
        ++Answered[bytes[SyncLength]];
    AnsweredSeq = Frames.Head().Seq;
    Frames.RemoveHead();
}

void CCommand::FrameDone() {
    Replies.ResetFrame();
    if (St.LinkIsUsb && !Frames.Empty()) {
        Frames.Head().SentOffset = 0;
        Frames.Head().Ready = true;
    }
}

std::vector<Posted> CCommand::TakePosted() {
    return std::exchange(PostedList, {});
}

void CCommand::SetCurrentProgram(int program) {
    // A program number the device cannot have would index past the six
    // programs and their names everywhere the current program is used.
    if (program >= 0 && program < ProgramCount)
        St.CurrentProgram = program;
}
void CCommand::ProgramRecalled(int program) {
    PostedList.push_back({PostedKind::Recalled, program});
}
void CCommand::ProgramUploaded(int program) {
    PostedList.push_back({PostedKind::Uploaded, program});
}
void CCommand::NamesArrived() {
    PostedList.push_back({PostedKind::Names, 5});
}
void CCommand::StatusArrived() {
    PostedList.push_back({PostedKind::Status, 0});
}
