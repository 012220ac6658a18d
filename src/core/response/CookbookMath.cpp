#include "CookbookMath.h"

#include <cmath>
#include <numbers>

namespace {

// The cookbook's alpha for each way of giving the width.
double Alpha(const CookbookFilter& f, double w0, double a) {
    const double sw = std::sin(w0);
    switch (f.Width) {
    case CookbookWidth::Q:
        return sw / (2 * f.WidthValue);
    case CookbookWidth::Octaves:
        return sw * std::sinh(std::numbers::ln2 / 2 * f.WidthValue * w0 / sw);
    case CookbookWidth::Slope:
        return sw / 2 * std::sqrt((a + 1 / a) * (1 / f.WidthValue - 1) + 2);
    }
    return 0;
}

Section Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace

bool CookbookSection(const CookbookFilter& f, double rate, Section& out) {
    if (!(rate > 0) || !(f.Freq > 0) || !(f.Freq < rate / 2) || !(f.WidthValue > 0) ||
        !std::isfinite(f.WidthValue) || !std::isfinite(f.Gain))
        return false;
    const bool passes = f.Shape == CookbookShape::HighPass || f.Shape == CookbookShape::LowPass;
    if (passes && f.Width != CookbookWidth::Q)
        return false;
    if (f.Shape == CookbookShape::Peaking && f.Width == CookbookWidth::Slope)
        return false;
    const bool shelf = f.Shape == CookbookShape::LowShelf || f.Shape == CookbookShape::HighShelf;
    if (shelf && f.Width == CookbookWidth::Octaves)
        return false;

    const double w0 = 2 * std::numbers::pi * f.Freq / rate;
    const double cw = std::cos(w0);
    const double a = std::pow(10.0, f.Gain / 40);
    const double alpha = Alpha(f, w0, a);
    if (!(alpha > 0) || !std::isfinite(alpha))
        return false;
    switch (f.Shape) {
    case CookbookShape::Peaking:
        out = Normalised(1 + alpha * a, -2 * cw, 1 - alpha * a, 1 + alpha / a, -2 * cw, 1 - alpha / a);
        return true;
    case CookbookShape::LowShelf: {
        const double k = 2 * std::sqrt(a) * alpha;
        out = Normalised(a * ((a + 1) - (a - 1) * cw + k), 2 * a * ((a - 1) - (a + 1) * cw),
                         a * ((a + 1) - (a - 1) * cw - k), (a + 1) + (a - 1) * cw + k,
                         -2 * ((a - 1) + (a + 1) * cw), (a + 1) + (a - 1) * cw - k);
        return true;
    }
    case CookbookShape::HighShelf: {
        const double k = 2 * std::sqrt(a) * alpha;
        out = Normalised(a * ((a + 1) + (a - 1) * cw + k), -2 * a * ((a - 1) + (a + 1) * cw),
                         a * ((a + 1) + (a - 1) * cw - k), (a + 1) - (a - 1) * cw + k,
                         2 * ((a - 1) - (a + 1) * cw), (a + 1) - (a - 1) * cw - k);
        return true;
    }
    case CookbookShape::HighPass:
        out = Normalised((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
        return true;
    case CookbookShape::LowPass:
        out = Normalised((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
        return true;
    }
    return false;
}

CookbookGrid::CookbookGrid(double rate) : SampleRate(rate) {
    const auto& grid = FreqGrid();
    for (int i = 0; i < GridPoints; ++i) {
        const double w = 2 * std::numbers::pi * grid[static_cast<std::size_t>(i)] / rate;
        const auto at = static_cast<std::size_t>(i);
        Cos1[at] = std::cos(w);
        Sin1[at] = std::sin(w);
        Cos2[at] = std::cos(2 * w);
        Sin2[at] = std::sin(2 * w);
    }
}

void CookbookGrid::Response(const Section& s, ResponseArray& outDb) const {
    alignas(64) double num[GridPoints];
    alignas(64) double den[GridPoints];
    bool normal = true;
    for (std::size_t i = 0; i < GridPoints; ++i) {
        const double nr = s.B0 + s.B1 * Cos1[i] + s.B2 * Cos2[i];
        const double ni = s.B1 * Sin1[i] + s.B2 * Sin2[i];
        const double dr = 1 + s.A1 * Cos1[i] + s.A2 * Cos2[i];
        const double di = s.A1 * Sin1[i] + s.A2 * Sin2[i];
        num[i] = nr * nr + ni * ni;
        den[i] = dr * dr + di * di;
        normal = normal && std::isnormal(num[i]) && std::isnormal(den[i]);
    }
    if (normal) {
        PowerRatioToDb(num, den, outDb.data(), GridPoints);
        return;
    }
    // A zero or pole on the unit circle: the plain logarithm says so (-inf, +inf).
    for (std::size_t i = 0; i < GridPoints; ++i)
        outDb[i] = 10 * std::log10(num[i] / den[i]);
}
