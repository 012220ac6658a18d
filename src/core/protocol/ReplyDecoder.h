#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "Audio_Data.h"
#include "ChannelBlock.h"
#include "Frame.h"
#include "FrameScanner.h"

// What the decoder needs from the owner of the outgoing queue, and what it
// tells it. All calls are made from inside ReceiveBytes; an implementation
// must not feed bytes back into the decoder from them.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    // Kind of the frame at the head of the queue: 0x52 for ordinary frames,
    // 0x53 / 0x57 for recall and upload requests, -1 when the queue is empty.
    virtual int HeadKind() const = 0;
    // A reply answered the head (the queue may be empty; then nothing to do).
    virtual void AnswerHead() = 0;
    // A reply has been handled; the decoder's frame state is already reset.
    // USB rewinds the head here.
    virtual void FrameDone() = 0;
    // Byte 5 of every 0x53 channel reply, as received (the device sends 0..5),
    // even when the reply's channel number is out of range.
    virtual void SetCurrentProgram(int program) = 0;
    // The last channel of a recall (0x53) or of a read (0x57) has been stored;
    // program is byte 5 as received. Like the other notices below these come
    // after the frame has been answered and done, as a posted message would.
    virtual void ProgramRecalled(int program) = 0;
    virtual void ProgramUploaded(int program) = 0;
    // A name reply with index 5, the last of the names asked for on connect.
    virtual void NamesArrived() = 0;
    // A status reply has been stored (StatusValue).
    virtual void StatusArrived() = 0;
};

// A channel reply as it came, before any value was limited: what a store
// check compares with what was sent.
struct ReceivedChannelBlock {
    int Type = 0;     // 0x53 or 0x57; 0: none yet
    int Program = -1; // byte 5 as received
    std::array<std::uint8_t, ChannelBlockSize> Bytes{};
};

// Frames the bytes that arrive on any link into replies and acts on them:
// channel replies go into the receive image, names into the name table,
// status values into their table; every value is limited to its code's range.
class CReplyDecoder {
public:
    static constexpr int RingSize = 600;
    static constexpr int ChunkSize = 300; // at most this many bytes enter the ring at once
    static constexpr int NameTableSize = 31;
    static constexpr int StatusCount = 8;
    static constexpr int DefaultLastChannel = 5;

    explicit CReplyDecoder(ReplySink* sink = nullptr) : Sink(sink) {}
    CReplyDecoder(const CReplyDecoder&) = delete;
    CReplyDecoder& operator=(const CReplyDecoder&) = delete;

    void SetSink(ReplySink* sink) { Sink = sink; }

    // Any number of bytes, in any pieces; a frame split across calls is
    // decoded once, when its last byte arrives.
    void ReceiveBytes(std::span<const std::uint8_t> bytes);
    // Drops a partly received frame (after each reply and on time-outs).
    void ResetFrame();
    // A new byte stream: no partial frame and no sync bytes counted. The
    // tables (names, status, receive image) stay.
    void ResetStream();
    // A reply is partly received.
    bool InFrame() const { return Scanner.InFrame(); }

    const std::string& NameTable(int index) const; // empty when none or out of range
    int StatusValue(int index) const;              // 0 when out of range
    const std::array<int, StatusCount>& StatusValues() const { return Status; }
    const std::array<std::string, NameTableSize>& NameTables() const { return Names; }
    CAudio_Data& ReceiveImage() { return Image; }
    const CAudio_Data& ReceiveImage() const { return Image; }
    // The last channel reply of each channel number (0..5), and the last name
    // reply of each index, as received.
    const ReceivedChannelBlock& ReceivedChannel(int channel) const;
    const std::array<std::uint8_t, NameTextLength>& ReceivedName(int index) const;
    // Forgets both, so that only replies from now on count.
    void ForgetReceived();
    int LastChannel() const { return LastChannelNumber; }
    void SetLastChannel(int channel) { LastChannelNumber = channel; }

private:
    void FrameChunk(std::span<const std::uint8_t> bytes);
    void TakeByte(std::uint8_t byte);
    void DecodeFrame();
    void ChannelReply();
    void NameReply();
    void StatusReply();
    void AnswerHead();
    void Done();

    ReplySink* Sink = nullptr;

    std::array<std::uint8_t, RingSize> Ring{};
    int WriteIndex = 0;
    int ReadIndex = 0;

    FrameScanner Scanner{FrameDirection::FromDevice};
    // The reply being decoded: the scanner's frame is only valid until its
    // next byte, and a reply may end the frame state while it is decoded.
    std::array<std::uint8_t, LongFrameLength> FrameBuffer{};
    int Type = 0;

    CAudio_Data Image;
    std::array<std::string, NameTableSize> Names{};
    std::array<ReceivedChannelBlock, CAudio_Data::ChannelCount> RawChannels{};
    std::array<std::array<std::uint8_t, NameTextLength>, NameTableSize> RawNames{};
    std::array<int, StatusCount> Status{};
    int LastChannelNumber = DefaultLastChannel;
};
