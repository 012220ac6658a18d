#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Audio_Data.h"
#include "ChannelEdit.h"
#include "EqFit.h"
#include "EqList.h"

// Importing a filter list (EqList.h) into one channel: its peaks and shelves
// into the six EQ bands, its HP and LP into the high-pass and low-pass, its
// Preamp into the channel gain. The list's filters are the cookbook biquads
// at the rate the list was made for; each band takes the codes whose curve
// lies nearest its filter's (EqFit.h), and the import says how far the sum
// of what the channel will hold lies from the sum of the list. The whole list
// is checked before anything changes, so an import applies entirely or not
// at all.
//
// A crossover the list does not name stays as it is: it protects the
// speakers, and a measurement made through the device already has it.

// A peak's half-width in octaves (from its centre to each band edge, the
// device's Bandwidth) for a Q, and back: B = asinh(1 / (2 Q)) / ln 2.
double BandwidthFromQ(double q);
double QFromBandwidth(double octaves);

struct EqPlannedBand {
    bool Named = false; // false: set flat and bypassed, the rest left as it was
    int Source = -1;    // the filter of the list it holds
    EqBandCodes Codes;
    bool Off = false;     // an OFF filter: its codes, bypassed
    double Deviation = 0; // dB, the band's own distance from its filter
};

// A high-pass or low-pass from the list: Butterworth, 12 dB, at Freq.
struct EqPlannedPass {
    bool Named = false;
    int Source = -1;
    int Freq = 0;
    double Deviation = 0;
};

struct EqImport {
    EqWrittenList Written;
    double Rate = DefaultListRate;
    std::array<EqPlannedBand, CEQ::BandCount> Bands{}; // in the order of the list
    EqPlannedPass HighPass, LowPass;
    bool SetsGain = false;
    int GainCode = 0;         // the channel gain, from Preamp
    std::vector<int> LeftOut; // OFF filters that found no band free
    // The list's filters that are on, with its Preamp, at Rate; and what the
    // channel will hold of them (the six bands, the passes the list names,
    // the gain when it has a Preamp), by the device's response math.
    ResponseArray Exported{};
    ResponseArray Held{};
    double Deviation = 0; // dB, the largest difference of the two over the grid
};

// Turns a read list into the channel's codes for an input or an output
// channel, at the list's sample rate. False with `error` naming the line for
// a list with no filter on, more than six peaks and shelves, a shelf on an
// input, a filter the channel cannot take (a pass that is not a 12 dB
// Butterworth) or a value outside the device's ranges.
bool PlanEqImport(const EqWrittenList& list, bool input, double rate, EqImport& out, std::string& error);

// Both steps at once, from the bytes of a list file.
bool ReadEqImport(std::string_view bytes, bool input, EqImport& out, std::string& error,
                  double rate = DefaultListRate);

// Whether the channel as it stands can take the import: a high-pass may not
// lie above the channel's low-pass, nor a low-pass below its high-pass.
bool CheckEqImport(const CAudio_Data& image, int wire, const EqImport& import, std::string& error);

// The edits that set the channel, in the order they must go: a band's type
// before its frequency, the passes so that neither ever crosses the other.
struct EqImportEdit {
    ParamKey Key;
    int Code = 0;
};
std::vector<EqImportEdit> EqImportEdits(const CAudio_Data& image, int wire, const EqImport& import);

// Sets channel `wire` through the edit layer, as the pages would: the marks
// make the session send what changed, a linked partner follows. Returns
// everything it changed as one step, so that the whole import is undone at
// once. Check first with CheckEqImport.
EditStep ApplyEqImport(CAudio_Data& image, const AppState& links, int wire, const EqImport& import);

// One line per band (what was asked, what the band holds), the passes, the
// OFF filters left out, the gain line when the list sets it, then
// "max deviation X dB".
std::vector<std::string> EqImportReport(const EqImport& import);

// A deviation as the report writes it: "0.03".
std::string DeviationText(double db, int decimals = 2);
