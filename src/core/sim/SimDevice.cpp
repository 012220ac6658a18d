#include "SimDevice.h"

#include <algorithm>

#include "ChannelBlock.h"

namespace {
// Noise between replies: never three 0xFF in a row and never ending in 0xFF,
// so a host that frames correctly loses nothing.
const std::vector<std::vector<std::uint8_t>> NoisePieces = {
    {0x00},
    {0xFF, 0xFF, 0x5F},
    {0xAA, 0x00, 0x00, 0x00},
    {0xFF, 0x12},
    {0x5F, 0xFF, 0xFF, 0x00, 0xAA},
    {0x53, 0x57, 0xA5},
};

} // namespace

CSimDevice::CSimDevice() {
    for (int p = 0; p < ProgramCount; ++p) {
        Program(p).SetProgramName("Program" + std::to_string(p + 1));
        Program(p).ClearAllMarks();
    }
}

std::string CSimDevice::Name(int index) const {
    if (index >= 0 && index < ProgramCount)
        return Program(index).ProgramName().substr(0, NameTextLength);
    if (index == 6)
        return SpareName;
    if (index == DeviceNameIndex)
        return DeviceName;
    return {};
}

void CSimDevice::SetName(int index, const std::string& name) {
    const std::string text = name.substr(0, NameTextLength);
    if (index >= 0 && index < ProgramCount)
        Program(index).SetProgramName(text);
    else if (index == 6)
        SpareName = text;
    else if (index == DeviceNameIndex)
        DeviceName = text;
}

void CSimDevice::SetCurrentProgram(int program) {
    if (program >= 0 && program < ProgramCount)
        Current = program;
}

std::array<int, CSimDevice::LevelCount> CSimDevice::Levels() const {
    // A slow deterministic sweep per channel, each a little ahead of the last.
    std::array<int, LevelCount> levels{};
    for (int i = 0; i < LevelCount; ++i)
        levels[static_cast<std::size_t>(i)] = ((TickCount + 3 * i) / 2) % 6;
    return levels;
}

FileResult CSimDevice::LoadState(const std::string& path) {
    ProgramImages loaded;
    FileResult r = LoadProgramSetFile(path, loaded);
    if (r.Ok) {
        Programs = loaded;
        for (CAudio_Data& p : Programs)
            p.ClearAllMarks();
    }
    return r;
}

FileResult CSimDevice::SaveState(const std::string& path) const {
    return SaveProgramSetFile(path, Programs);
}

void CSimDevice::Receive(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        TakeByte(b);
}

void CSimDevice::TakeByte(std::uint8_t byte) {
    const FrameScanner::Step step = Scanner.Take(byte);
    if (step == FrameScanner::Step::None)
        return;
    if (step == FrameScanner::Step::Broken) {
        ++Rejected;
        return;
    }
    const FrameBytes frame(Scanner.Frame().begin(), Scanner.Frame().end());
    // Unlike the program, the device looks at the check byte.
    if (frame[frame.size() - 2] != CheckByte(frame)) {
        ++Rejected;
        return;
    }
    ++ReceivedTotal;
    if (Recording)
        Received.push_back(frame);
    if (frame[3] == SilentType) {
        SilentType = -1;
        AnswersLeft = 0;
    }
    if (AnswersLeft == 0)
        return;
    if (AnswersLeft > 0)
        --AnswersLeft;
    Answer(frame);
}

void CSimDevice::Answer(const FrameBytes& frame) {
    const int type = frame[3];
    const int a = frame[4];
    const int b = frame[5];
    const auto payload = std::span<const std::uint8_t>(frame).subspan(PayloadOffset, frame.size() - 10);
    const FrameBytes ack = MakeFrame(TypeAck, 0, 0, {}, ShortFrameLength);
    const bool channelOk = a < CAudio_Data::ChannelCount;
    const bool programOk = b < ProgramCount;

    switch (type) {
    case TypeParameter:
        if (channelOk)
            ApplyParameter(a, b, payload);
        Reply(ack);
        break;
    case TypeStore:
        if (channelOk && programOk)
            ApplyStore(a, b, payload);
        Reply(ack);
        break;
    case TypeName:
        SetName(b, ReadName(payload.first<NameTextLength>()));
        Reply(ack);
        break;
    case TypeNameRequest: {
        std::array<std::uint8_t, NameTextLength> text{};
        WriteName(Name(b), text);
        Reply(MakeFrame(TypeNameRequest, 0, static_cast<std::uint8_t>(b), text, ShortFrameLength));
        break;
    }
    case TypeRecall:
        if (!channelOk || !programOk) {
            Reply(ack);
            break;
        }
        Current = b;
        Reply(ChannelReply(TypeRecall, a, b));
        break;
    case TypeUpload:
        Reply(ack);
        if (channelOk && programOk)
            Reply(ChannelReply(TypeUpload, a, b));
        break;
    case TypeStatus: {
        if (PendingProgram >= 0) {
            SetCurrentProgram(PendingProgram);
            PendingProgram = -1;
        }
        std::array<std::uint8_t, 8> status{};
        const auto levels = Levels();
        std::copy(levels.begin(), levels.end(), status.begin());
        status[6] = static_cast<std::uint8_t>(Current);
        Reply(MakeFrame(TypeStatus, 0, 0, status, ShortFrameLength));
        break;
    }
    default:
        break;
    }
}

