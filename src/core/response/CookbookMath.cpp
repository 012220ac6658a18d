#include "CookbookMath.h"

#include <cmath>

namespace {

// The same angle per hertz and ln 2 as the device's own bands use.
constexpr double DesignAngle = 6.544985e-05;
constexpr double Ln2 = 0.69314718;

Section PeakWithAlpha(double w0, double gainDb, double alpha) {
    const double c0 = std::cos(w0);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double a0 = 1 + alpha / a;
    return {(1 + alpha * a) / a0, -2 * c0 / a0, (1 - alpha * a) / a0, -2 * c0 / a0, (1 - alpha / a) / a0};
}

} // namespace

Section CookbookPeakQ(double freqHz, double gainDb, double q) {
    const double w0 = freqHz * DesignAngle;
    return PeakWithAlpha(w0, gainDb, std::sin(w0) / (2 * q));
}

Section CookbookPeakOctaves(double freqHz, double gainDb, double octaves) {
    const double w0 = freqHz * DesignAngle;
    const double s0 = std::sin(w0);
    return PeakWithAlpha(w0, gainDb, s0 * std::sinh(Ln2 / 2 * octaves * w0 / s0));
}

Section CookbookShelf(bool low, double freqHz, double gainDb, double q) {
    if (gainDb == 0.0)
        return {};
    const double w0 = freqHz * DesignAngle;
    const double cw = std::cos(w0);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double k = 2 * std::sqrt(a) * std::sin(w0) / (2 * q);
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
