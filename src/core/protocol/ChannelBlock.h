#pragma once

#include <cstdint>
#include <span>

#include "Audio_InData.h"
#include "Audio_OutData.h"
#include "Frame.h"

// The 8-byte parameter blocks and the 80-byte channel block made of them:
// bands 0..5, crossover, dynamics, basic, name. Writing reads a record;
// applying stores received values through the setters, each limited to its
// code's range first, so a receiving image never holds a code out of range.

inline constexpr int BlockSize = 8;
inline constexpr int ChannelBlockSize = 80;
inline constexpr int CrossoverGroup = 6;
inline constexpr int CrossoverBlockOffset = 48;
inline constexpr int DynamicsBlockOffset = 56;
inline constexpr int BasicBlockOffset = 64;
inline constexpr int NameBlockOffset = 72;

using Block = std::span<std::uint8_t, BlockSize>;
using ConstBlock = std::span<const std::uint8_t, BlockSize>;
using ChannelBlock = std::span<std::uint8_t, ChannelBlockSize>;
using ConstChannelBlock = std::span<const std::uint8_t, ChannelBlockSize>;

enum class CrossoverFreq { Sent, Target }; // SentFreq or Freq on the wire

void WriteBandBlock(const CFilter& band, Block out);
void WriteCrossoverBlock(const CEQ& eq, CrossoverFreq which, Block out);
void WriteGateBlock(const CAudio_InData& in, Block out);
void WriteLimiterBlock(const CAudio_OutData& out, Block block);
void WriteInputBasicBlock(const CAudio_InData& in, Block out);
void WriteOutputBasicBlock(const CAudio_OutData& out, Block block);
void WriteNameBlock(const CAudio_Channel& channel, Block out);
void WriteInputChannelBlock(const CAudio_InData& in, CrossoverFreq which, ChannelBlock out);
void WriteOutputChannelBlock(const CAudio_OutData& out, CrossoverFreq which, ChannelBlock block);

// Inputs have peaking bands only: the type byte is ignored.
void ApplyInputBand(CFilter& band, ConstBlock block);
void ApplyOutputBand(CFilter& band, ConstBlock block);
void ApplyCrossover(CEQ& eq, ConstBlock block);
void ApplyGate(CAudio_InData& in, ConstBlock block);
void ApplyLimiter(CAudio_OutData& out, ConstBlock block);
// Byte 7 of an input's basic block is the device's own value in a reply and
// 0 in what the host sends; only a reply stores it.
enum class DeviceByteSource { Reply, Host };
void ApplyInputBasic(CAudio_InData& in, ConstBlock block, DeviceByteSource from);
void ApplyOutputBasic(CAudio_OutData& out, ConstBlock block);
void ApplyName(CAudio_Channel& channel, ConstBlock block);
void ApplyInputChannelBlock(CAudio_InData& in, ConstChannelBlock block, DeviceByteSource from);
void ApplyOutputChannelBlock(CAudio_OutData& out, ConstChannelBlock block);

// One parameter frame's block by its group code (0..5 band, 6 crossover,
// 7 dynamics, 8 basic, 9 name); false for any other group.
bool ApplyInputGroup(CAudio_InData& in, int group, ConstBlock block);
bool ApplyOutputGroup(CAudio_OutData& out, int group, ConstBlock block);
