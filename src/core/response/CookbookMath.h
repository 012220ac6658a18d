#pragma once

#include "FilterMath.h"

// Filters as room-measurement programs and system-wide equalisers write them:
// the plain cookbook peaking and shelving sections, with a Q or a whole
// bandwidth in octaves and fractional frequencies, at the device's sample
// rate and with its constants, so that they compare point for point with the
// device's own bands.

// A peak of `gainDb` at `freqHz`, its width given by Q.
Section CookbookPeakQ(double freqHz, double gainDb, double q);
// A peak whose width is the whole bandwidth in octaves between its band edges.
Section CookbookPeakOctaves(double freqHz, double gainDb, double octaves);
// A shelf with its mid-gain frequency at `freqHz`; Q 1/sqrt(2) is the
// steepest slope without overshoot (12 dB per octave).
Section CookbookShelf(bool low, double freqHz, double gainDb, double q);
