#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Audio_Data.h"
#include "ChannelBlock.h"
#include "ReplyDecoder.h"

// Checking a stored program against what the device gives back: the bytes
// that the store frames carried, field by field against the replies of a
// read of the same program.

// What a store of `image` as device program `program` sends: the program
// name and each channel's block, by channel number.
struct StoredProgramBytes {
    int Program = 0;
    std::array<std::uint8_t, NameTextLength> Name{};
    std::array<std::array<std::uint8_t, ChannelBlockSize>, CAudio_Data::ChannelCount> Channels{};
};
StoredProgramBytes StoreBytes(const CAudio_Data& image, int program);

// One field that the device does not hold as it was sent. Channel is a
// channel name (CHA .. Out4) or "program" for the program name; values are
// codes, names are quoted with their padding.
struct StoreDifference {
    std::string Channel;
    std::string Field;
    std::string Sent;
    std::string Read;
};

// Every field a device holds (codes and names; not the padding, nor the
// input's device byte, which a store does not set), compared with the
// decoder's replies to ReadProgram. A channel without an upload reply of
// that program is one difference.
std::vector<StoreDifference> CompareStoredProgram(const StoredProgramBytes& sent,
                                                  const CReplyDecoder& decoder);

// One difference as a line: "Out1 gain: sent 385, read 384".
std::string DifferenceLine(const StoreDifference& d);

// A name in double quotes as the lines above show it: bytes outside printable
// ASCII, the quote and the backslash as \xHH.
std::string QuotedName(std::string_view bytes);
