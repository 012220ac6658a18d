#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Audio_Data.h"
#include "ChannelParams.h"
#include "Frame.h"

// Two programs compared as a device holds them: every parameter of the
// parameter table and the names, in the words of the entry boxes. What a
// store never sets (padding, reserved fields, an input's device byte, the
// state of a crossover on its way to a new frequency) is no part of it.
// A band is compared as a store sends it: a bypassed band, or one at
// 0.0 dB, is a bypassed band at 0.0 dB whatever gain it keeps for later.

struct ProgramDifference {
    std::string Channel; // "CHA" .. "Out4", or "program" for the program name
    std::string Param;   // the `set` word: "gain", "eq3-gain", "name"
    // Each side as `set` takes it back: a word, a number, a name's bytes.
    std::string A;
    std::string B;
    // Each side as the entry box shows it, with its unit; names quoted.
    std::string ShownA;
    std::string ShownB;
};

// Every difference, grouped by channel: the program name first (when asked
// for), then CHA .. Out4, each with its name first and then its parameters
// in the order of the parameter table.
std::vector<ProgramDifference> ComparePrograms(const CAudio_Data& a, const CAudio_Data& b,
                                               bool programName = true);
// Whether the channels are the same as ComparePrograms sees them (the
// program name left out); stops at the first difference.
bool SameChannels(const CAudio_Data& a, const CAudio_Data& b);

// "Out1 delay: 0.00 ms -> 1.02 ms", "program name: \"Music\" -> \"Talk\"".
std::string DifferenceText(const ProgramDifference& d);

// A name as a device gives it back after a store: its first 8 bytes, bytes
// below the space as spaces, the padding cut.
std::string NameAsStored(std::string_view name);
// The name a device holds, from the bytes of its reply. The reply decoder
// shows bytes outside printable ASCII as spaces; this keeps the bytes above
// it. `shown` is the name as the program holds it now: a name that no longer
// reads as the reply's (changed since) is kept as it is.
std::string HeldName(std::span<const std::uint8_t, NameTextLength> received, const std::string& shown);
