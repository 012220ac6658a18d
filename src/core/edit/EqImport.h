#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Audio_Channel.h"
#include "ChannelEdit.h"

// Importing the filter list that a room-measurement program exports (and a
// system-wide equaliser reads) into one channel's six EQ bands:
//
//   Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 2.00
//   Filter: ON PK Fc 100 Gain -3 BW Oct 0.33
//   Filter 3: ON LS Fc 80 Hz Gain 4.0 dB          (LS, LSC, HS, HSC; Q optional)
//   Preamp: -4.5 dB
//
// Only filter lines ("Filter", an optional number, a colon) and one "Preamp:"
// line are read; every other line is passed over. OFF and None filters are
// skipped. The whole list is checked before anything changes, so an import
// either applies entirely or not at all.

enum class EqWrittenKind { Peak, LowShelf, HighShelf };

// One filter as the list gives it, unrounded.
struct EqWrittenFilter {
    int Line = 0;      // 1-based
    std::string Asked; // the filter as written, tidied: "PK Fc 100 Gain -3.0 Q 2.00"
    EqWrittenKind Kind = EqWrittenKind::Peak;
    double Freq = 0;    // Hz
    double Gain = 0;    // dB
    double Q = 0;       // 0: not given
    double Octaves = 0; // whole bandwidth (BW Oct); 0: not given
};

struct EqWrittenList {
    std::vector<EqWrittenFilter> Filters; // in the order of the list
    bool HasPreamp = false;
    double Preamp = 0;      // dB
    std::string PreampText; // as written, with its unit: "-4.5 dB"
    int PreampLine = 0;
};

// What one band will hold: the device's codes.
struct EqBandCodes {
    bool Named = false; // false: set flat and bypassed, the rest left as it was
    int Type = 0;       // CFilter::Peaking, LowShelf or HighShelf
    int Freq = 0;
    int GainCode = 0;
    int BandwidthCode = 0; // peaks
    int Slope = 0;         // shelves
};

struct EqImport {
    EqWrittenList Written;
    std::array<EqBandCodes, CEQ::BandCount> Bands{}; // band k holds the k-th filter of the list
    bool SetsGain = false;
    int GainCode = 0; // the channel gain, from Preamp
};

// Reads the list; false with `error` naming the line ("line 7: ...: <line>")
// for a line it cannot read or an unknown filter type.
bool ParseEqList(std::string_view text, EqWrittenList& out, std::string& error);

// Turns a read list into the device's codes for an input or an output
// channel: each value to its nearest code (whole hertz, 0.1 dB, 0.01 octave,
// a shelf's frequency into its half of the range). false with `error` naming
// the line for more than six filters, a shelf on an input, or a value the
// device cannot hold.
bool PlanEqImport(const EqWrittenList& list, bool input, EqImport& out, std::string& error);

// Both steps at once.
bool ReadEqImport(std::string_view text, bool input, EqImport& out, std::string& error);

// The edits that set the six bands of channel `wire` (and its gain, when the
// list has a Preamp), in the order they must go: a band's type before its
// frequency.
struct EqImportEdit {
    ParamKey Key;
    int Code = 0;
};
std::vector<EqImportEdit> EqImportEdits(int wire, const EqImport& import);

// Sets the six bands of channel `wire` (and its gain, when the list has a
// Preamp) through the edit layer, as the EQ page would: the marks make the
// session send what changed, a linked partner follows. Returns everything it
// changed as one step, so that the whole import is undone at once.
EditStep ApplyEqImport(CAudio_Data& image, const AppState& links, int wire, const EqImport& import);

// The bandwidth in octaves of a peak written with a Q, 2 asinh(1/(2Q)) / ln 2;
// a band stores it (to 0.01 octave) as it stores a written BW Oct.
double BandwidthFromQ(double q);

// Largest difference in dB over the analysis grid between the filters as
// written (unrounded, with the Preamp) and the channel's six bands as stored
// (with its gain, when the list sets it), both by the device's band math: a
// written peak at its own frequency, gain and bandwidth, a written shelf at
// its own frequency and gain with the slope its band took.
double EqImportDeviation(const EqImport& import, const CAudio_Channel& channel);

// One line per band (what was asked, what the band holds), the gain line when
// the list sets it, then "max deviation X dB".
std::vector<std::string> EqImportReport(const EqImport& import, const CAudio_Channel& channel);
