#include "FrameBuilders.h"

#include <array>

#include "ChannelBlock.h"

namespace {
using BlockBytes = std::array<std::uint8_t, BlockSize>;

std::uint8_t Byte(int v) {
    return static_cast<std::uint8_t>(v);
}

FrameBytes ParameterFrame(const CAudio_Channel& ch, int group, const BlockBytes& block) {
    return MakeFrame(TypeParameter, Byte(ch.ChannelNumber()), Byte(group), block, ShortFrameLength);
}

FrameBytes ShortRequest(std::uint8_t type, int a, int b) {
    return MakeFrame(type, Byte(a), Byte(b), {}, ShortFrameLength);
}
} // namespace

FrameBytes BuildInputNameFrame(const CAudio_Data& image, int input) {
    const CAudio_InData& in = image.Input(input);
    BlockBytes block{};
    WriteNameBlock(in, block);
    return ParameterFrame(in, in.NameGroup(), block);
}

FrameBytes BuildInputBasicFrame(const CAudio_Data& image, int input) {
    const CAudio_InData& in = image.Input(input);
    BlockBytes block{};
    WriteInputBasicBlock(in, block);
    return ParameterFrame(in, in.BasicGroup(), block);
}

FrameBytes BuildInputBandFrame(const CAudio_Data& image, int input, int band) {
    const CAudio_InData& in = image.Input(input);
    const CFilter& f = in.Eq().Filter(band);
    BlockBytes block{};
    WriteBandBlock(f, block);
    return ParameterFrame(in, f.BandIndex(), block);
}

FrameBytes BuildInputCrossoverFrame(const CAudio_Data& image, int input) {
    const CAudio_InData& in = image.Input(input);
    BlockBytes block{};
    WriteCrossoverBlock(in.Eq(), CrossoverFreq::Sent, block);
    return ParameterFrame(in, in.Eq().HighPass().BandIndex(), block);
}

FrameBytes BuildInputGateFrame(const CAudio_Data& image, int input) {
    const CAudio_InData& in = image.Input(input);
    BlockBytes block{};
    WriteGateBlock(in, block);
    return ParameterFrame(in, in.DynamicsGroup(), block);
}

FrameBytes BuildOutputNameFrame(const CAudio_Data& image, int output) {
    const CAudio_OutData& out = image.Output(output);
    BlockBytes block{};
    WriteNameBlock(out, block);
    return ParameterFrame(out, out.NameGroup(), block);
}

FrameBytes BuildOutputBasicFrame(const CAudio_Data& image, int output) {
    const CAudio_OutData& out = image.Output(output);
    BlockBytes block{};
    WriteOutputBasicBlock(out, block);
    return ParameterFrame(out, out.BasicGroup(), block);
}

FrameBytes BuildOutputBandFrame(const CAudio_Data& image, int output, int band) {
    const CAudio_OutData& out = image.Output(output);
    const CFilter& f = out.Eq().Filter(band);
    BlockBytes block{};
    WriteBandBlock(f, block);
    return ParameterFrame(out, f.BandIndex(), block);
}

FrameBytes BuildOutputCrossoverFrame(const CAudio_Data& image, int output) {
    const CAudio_OutData& out = image.Output(output);
    BlockBytes block{};
    WriteCrossoverBlock(out.Eq(), CrossoverFreq::Sent, block);
    return ParameterFrame(out, out.Eq().HighPass().BandIndex(), block);
}

FrameBytes BuildOutputLimiterFrame(const CAudio_Data& image, int output) {
    const CAudio_OutData& out = image.Output(output);
    BlockBytes block{};
    WriteLimiterBlock(out, block);
    return ParameterFrame(out, out.DynamicsGroup(), block);
}

FrameBytes BuildInputStoreFrame(const CAudio_Data& image, int program, int input) {
    const CAudio_InData& in = image.Input(input);
    std::array<std::uint8_t, ChannelBlockSize> block{};
    WriteInputChannelBlock(in, CrossoverFreq::Sent, block);
    return MakeFrame(TypeStore, Byte(in.ChannelNumber()), Byte(program), block, LongFrameLength);
}

FrameBytes BuildOutputStoreFrame(const CAudio_Data& image, int program, int output) {
    const CAudio_OutData& out = image.Output(output);
    std::array<std::uint8_t, ChannelBlockSize> block{};
    WriteOutputChannelBlock(out, CrossoverFreq::Target, block);
    return MakeFrame(TypeStore, Byte(out.ChannelNumber()), Byte(program), block, LongFrameLength);
}

FrameBytes BuildProgramNameFrame(const CAudio_Data& image, int program) {
    BlockBytes block{};
    WriteName(image.ProgramName(), block);
    return MakeFrame(TypeName, 0, Byte(program), block, ShortFrameLength);
}

FrameBytes BuildDeviceNameFrame(std::string_view name) {
    BlockBytes block{};
    WriteName(name, block);
    return MakeFrame(TypeName, 0, DeviceNameIndex, block, ShortFrameLength);
}

FrameBytes BuildNameRequest(int index) {
    return ShortRequest(TypeNameRequest, 0, index);
}

FrameBytes BuildChannelRequest(int program, int channel, int type) {
    return ShortRequest(Byte(type), channel, program);
}

FrameBytes BuildStatusPoll() {
    return ShortRequest(TypeStatus, 0, 0);
}
