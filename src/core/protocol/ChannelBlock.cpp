#include "ChannelBlock.h"

#include <algorithm>

#include "DataDefine.h"

namespace {
constexpr int BypassGainCode = 300; // 0 dB
constexpr int MaxSource = 2;
constexpr int MaxBandType = 2;
constexpr int MaxShelfSlope = 1;
constexpr int MaxXoverType = 2;
constexpr int MaxXoverSlope = 3;

void Put16(std::uint8_t* p, int value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

int Get16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

int Flag(std::uint8_t byte) {
    return byte != 0 ? 1 : 0;
}

int LimitFreq(int hz) {
    return std::clamp(hz, MinFreqHz, MaxFreqHz);
}

Block BlockAt(ChannelBlock block, int offset) {
    return block.subspan(static_cast<std::size_t>(offset)).first<BlockSize>();
}

ConstBlock BlockAt(ConstChannelBlock block, int offset) {
    return block.subspan(static_cast<std::size_t>(offset)).first<BlockSize>();
}

void ApplyBand(CFilter& band, ConstBlock block, int type) {
    band.SetBand(LimitFreq(Get16(&block[0])), std::min(Get16(&block[2]), EqGainMaxCode),
                 std::min(Get16(&block[4]), BandwidthMaxCode), std::min<int>(block[6], MaxShelfSlope), type);
}

void ApplyXoverFilter(CFilter& filter, const std::uint8_t* p) {
    filter.SetFreq(LimitFreq(Get16(p)));
    filter.SetXoverType(std::min<int>(p[2], MaxXoverType));
    filter.SetSlope(std::min<int>(p[3], MaxXoverSlope));
}

void WriteBasicCommon(const CAudio_Channel& ch, Block out) {
    out[0] = static_cast<std::uint8_t>(ch.On());
    out[1] = static_cast<std::uint8_t>(ch.Polarity());
    Put16(&out[2], ch.Delay());
    Put16(&out[4], ch.Gain());
}

void ApplyBasicCommon(CAudio_Channel& ch, ConstBlock block) {
    ch.SetOn(Flag(block[0]));
    ch.SetPolarity(Flag(block[1]));
    ch.SetDelay(std::min(Get16(&block[2]), DelayMaxCode));
    ch.SetGain(std::min(Get16(&block[4]), GainScale.Max));
}

} // namespace

static void WriteBands(const CAudio_Channel& rec, ChannelBlock out) {
    for (int k = 0; k < CEQ::BandCount; ++k)
        WriteBandBlock(rec.Eq().Filter(k), BlockAt(out, k * BlockSize));
}

void WriteBandBlock(const CFilter& band, Block out) {
    Put16(&out[0], band.Freq());
    Put16(&out[2], band.Bypass() ? BypassGainCode : band.GainCode());
    Put16(&out[4], band.BandwidthCode());
    out[6] = static_cast<std::uint8_t>(band.Slope());
    out[7] = static_cast<std::uint8_t>(band.Type());
}

void WriteCrossoverBlock(const CEQ& eq, CrossoverFreq which, Block out) {
    const CFilter& hp = eq.HighPass();
    const CFilter& lp = eq.LowPass();
    const bool sent = which == CrossoverFreq::Sent;
    Put16(&out[0], sent ? hp.SentFreq() : hp.Freq());
    out[2] = static_cast<std::uint8_t>(hp.XoverType());
    out[3] = static_cast<std::uint8_t>(hp.Slope());
    Put16(&out[4], sent ? lp.SentFreq() : lp.Freq());
    out[6] = static_cast<std::uint8_t>(lp.XoverType());
    out[7] = static_cast<std::uint8_t>(lp.Slope());
}

void WriteGateBlock(const CAudio_InData& in, Block out) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    out[0] = static_cast<std::uint8_t>(in.GateThreshold());
    out[1] = static_cast<std::uint8_t>(in.GateAttack());
    out[2] = static_cast<std::uint8_t>(in.GateRelease());
}

void WriteLimiterBlock(const CAudio_OutData& out, Block block) {
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    Put16(&block[0], out.LimThreshold());
    block[2] = static_cast<std::uint8_t>(out.LimAttack());
    block[3] = static_cast<std::uint8_t>(out.LimRelease());
}

void WriteInputBasicBlock(const CAudio_InData& in, Block out) {
    WriteBasicCommon(in, out);
    out[6] = static_cast<std::uint8_t>(in.DeviceFlag());
    out[7] = 0; // the device byte is the device's to report, never sent
}

void WriteOutputBasicBlock(const CAudio_OutData& out, Block block) {
    WriteBasicCommon(out, block);
    block[6] = static_cast<std::uint8_t>(out.Source());
    block[7] = 0;
}

void WriteNameBlock(const CAudio_Channel& channel, Block out) {
    WriteName(channel.Name(), out);
}

