#pragma once

#include <array>

#include "FilterMath.h"

// The biquads of the Audio EQ Cookbook (Robert Bristow-Johnson) exactly as
// measurement programs and system-wide equalisers compute them: full-precision
// 2 pi, at the sample rate the filter list was made for. They model a filter
// list as written; the device's own bands (96 kHz, its decimal constants) are
// FilterMath's.

enum class CookbookShape { Peaking, LowShelf, HighShelf, HighPass, LowPass };

// How a filter's width is given: Q, a peak's bandwidth in octaves between its
// half-gain points, or a shelf's slope S (1 is the steepest without overshoot).
enum class CookbookWidth { Q, Octaves, Slope };

struct CookbookFilter {
    CookbookShape Shape = CookbookShape::Peaking;
    double Freq = 1000; // Hz: the centre of a peak or shelf (its mid-gain point), a pass's corner
    double Gain = 0;    // dB; the passes have none
    CookbookWidth Width = CookbookWidth::Q;
    double WidthValue = 0.70710678118654752;
};

// The rate measurement programs export for unless told otherwise.
inline constexpr double DefaultListRate = 48000;

// The section of one filter at `rate`, normalised by a0. False when the
// formulas give no stable filter (a shelf slope too steep for its gain, a
// frequency at or above half the rate, a width of 0).
bool CookbookSection(const CookbookFilter& f, double rate, Section& out);

// The grid frequencies as angles at one sample rate (w = 2 pi f / rate), with
// what a section's level needs at each, worked out once.
class CookbookGrid {
public:
    explicit CookbookGrid(double rate);
    double Rate() const { return SampleRate; }
    // Level in dB of one section at every grid frequency: |H(e^jw)| of
    // (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
    void Response(const Section& s, ResponseArray& outDb) const;

private:
    double SampleRate;
    std::array<double, GridPoints> Cos1{}, Sin1{}, Cos2{}, Sin2{};
};
