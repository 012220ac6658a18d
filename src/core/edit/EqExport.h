#pragma once

#include <string>

#include "Audio_Data.h"
#include "CookbookMath.h"

// One channel's EQ as a filter list that measurement programs and
// system-wide equalisers load (the form EqList.h reads):
//
//   Filter Settings file
//   ...
//   Preamp: -4.5 dB                                   (apo only)
//   Filter 1: ON PK Fc 63 Hz Gain -5.0 dB Q 4.0018
//   Filter 2: ON LSC Fc 101.79 Hz Gain 3.0 dB Q 0.8393
//   Filter 3: OFF PK Fc 1000 Hz Gain -3.0 dB Q 1.4142
//   Filter 7: ON HP Fc 80 Hz
//
// Each band is written as the cookbook filter, at the list's sample rate,
// whose curve lies nearest the band's; a shelf as a shelf with its centre and
// Q. Bypassed bands are OFF. The crossovers are HP and LP where they are 12 dB
// Butterworth, a comment line otherwise, and nothing where they are off.
// Read back at the same rate, every band takes the codes it came from: where
// a 48 kHz filter cannot follow a band closely and codes beside it fit the
// line as well, a comment above the line names the band's own codes (see
// EqList.h). Fc never has exactly three decimals: readers take 22.123 Hz for
// 22123 Hz.

enum class EqListFormat {
    Rew, // the filters alone
    Apo, // with a Preamp line for the channel gain
};

struct EqExportOptions {
    EqListFormat Format = EqListFormat::Rew;
    double Rate = DefaultListRate;
};

// The list for channel `wire` of the image, lines ending in "\n".
std::string ExportEqList(const CAudio_Data& image, int wire, const EqExportOptions& options);
