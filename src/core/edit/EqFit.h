#pragma once

#include <string>
#include <string_view>

#include "FilterMath.h"

// The device codes of one EQ band whose curve lies nearest a target curve:
// the largest difference over the analysis grid, in dB, is what is
// minimised. The device draws its bands at 96 kHz with its own constants, and
// a list is made at another rate, so the nearest codes are often not the
// ones a plain conversion gives: a broad peak high up, or any shelf, sits
// best a little off. The search starts at the plain conversion and walks
// the codes around it.

// What one band holds: the device's codes.
struct EqBandCodes {
    int Type = 0; // CFilter::Peaking, LowShelf or HighShelf
    int Freq = 20;
    int GainCode = 300;
    int BandwidthCode = 0; // peaks
    int Slope = 0;         // shelves
    friend bool operator==(const EqBandCodes&, const EqBandCodes&) = default;
};

// The band's parameters as the response math takes them (0.0 dB bypasses it).
FilterParams ParamsOf(const EqBandCodes& codes);

// The codes as the editor shows them: "PEQ 63 Hz -5.0 dB bw 0.18",
// "Lo 80 Hz 4.0 dB slope 12"; and back (false for text that is not one, or
// a value outside the band's ranges).
std::string BandCodesText(const EqBandCodes& codes);
bool ParseBandCodesText(std::string_view text, EqBandCodes& codes);

// Largest difference in dB between the band's curve and `target`.
double BandDeviation(const EqBandCodes& codes, const ResponseArray& target);

// Largest difference in dB between two curves over the grid.
double MaxDifference(const ResponseArray& a, const ResponseArray& b);

struct BandFit {
    EqBandCodes Codes;
    double Deviation = 0; // dB, the largest difference from the target
    int Evaluations = 0;  // curves computed on the way
};

// A peaking band: frequency, gain and bandwidth searched together, from the
// codes given.
BandFit FitPeak(const ResponseArray& target, const EqBandCodes& start);

// A shelf: its frequency and slope searched together (the device's shelf has
// its mid-gain point at Freq times 2.0 or 1.27 for a low shelf, 0.45 or 0.77
// for a high one), with its gain, starting from the written centre. Where
// both slopes fit alike, the one nearer `writtenS` wins.
BandFit FitShelf(const ResponseArray& target, bool low, double centreHz, int gainCode, double writtenS);

// The frequency range of a band of this type: shelves keep to their side of
// the shelf split, as the editor keeps them.
int BandFreqLow(int type);
int BandFreqHigh(int type);
