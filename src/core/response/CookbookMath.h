#pragma once

#include "FilterMath.h"

// A shelf as room-measurement programs draw it: the plain cookbook shelving
// section with a Q and a fractional frequency, at the device's sample rate,
// so that its steepness compares point for point with the device's two
// shelf slopes.

// A shelf with its mid-gain frequency at `freqHz`; Q 1/sqrt(2) is the
// steepest slope without overshoot (12 dB per octave).
Section CookbookShelf(bool low, double freqHz, double gainDb, double q);
