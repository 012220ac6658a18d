#include "ReplyDecoder.h"

#include <algorithm>

#include "ChannelBlock.h"

namespace {
constexpr int ChannelBlockOffset = PayloadOffset;

int LimitStatus(int v) {
    return v < 10 ? std::min(v, 5) : std::min(v, 15);
}
} // namespace

void CReplyDecoder::ReceiveBytes(std::span<const std::uint8_t> bytes) {
    // Each piece is framed completely before the next enters, so the ring
    // never holds more than one piece and cannot overrun.
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), ChunkSize);
        FrameChunk(bytes.first(n));
        bytes = bytes.subspan(n);
    }
}

void CReplyDecoder::FrameChunk(std::span<const std::uint8_t> bytes) {
    // Into the ring in at most two copies (the piece may wrap round its end).
    const std::size_t write = static_cast<std::size_t>(WriteIndex);
    const std::size_t first = std::min(bytes.size(), Ring.size() - write);
    std::copy_n(bytes.begin(), first, Ring.begin() + static_cast<std::ptrdiff_t>(write));
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(), Ring.begin());
    WriteIndex = static_cast<int>((write + bytes.size()) % Ring.size());
    while (ReadIndex != WriteIndex) {
        // Everything up to the end of a frame goes to the scanner in one
        // call; the byte that ends a frame is decoded alone. The read index
        // moves before a frame is decoded, as a reply may reset the stream.
        const int end = WriteIndex > ReadIndex ? WriteIndex : RingSize;
        const std::span<const std::uint8_t> run(&Ring[static_cast<std::size_t>(ReadIndex)],
                                                static_cast<std::size_t>(end - ReadIndex));
        const std::size_t taken = Scanner.TakeRun(run);
        ReadIndex = (ReadIndex + static_cast<int>(taken)) % RingSize;
        if (taken == run.size())
            continue;
        const std::uint8_t b = run[taken];
        ReadIndex = (ReadIndex + 1) % RingSize;
        TakeByte(b);
    }
}

void CReplyDecoder::TakeByte(std::uint8_t byte) {
    if (Scanner.Take(byte) != FrameScanner::Step::Frame)
        return;
    // Past a short reply's end the buffer holds zeros, not the bytes of an
    // earlier long reply.
    const std::span<const std::uint8_t> frame = Scanner.Frame();
    std::fill(std::copy(frame.begin(), frame.end(), FrameBuffer.begin()), FrameBuffer.end(), std::uint8_t{0});
    Type = FrameBuffer[SyncLength];
    DecodeFrame();
    ResetFrame();
}

void CReplyDecoder::ResetFrame() {
    Scanner.DropFrame();
    Type = 0;
}

void CReplyDecoder::ResetStream() {
    ResetFrame();
    Scanner.Reset();
    ReadIndex = WriteIndex = 0;
}

const std::string& CReplyDecoder::NameTable(int index) const {
    static const std::string none;
    if (index < 0 || index >= NameTableSize)
        return none;
    return Names[static_cast<std::size_t>(index)];
}

int CReplyDecoder::StatusValue(int index) const {
    if (index < 0 || index >= StatusCount)
        return 0;
    return Status[static_cast<std::size_t>(index)];
}

void CReplyDecoder::AnswerHead() {
    if (Sink)
        Sink->AnswerHead();
}

void CReplyDecoder::Done() {
    ResetFrame();
    if (Sink)
        Sink->FrameDone();
}

void CReplyDecoder::DecodeFrame() {
    switch (Type) {
    case TypeRecall:
        if (Sink)
            Sink->SetCurrentProgram(FrameBuffer[5]);
        ChannelReply();
        break;
    case TypeUpload:
        ChannelReply();
        break;
    case TypeNameRequest:
        NameReply();
        break;
    case TypeAck:
        // An upload request is answered by its channel reply; the
        // acknowledgement before it only says the request arrived.
        if (Sink && Sink->HeadKind() == TypeUpload)
            return;
        AnswerHead();
        Done();
        break;
    case TypeStatus:
        StatusReply();
        break;
    default:
        break;
    }
}

void CReplyDecoder::ChannelReply() {
    const int type = Type; // Done() clears the frame state
    const int channel = FrameBuffer[4];
    const int program = FrameBuffer[5];
    const ConstChannelBlock block(&FrameBuffer[ChannelBlockOffset], ChannelBlockSize);
    if (channel < CAudio_Data::ChannelCount) {
        ReceivedChannelBlock& raw = RawChannels[static_cast<std::size_t>(channel)];
        raw.Type = type;
        raw.Program = program;
        std::copy(block.begin(), block.end(), raw.Bytes.begin());
    }
    bool last = false;
    if (channel < CAudio_Data::InputCount()) {
        ApplyInputChannelBlock(Image.Input(channel), block, DeviceByteSource::Reply);
        AnswerHead();
    } else if (channel < CAudio_Data::ChannelCount) {
        ApplyOutputChannelBlock(Image.Output(channel - CAudio_Data::InputCount()), block);
        last = channel == LastChannelNumber;
        AnswerHead();
    }
    Done();
    if (last && Sink) {
        if (type == TypeUpload)
            Sink->ProgramUploaded(program);
        else
            Sink->ProgramRecalled(program);
    }
}

const ReceivedChannelBlock& CReplyDecoder::ReceivedChannel(int channel) const {
    static const ReceivedChannelBlock none;
    return channel >= 0 && channel < CAudio_Data::ChannelCount
               ? RawChannels[static_cast<std::size_t>(channel)]
               : none;
}

const std::array<std::uint8_t, NameTextLength>& CReplyDecoder::ReceivedName(int index) const {
    static const std::array<std::uint8_t, NameTextLength> none{};
    return index >= 0 && index < NameTableSize ? RawNames[static_cast<std::size_t>(index)] : none;
}

void CReplyDecoder::ForgetReceived() {
    RawChannels = {};
    RawNames = {};
}

void CReplyDecoder::NameReply() {
    const int index = FrameBuffer[5];
    const std::span<const std::uint8_t, NameTextLength> text(&FrameBuffer[PayloadOffset], NameTextLength);
    if (index < NameTableSize) {
        Names[static_cast<std::size_t>(index)] = ReadName(text);
        std::copy(text.begin(), text.end(), RawNames[static_cast<std::size_t>(index)].begin());
    }
    AnswerHead();
    Done();
    if (index == 5 && Sink)
        Sink->NamesArrived();
}

void CReplyDecoder::StatusReply() {
    for (int i = 0; i < StatusCount; ++i)
        Status[static_cast<std::size_t>(i)] =
            LimitStatus(FrameBuffer[static_cast<std::size_t>(PayloadOffset + i)]);
    AnswerHead();
    Done();
    if (Sink)
        Sink->StatusArrived();
}