FrameBytes CSimDevice::ChannelReply(std::uint8_t type, int channel, int program) const {
    const CAudio_Data& image = Program(program);
    std::array<std::uint8_t, ChannelBlockSize> block{};
    if (channel < CAudio_Data::InputCount()) {
        const CAudio_InData& in = image.Input(channel);
        WriteInputChannelBlock(in, CrossoverFreq::Target, block);
        block[BasicBlockOffset + 7] = static_cast<std::uint8_t>(in.DeviceByte());
    } else {
        WriteOutputChannelBlock(image.Output(channel - CAudio_Data::InputCount()), CrossoverFreq::Target,
                                block);
    }
    return MakeFrame(type, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(program), block,
                     LongFrameLength);
}

void CSimDevice::ApplyParameter(int channel, int group, std::span<const std::uint8_t> payload) {
    CAudio_Data& image = Program(Current);
    const ConstBlock block = payload.first<BlockSize>();
    if (channel < CAudio_Data::InputCount())
        ApplyInputGroup(image.Input(channel), group, block);
    else
        ApplyOutputGroup(image.Output(channel - CAudio_Data::InputCount()), group, block);
    SettleCrossovers(image.Channel(channel));
}

void CSimDevice::ApplyStore(int channel, int program, std::span<const std::uint8_t> payload) {
    CAudio_Data& image = Program(program);
    std::array<std::uint8_t, ChannelBlockSize> block{};
    std::copy_n(payload.begin(), ChannelBlockSize, block.begin());
    constexpr int FirstOutput = CAudio_Data::InputCount();
    if (CorruptStore && channel == FirstOutput)
        block[BasicBlockOffset + 2] ^= 0x01; // delay code 0..3799: 3799 is odd, so it stays in range
    if (channel < CAudio_Data::InputCount())
        ApplyInputChannelBlock(image.Input(channel), block, DeviceByteSource::Host);
    else
        ApplyOutputChannelBlock(image.Output(channel - CAudio_Data::InputCount()), block);
    SettleCrossovers(image.Channel(channel));
}

// The device jumps straight to a received frequency; its images keep no
// octave steps in flight, nor the marks the setters leave.
void CSimDevice::SettleCrossovers(CAudio_Channel& ch) {
    for (CFilter* f : {&ch.Eq().HighPass(), &ch.Eq().LowPass()}) {
        FilterFields fields = f->Fields();
        fields.SentFreq = fields.Freq;
        f->AssignFields(fields);
    }
    for (int k = 0; k < CEQ::FilterCount; ++k)
        ch.Eq().Filter(k).SetDirty(0);
    ch.SetNameDirty(0);
    ch.SetBasicDirty(0);
    ch.SetDynamicsDirty(0);
}

void CSimDevice::Reply(const FrameBytes& reply) {
    FrameBytes bytes;
    if (Noise) {
        const auto& piece = NoisePieces[static_cast<std::size_t>(NoiseCounter++) % NoisePieces.size()];
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    Waiting.push_back({TickCount + DelayTicks, std::move(bytes)});
    Release();
}

void CSimDevice::Release() {
    while (!Waiting.empty() && Waiting.front().DueTick <= TickCount) {
        const FrameBytes& bytes = Waiting.front().Bytes;
        Ready.insert(Ready.end(), bytes.begin(), bytes.end());
        Waiting.pop_front();
    }
}

void CSimDevice::OnTick() {
    ++TickCount;
    Release();
}

std::vector<std::uint8_t> CSimDevice::TakeOutput() {
    std::size_t n = Ready.size();
    if (PieceSize > 0)
        n = std::min(n, static_cast<std::size_t>(PieceSize));
    std::vector<std::uint8_t> out(Ready.begin(), Ready.begin() + static_cast<std::ptrdiff_t>(n));
    Ready.erase(Ready.begin(), Ready.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}
