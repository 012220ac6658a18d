#pragma once

#include <span>
#include <string>
#include <string_view>

#include "Audio_Data.h"

// Every parameter of a channel that the user can edit, named once: its word
// in `qb760ctl set`, the channels that have it, its code range, how typed text
// reads, and where its code lives in the device image.

enum class Param : int {
    Name,
    Mute, // the on flag, shown inverted: code 1 = muted
    Polarity,
    Source,
    Gain,
    Delay,
    GateThreshold,
    GateAttack,
    GateRelease,
    LimThreshold,
    LimAttack,
    LimRelease,
    BandType,
    BandFreq,
    BandBandwidth,
    BandGain,
    BandSlope,
    BandBypass,
    XoverFreq,
    XoverAlign,
    XoverSlope,
};

enum class ChannelKinds { Both, Inputs, Outputs };
// Which filter of the channel's set a parameter belongs to.
enum class FilterFamily { None, Band, Crossover };

// One parameter of one channel. Channel is the wire number: 0..1 inputs,
// 2..5 outputs. Filter is 0..5 for bands, 6 high-pass, 7 low-pass.
struct ParamKey {
    int Channel = 0;
    Param Id = Param::Gain;
    int Filter = 0;
    friend bool operator==(const ParamKey&, const ParamKey&) = default;
};

// How typed text becomes a code: one of the entry boxes' display modes, or a
// choice among words.
enum class TextKind { Choice, Linear, Delay, Attack, Bandwidth, Freq, NameText };

struct ParamInfo {
    std::string_view SetName; // after "eqK-", "hp-" or "lp-" for filter parameters
    Param Id;
    ChannelKinds Kinds;
    FilterFamily Family;
    int Min;
    int Max;
    TextKind Text;
    int Mode = 0;                         // display mode for the typed kinds
    const LinearScale* Scale = nullptr;   // Linear
    std::span<const char* const> Words{}; // Choice, by code
};

namespace ChannelNames {
inline constexpr int Count = CAudio_Data::ChannelCount;
// "CHA", "CHB", "Out1" .. "Out4" by wire number.
const char* Of(int wire);
// Wire number of a channel name (any case), or -1.
int Find(std::string_view name);
inline constexpr bool IsInput(int wire) {
    return wire < CAudio_Data::InputCount();
}
inline constexpr int Wire(bool isInput, int index) {
    return isInput ? index : CAudio_Data::InputCount() + index;
}
inline constexpr int Index(int wire) {
    return IsInput(wire) ? wire : wire - CAudio_Data::InputCount();
}
} // namespace ChannelNames

// The whole table; each row names one parameter (the delay three times: in
// ms, cm and ft).
std::span<const ParamInfo> ParamTable();
// The row of a parameter (for the delay, its ms row).
const ParamInfo& InfoOf(Param id);
// A `qb760ctl set` word: "gain", "eq3-freq", "hp-align" ... (any case).
// Fills the key's parameter and filter; null if there is none.
const ParamInfo* FindSetParam(std::string_view word, ParamKey& key);
// Whether the channel has this parameter.
bool Applies(const ParamInfo& info, int wire);
// The words of a choice joined with "|".
std::string ChoiceList(const ParamInfo& info);
// Index of a word among a choice's words (any case), or -1.
int ChoiceOf(const ParamInfo& info, std::string_view word);

// The code a parameter has in the image (0 for the name).
int GetCode(const CAudio_Data& image, const ParamKey& key);
// Stores a code through the record's setter, which marks it for sending.
void SetCode(CAudio_Data& image, const ParamKey& key, int code);
// The lowest frequency a band of this type takes when typed: a high shelf
// starts at the shelf split.
int BandFreqMin(int type);
// The range a band's frequency spin steps in for its type.
int BandFreqStepMax(int type);

// Reads text typed for a parameter as its entry box reads it (not for choices
// and names). minFreq is the lower end of a frequency's range.
ParseResult ParseTyped(const ParamInfo& info, std::string_view text, int oldCode, int minFreq);

// The `qb760ctl set` word of a parameter: "gain", "eq3-freq", "hp-align" ...
// (the delay's in ms).
std::string SetWord(const ParamKey& key);
// A code as its entry box shows it, in the form `set` reads back to the same
// code: the word of a choice, the number of a typed value (the delay in ms).
// Not for names.
std::string CodeText(Param id, int code);
// A parameter's value in the image the same way; a name as it stands.
std::string ParamText(const CAudio_Data& image, const ParamKey& key);

// The unit its entry box shows beside a parameter's value ("dB", "ms", "Hz",
// "oct"), or an empty text for the choices that are words of their own.
std::string_view UnitOf(Param id);
// A code as its entry box shows it, for reading rather than typing back:
// CodeText with the unit, and a plus on the levels that can be negative
// ("+6.0 dB", "0.00 ms", "1000 Hz", "on"). Not for names.
std::string ShownText(Param id, int code);
