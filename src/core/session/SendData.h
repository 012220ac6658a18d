#pragma once

#include <cstdint>
#include <utility>

#include "Frame.h"

// One outgoing frame and what its sending does besides writing bytes.
struct CSendData {
    CSendData() = default;
    explicit CSendData(FrameBytes bytes, int kind = TypeParameter) : Bytes(std::move(bytes)), Kind(kind) {}

    int Length() const { return static_cast<int>(Bytes.size()); }

    FrameBytes Bytes;
    // Serial and network: ticks since sent. USB: ticks since it became the head.
    int Ticks = 0;
    // Serial and network: to be sent at the next tick (false: waiting for the answer).
    bool Ready = true;
    // Part of a bulk transfer: feeds the progress window, the lamp and the notices.
    bool Progress = false;
    int ProgressNumber = 0;
    // Last frame of a recall or read: the upload notice follows its sending.
    bool UploadDone = false;
    // Last frame of a store: the download notice and a pending close follow.
    bool DownloadDone = false;
    // 0x53 / 0x57 for recall and upload requests, 0x52 otherwise; an
    // acknowledgement does not answer an upload request.
    int Kind = TypeParameter;
    // USB: bytes already written in 64-byte chunks.
    int SentOffset = 0;
    // USB: the answer has arrived; the frame leaves at the next tick.
    bool Answered = false;
    // A request of a stored program's read-back: its replies mean something
    // only on the link that asked, so a close drops it.
    bool ReadBack = false;
    // Given by the queue: frames appended later have larger numbers.
    long long Seq = 0;
};
