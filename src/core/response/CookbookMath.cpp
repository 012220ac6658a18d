#include "CookbookMath.h"

#include <cmath>

namespace {

// The same angle per hertz as the device's own bands use.
constexpr double DesignAngle = 6.544985e-05;

} // namespace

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
