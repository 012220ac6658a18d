#include "FilterMath.h"

#include <cmath>

// Coefficient design. The device's decimal constants are used exactly as the
// hardware uses them (they are deliberately not full-precision values), and
// the exact zero tests below matter: keep this file out of fast-math builds.

namespace {

constexpr double DesignAngle = 6.544985e-05; // radians per Hz at 96 kHz, as the device has it
constexpr double Ln2 = 0.69314718;

// One row of the crossover prototype tables: up to four slot parameters
// (0 = empty slot) and the design-frequency divisor (1 where none applies).
struct Prototype {
    std::array<double, 4> D;
    double Divisor;
};

// [Slope][XoverType]; XoverType 0 Linkwitz-Riley, 1 Bessel, 2 Butterworth.
// The high-pass and low-pass Butterworth 48 dB rows differ in their first
// entry (0.98039126 / 0.98039216) on purpose: the device has them that way.
constexpr Prototype HighPassTable[4][3] = {
    {{{1.0, 0, 0, 0}, 1.0}, {{0.70422535, 0, 0, 0}, 1.2683112435}, {{0.70422535, 0, 0, 0}, 1.0}},
    {{{1.0, 0.70422535211, 0, 0}, 1.0}, {{0.756, 0.72463768, 0, 0}, 1.2854981442}, {{1.0, 0.5, 0, 0}, 1.0}},
    {{{0.70422535211, 0.70422535211, 0, 0}, 1.0},
     {{0.96153846, 0.61728395, 0, 0}, 1.5006420029},
     {{0.92592593, 0.38167939, 0, 0}, 1.0}},
    {{{0.92592592593, 0.373134315, 0.92592592593, 0.373134315}, 1.0},
     {{0.98039216, 0.89285714, 0.70422535, 0.40650406}, 1.679120141},
     {{0.98039126, 0.83333333, 0.55555556, 0.1953125}, 1.0}},
};

// Low-pass Linkwitz-Riley [Slope][0] and Butterworth [Slope][1].
constexpr std::array<double, 4> LowPassTable[4][2] = {
    {{1.0, 0, 0, 0}, {0.70422535, 0, 0, 0}},
    {{1.0, 0.70422535211, 0, 0}, {1.0, 0.5, 0, 0}},
    {{0.70422535211, 0.70422535211, 0, 0}, {0.92592593, 0.38167939, 0, 0}},
    {{0.92592592593, 0.373134315, 0.92592592593, 0.373134315},
     {0.98039216, 0.83333333, 0.55555556, 0.1953125}},
};

// Low-pass Bessel: analogue sections 1 / (E s^2 + B s + 1); B = 0 is an empty slot.
struct BesselSlot {
    double B, E;
};
struct BesselRow {
    double Divisor;
    std::array<BesselSlot, 4> Slots;
};
constexpr BesselRow LowPassBessel[4] = {
    {1.3616541287, {{{1.0, 0.3333333333}, {0, 0}, {0, 0}, {0, 0}}}},
    {1.75567236868, {{{0.5693712514, 0.154812441}, {0.430628846, 0}, {0, 0}, {0, 0}}}},
    {2.1139176749, {{{0.369, 0.087858766}, {0.6278294896, 0.109408}, {0, 0}, {0, 0}}}},
    {3.17961723751,
     {{{0.117235677, 0.02064747},
       {0.226516664, 0.0259273886},
       {0.3067559, 0.0294683265},
       {0.3494916166, 0.031272257}}}},
};

constexpr int XoverLinkwitzRiley = 0;
constexpr int XoverBessel = 1;

Section Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace

Section PeakingSection(double freqHz, double gainDb, double bandwidth) {
    const double w0 = freqHz * DesignAngle;
    const double c0 = std::cos(w0);
    const double s0 = std::sin(w0);
    const double a = std::pow(10.0, gainDb / 40.0);
    // ln 2 rather than ln 2 / 2: Bandwidth is the distance from the centre to
    // each band edge, where the graph puts the bandwidth handles.
    const double alpha = s0 * std::sinh(Ln2 * bandwidth * w0 / s0);
    const double a0 = 1 + alpha / a;
    return {(1 + alpha * a) / a0, -2 * c0 / a0, (1 - alpha * a) / a0, -2 * c0 / a0, (1 - alpha / a) / a0};
}

double ShelfS(int slope) {
    return slope == 0 ? 0.5 : 1.3;
}

double ShelfAngleFactor(bool low, int slope) {
    if (low) {
        return slope == 0 ? 2.0 : 1.2727272727;
    }
    return slope == 0 ? 0.4545454546 : 0.76923076923;
}

Section ShelfSection(bool low, double freqHz, double gainDb, int slope) {
    if (gainDb == 0.0) {
        return {};
    }
    const double s = ShelfS(slope);
    const double w0 = freqHz * DesignAngle * ShelfAngleFactor(low, slope);
    const double cw = std::cos(w0);
    const double sw = std::sin(w0);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = (sw / 2) * std::sqrt((a + 1 / a) * (1 / s - 1) + 2);
    const double k = 2 * std::sqrt(a) * alpha;
    if (low) {
        const double a0 = (a + 1) + (a - 1) * cw + k;
        return {a * ((a + 1) - (a - 1) * cw + k) / a0, 2 * a * ((a - 1) - (a + 1) * cw) / a0,
                a * ((a + 1) - (a - 1) * cw - k) / a0, -2 * ((a - 1) + (a + 1) * cw) / a0,
                ((a + 1) + (a - 1) * cw - k) / a0};
    }
    const double a0 = (a + 1) - (a - 1) * cw + k;
    return {a * ((a + 1) + (a - 1) * cw + k) / a0, -2 * a * ((a - 1) + (a + 1) * cw) / a0,
            a * ((a + 1) + (a - 1) * cw - k) / a0, 2 * ((a - 1) - (a + 1) * cw) / a0,
            ((a + 1) - (a - 1) * cw - k) / a0};
}

namespace {

double GuardedA0(double a0) {
    return a0 == 0.0 ? 1e-10 : a0;
}

void Crossover(const FilterParams& p, SectionCascade& out) {
    const bool highPass = p.Type == 3;
    const double f0base = static_cast<double>(p.Freq);

    if (!highPass && p.XoverType == XoverBessel) {
        const BesselRow& row = LowPassBessel[p.Slope];
        const double w0 = f0base / row.Divisor * DesignAngle;
        const double t = std::tan(w0 / 2);
        const double t2 = t * t;
        for (const BesselSlot& slot : row.Slots) {
            if (slot.B == 0) {
                continue;
            }
            // Bilinear transform prewarped to w0; E = 0 makes it first order.
            out.Sections[out.Count++] = Normalised(t2, 2 * t2, t2, slot.B * t + t2 + slot.E,
                                                   2 * t2 - 2 * slot.E, t2 - slot.B * t + slot.E);
        }
        return;
    }

    std::array<double, 4> d;
    double divisor = 1.0;
    if (highPass) {
        d = HighPassTable[p.Slope][p.XoverType].D;
        divisor = HighPassTable[p.Slope][p.XoverType].Divisor;
    } else {
        d = LowPassTable[p.Slope][p.XoverType == XoverLinkwitzRiley ? 0 : 1];
    }
    const double w0 = f0base / divisor * DesignAngle;
    const double c0 = std::cos(w0);
    const double s0 = std::sin(w0);

    for (const double dk : d) {
        if (dk == 0) {
            continue;
        }
        const double alpha = s0 * dk;
        const double a0 = GuardedA0(1 + alpha);
        const double b0 = highPass ? (1 + c0) / 2 : (1 - c0) / 2;
        const double b1 = highPass ? -2 * b0 : 2 * b0;
        out.Sections[out.Count++] = Normalised(b0, b1, b0, a0, -2 * c0, 1 - alpha);
    }

    // 18 dB/oct: slot 0 becomes a first-order section.
    if (p.Slope == 1) {
        const double t = std::tan(w0 / 2);
        const double d0 = d[0];
        if (highPass) {
            const double a0 = GuardedA0(d0 * t + 1);
            out.Sections[0] = Normalised(1, -1, 0, a0, d0 * t - 1, 0);
        } else {
            const double a0 = GuardedA0(t + d0);
            out.Sections[0] = Normalised(t, t, 0, a0, t - d0, 0);
        }
    }
}

} // namespace

ResponseKind DesignFilter(const FilterParams& p, SectionCascade& out) {
    out = SectionCascade{};
    switch (p.Type) {
    case 0:
        if (p.Bypass != 0) {
            return ResponseKind::Flat;
        }
        out.Sections[out.Count++] = PeakingSection(p.Freq, p.Gain, p.Bandwidth);
        return ResponseKind::Cascade;
    case 1:
    case 2:
        // Only a damaged file brings another shelf slope; it has no curve.
        if (p.Bypass != 0 || p.Slope < 0 || p.Slope > 1) {
            return ResponseKind::Flat;
        }
        out.Sections[out.Count++] = ShelfSection(p.Type == 1, p.Freq, p.Gain, p.Slope);
        return ResponseKind::Cascade;
    case 3:
    case 4:
        // A high-pass at the lowest and a low-pass at the highest frequency are "off".
        if ((p.Type == 3 && p.Freq == MinFreqHz) || (p.Type == 4 && p.Freq == MaxFreqHz)) {
            return ResponseKind::Flat;
        }
        if (p.Slope < 0 || p.Slope > 3 || p.XoverType < 0 || p.XoverType > 2) {
            return ResponseKind::Flat;
        }
        Crossover(p, out);
        return ResponseKind::Cascade;
    default:
        return ResponseKind::Unchanged;
    }
}

void ComputeResponse(const FilterParams& p, ResponseArray& outDb) {
    SectionCascade c;
    switch (DesignFilter(p, c)) {
    case ResponseKind::Flat:
        outDb.fill(0.0);
        break;
    case ResponseKind::Cascade:
        EvaluateCascade(c, outDb);
        break;
    case ResponseKind::Unchanged:
        break;
    }
}