void WriteInputChannelBlock(const CAudio_InData& in, CrossoverFreq which, ChannelBlock out) {
    WriteBands(in, out);
    WriteCrossoverBlock(in.Eq(), which, BlockAt(out, CrossoverBlockOffset));
    WriteGateBlock(in, BlockAt(out, DynamicsBlockOffset));
    WriteInputBasicBlock(in, BlockAt(out, BasicBlockOffset));
    WriteNameBlock(in, BlockAt(out, NameBlockOffset));
}

void WriteOutputChannelBlock(const CAudio_OutData& out, CrossoverFreq which, ChannelBlock block) {
    WriteBands(out, block);
    WriteCrossoverBlock(out.Eq(), which, BlockAt(block, CrossoverBlockOffset));
    WriteLimiterBlock(out, BlockAt(block, DynamicsBlockOffset));
    WriteOutputBasicBlock(out, BlockAt(block, BasicBlockOffset));
    WriteNameBlock(out, BlockAt(block, NameBlockOffset));
}

void ApplyInputBand(CFilter& band, ConstBlock block) {
    ApplyBand(band, block, CFilter::Peaking);
}

void ApplyOutputBand(CFilter& band, ConstBlock block) {
    ApplyBand(band, block, std::min<int>(block[7], MaxBandType));
}

void ApplyCrossover(CEQ& eq, ConstBlock block) {
    ApplyXoverFilter(eq.HighPass(), &block[0]);
    ApplyXoverFilter(eq.LowPass(), &block[4]);
}

void ApplyGate(CAudio_InData& in, ConstBlock block) {
    // The gate codes are limited like the limiter's, so no image ever holds a
    // code its editor pages or files could not show.
    in.SetGateThreshold(std::min<int>(block[0], GateThresholdScale.Max));
    in.SetGateAttack(std::min<int>(block[1], AttackMaxCode));
    in.SetGateRelease(std::min<int>(block[2], ReleaseMaxCode));
}

void ApplyLimiter(CAudio_OutData& out, ConstBlock block) {
    out.SetLimThreshold(std::min(Get16(&block[0]), LimThresholdScale.Max));
    out.SetLimAttack(std::min<int>(block[2], AttackMaxCode));
    out.SetLimRelease(std::min<int>(block[3], ReleaseMaxCode));
}

void ApplyInputBasic(CAudio_InData& in, ConstBlock block, DeviceByteSource from) {
    ApplyBasicCommon(in, block);
    in.SetDeviceFlag(Flag(block[6]));
    if (from == DeviceByteSource::Reply)
        in.SetDeviceByte(block[7]);
}

void ApplyOutputBasic(CAudio_OutData& out, ConstBlock block) {
    ApplyBasicCommon(out, block);
    out.SetSource(std::min<int>(block[6], MaxSource));
}

void ApplyName(CAudio_Channel& channel, ConstBlock block) {
    channel.SetName(ReadName(block));
}

void ApplyInputChannelBlock(CAudio_InData& in, ConstChannelBlock block, DeviceByteSource from) {
    for (int k = 0; k < CEQ::BandCount; ++k)
        ApplyInputBand(in.Eq().Filter(k), BlockAt(block, k * BlockSize));
    ApplyCrossover(in.Eq(), BlockAt(block, CrossoverBlockOffset));
    ApplyGate(in, BlockAt(block, DynamicsBlockOffset));
    ApplyInputBasic(in, BlockAt(block, BasicBlockOffset), from);
    ApplyName(in, BlockAt(block, NameBlockOffset));
}

void ApplyOutputChannelBlock(CAudio_OutData& out, ConstChannelBlock block) {
    for (int k = 0; k < CEQ::BandCount; ++k)
        ApplyOutputBand(out.Eq().Filter(k), BlockAt(block, k * BlockSize));
    ApplyCrossover(out.Eq(), BlockAt(block, CrossoverBlockOffset));
    ApplyLimiter(out, BlockAt(block, DynamicsBlockOffset));
    ApplyOutputBasic(out, BlockAt(block, BasicBlockOffset));
    ApplyName(out, BlockAt(block, NameBlockOffset));
}

bool ApplyInputGroup(CAudio_InData& in, int group, ConstBlock block) {
    if (group >= 0 && group < CEQ::BandCount)
        ApplyInputBand(in.Eq().Filter(group), block);
    else if (group == CrossoverGroup)
        ApplyCrossover(in.Eq(), block);
    else if (group == in.DynamicsGroup())
        ApplyGate(in, block);
    else if (group == in.BasicGroup())
        ApplyInputBasic(in, block, DeviceByteSource::Host);
    else if (group == in.NameGroup())
        ApplyName(in, block);
    else
        return false;
    return true;
}

bool ApplyOutputGroup(CAudio_OutData& out, int group, ConstBlock block) {
    if (group >= 0 && group < CEQ::BandCount)
        ApplyOutputBand(out.Eq().Filter(group), block);
    else if (group == CrossoverGroup)
        ApplyCrossover(out.Eq(), block);
    else if (group == out.DynamicsGroup())
        ApplyLimiter(out, block);
    else if (group == out.BasicGroup())
        ApplyOutputBasic(out, block);
    else if (group == out.NameGroup())
        ApplyName(out, block);
    else
        return false;
    return true;
}
