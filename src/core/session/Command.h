#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "AppState.h"
#include "ReplyDecoder.h"
#include "SendDataQueue.h"

// What the decoder has told us while a batch of bytes was decoded. These are
// acted on after the whole batch, as posted messages would be.
enum class PostedKind { Recalled, Uploaded, Names, Status };
struct Posted {
    PostedKind Kind;
    int Value = 0;
};

// The outgoing queue and the reply decoder, and how replies answer frames.
class CCommand : public ReplySink {
public:
    explicit CCommand(AppState& state);
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    CSendDataQueue& Queue() { return Frames; }
    const CSendDataQueue& Queue() const { return Frames; }
    CReplyDecoder& Decoder() { return Replies; }
    const CReplyDecoder& Decoder() const { return Replies; }

    // Serial and network: the head leaves at once. USB: from the decoder
    // (usbDrop false) the head is only marked answered; the USB send step
    // removes it at its next tick (usbDrop true).
    void AnswerHead(bool usbDrop);
    void ClearQueue() { Frames.Clear(); }
    // Removes the head, which the device has answered, and counts it.
    void RemoveAnsweredHead();
    // Frames of this type byte that the device answered, counted as each left
    // the queue: a host tells how far a transfer got by the change since it
    // was queued. Frames dropped unanswered (a closing link) do not count.
    long long AnsweredFrames(std::uint8_t type) const { return Answered[type]; }
    // Sequence number of the last frame that left the queue answered; the
    // frames before it were answered or dropped, as the queue is answered in order.
    long long LastAnsweredSeq() const { return AnsweredSeq; }
    std::vector<Posted> TakePosted();

    // ReplySink
    int HeadKind() const override;
    void AnswerHead() override { AnswerHead(false); }
    // Ends any frame being received; on USB also rewinds the head so that it
    // is written again from its first byte.
    void FrameDone() override;
    void SetCurrentProgram(int program) override;
    void ProgramRecalled(int program) override;
    void ProgramUploaded(int program) override;
    void NamesArrived() override;
    void StatusArrived() override;

private:
    AppState& St;
    CSendDataQueue Frames;
    CReplyDecoder Replies;
    std::vector<Posted> PostedList;
    std::array<long long, 256> Answered{};
    long long AnsweredSeq = 0;
};
