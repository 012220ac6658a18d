#pragma once

#include <array>

#include "DataDefine.h"

// Magnitude response of one EQ band or crossover filter, modelled as digital
// second-order sections at 96 kHz and evaluated at the FreqGrid frequencies.

struct FilterParams {
    int Type = 0; // 0 peaking, 1 low shelf, 2 high shelf, 3 high-pass, 4 low-pass
    int Freq = 20;
    double Gain = 0.0; // dB
    int Bypass = 1;
    double Bandwidth = 0.05; // octaves
    int XoverType = 2;       // 0 Linkwitz-Riley, 1 Bessel, 2 Butterworth
    int Slope = 0;
};

// One biquad, already divided by a0: H(z) = (B0 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2).
struct Section {
    double B0 = 1.0, B1 = 0.0, B2 = 0.0, A1 = 0.0, A2 = 0.0;
};

struct SectionCascade {
    std::array<Section, 4> Sections{};
    int Count = 0;
};

enum class ResponseKind {
    Flat,      // every point 0 dB (bypassed band, crossover switched off, undefined slope/alignment)
    Cascade,   // the sections of the cascade
    Unchanged, // a type outside 0..4: the response is left as it was
};

using ResponseArray = std::array<double, GridPoints>;

// Whether a filter type has a design; any other type (only a damaged file
// brings one) leaves a curve as it was.
inline bool HasDesign(int type) {
    return type >= 0 && type <= 4;
}

// The sections that model the filter, with the device's decimal constants.
ResponseKind DesignFilter(const FilterParams& p, SectionCascade& out);

// The device's peaking and shelving sections at any frequency, a fractional
// one included: a filter as written before its values go to the device's codes.
// `bandwidth` in octaves from the centre to each band edge; `slope` 0 or 1.
Section PeakingSection(double freqHz, double gainDb, double bandwidth);
Section ShelfSection(bool low, double freqHz, double gainDb, int slope);

// A shelf's slope S (0.5 for "6", 1.3 for "12") and the factor its frequency
// is scaled by before the design: the device's shelf has its mid-gain point
// at Freq times this factor. `slope` 0 or 1.
double ShelfS(int slope);
double ShelfAngleFactor(bool low, int slope);

// Level in dB of the cascade at every grid point (the sum of its sections' levels).
void EvaluateCascade(const SectionCascade& c, ResponseArray& outDb);

// Angular frequency at which a grid frequency is evaluated (the device's 2 pi is 6.2831852).
double GridOmega(double freqHz);

// 10 log10(num[i] / den[i]) for i < n; every num and den positive and normal.
// The logarithm of the fast evaluation, vectorised.
void PowerRatioToDb(const double* num, const double* den, double* outDb, int n);

// The plain per-point formula for one section at one frequency, kept as the
// reference the fast evaluation is checked against.
double SectionLevelPlain(const Section& s, double freqHz);

// Dispatch: Flat fills zeros, Cascade evaluates, Unchanged leaves outDb alone.
void ComputeResponse(const FilterParams& p, ResponseArray& outDb);
