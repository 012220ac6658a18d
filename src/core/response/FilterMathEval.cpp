#include <cmath>
#include <cstring>

#include "FilterMath.h"
#include "FilterMathSimd.h"

// Evaluation of a cascade on the grid: the sections' power ratios are
// multiplied per point (numerators and denominators apart) and one logarithm
// is taken per point, in PowerRatioToDb.
//
// Each section's numerator and denominator are formed with the very same
// operations, in the same order, as SectionLevelPlain, so that cancellation
// near a zero or pole (a high-pass far below its corner) rounds identically
// in both. A fused multiply-add would round differently, so this file is
// built with -ffp-contract=off (src/core/CMakeLists.txt); the pragma says the
// same to Clang should the flag ever be lost.

#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace {

using simd::Lanes;

constexpr double EvalTwoPi = 6.2831852;
constexpr double SampleRate = 96000.0;

struct GridTrig {
    alignas(64) double Cos[GridPoints];
    alignas(64) double Sin[GridPoints];
};

// cos and sin of every grid point's angle, once for the whole run.
const GridTrig& Trig() {
    static const GridTrig trig = [] {
        GridTrig t{};
        const auto& grid = FreqGrid();
        for (int i = 0; i < GridPoints; ++i) {
            const double w = GridOmega(grid[i]);
            t.Cos[i] = std::cos(w);
            t.Sin[i] = std::sin(w);
        }
        return t;
    }();
    return trig;
}

// Marks a lane holding zero, a subnormal, infinity, NaN or a negative number.
template <int W>
QB_SIMD_INLINE void MarkNotPositiveNormal(const typename Lanes<W>::D& x, typename Lanes<W>::U& bad) {
    using U = typename Lanes<W>::U;
    const U e = QB_BIT_CAST(U, x) >> 52;
    bad |= U(e == 0) | U(e >= 0x7ff);
}

// Products of W consecutive points from i; vectors go by reference so that
// these inlined helpers carry no AVX calling convention.
template <int W, int Count>
QB_SIMD_INLINE void PointProducts(const GridTrig& trig, const Section* s, int i, double* num, double* den,
                                  typename Lanes<W>::U& bad) {
    using D = typename Lanes<W>::D;
    D cw;
    D sw;
    std::memcpy(&cw, trig.Cos + i, sizeof cw);
    std::memcpy(&sw, trig.Sin + i, sizeof sw);
    D n{};
    D d{};
    for (int k = 0; k < Count; ++k) {
        const D dr = cw + s[k].A1 + s[k].A2 * cw;
        const D di = sw - s[k].A2 * sw;
        const D nr = s[k].B0 * cw + s[k].B1 + s[k].B2 * cw;
        const D ni = s[k].B0 * sw - s[k].B2 * sw;
        if (k == 0) {
            n = nr * nr + ni * ni;
            d = dr * dr + di * di;
        } else {
            n *= nr * nr + ni * ni;
            d *= dr * dr + di * di;
        }
    }
    std::memcpy(num + i, &n, sizeof n);
    std::memcpy(den + i, &d, sizeof d);
    MarkNotPositiveNormal<W>(n, bad);
    MarkNotPositiveNormal<W>(d, bad);
}

// True when every product is positive and normal, so that its log can be trusted.
template <int W, int Count>
QB_SIMD_INLINE bool ProductsBody(const Section* sections, double* num, double* den) {
    constexpr int vectorPoints = GridPoints / W * W;
    // Local copies keep the coefficients in registers across the stores.
    Section s[Count];
    for (int k = 0; k < Count; ++k) {
        s[k] = sections[k];
    }
    const GridTrig& trig = Trig();
    typename Lanes<W>::U bad{};
    for (int i = 0; i < vectorPoints; i += W) {
        PointProducts<W, Count>(trig, s, i, num, den, bad);
    }
    std::uint64_t tailBad = 0;
    for (int i = vectorPoints; i < GridPoints; ++i) {
        PointProducts<1, Count>(trig, s, i, num, den, tailBad);
    }
    return (simd::AnyLane<W>(bad) | tailBad) == 0;
}

using ProductsFn = bool (*)(const Section*, double*, double*);
struct ProductKernels {
    ProductsFn ByCount[4];
};

template <int Count> bool ProductsGeneric(const Section* s, double* num, double* den) {
    return ProductsBody<QB_SIMD_WIDTH_GENERIC, Count>(s, num, den);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QB_X86_KERNELS 1
template <int Count>
__attribute__((target("avx2"))) bool ProductsAvx2(const Section* s, double* num, double* den) {
    return ProductsBody<4, Count>(s, num, den);
}
template <int Count>
__attribute__((target("avx512f"))) bool ProductsAvx512(const Section* s, double* num, double* den) {
    return ProductsBody<8, Count>(s, num, den);
}
#endif

ProductKernels SelectProducts() {
#if defined(QB_X86_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        return {{ProductsAvx512<1>, ProductsAvx512<2>, ProductsAvx512<3>, ProductsAvx512<4>}};
    }
    if (__builtin_cpu_supports("avx2")) {
        return {{ProductsAvx2<1>, ProductsAvx2<2>, ProductsAvx2<3>, ProductsAvx2<4>}};
    }
#endif
    return {{ProductsGeneric<1>, ProductsGeneric<2>, ProductsGeneric<3>, ProductsGeneric<4>}};
}

} // namespace

double GridOmega(double freqHz) {
    return EvalTwoPi * freqHz / SampleRate;
}

double SectionLevelPlain(const Section& s, double freqHz) {
    const double w = GridOmega(freqHz);
    const double cw = std::cos(w);
    const double sw = std::sin(w);
    const double dr = cw + s.A1 + s.A2 * cw;
    const double di = sw - s.A2 * sw;
    const double nr = s.B0 * cw + s.B1 + s.B2 * cw;
    const double ni = s.B0 * sw - s.B2 * sw;
    return 20 * std::log10(std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di)));
}

void EvaluateCascade(const SectionCascade& c, ResponseArray& outDb) {
    if (c.Count <= 0) {
        outDb.fill(0.0);
        return;
    }
    static const ProductKernels kernels = SelectProducts();
    const int count = c.Count > 4 ? 4 : c.Count;
    alignas(64) double num[GridPoints];
    alignas(64) double den[GridPoints];
    if (kernels.ByCount[count - 1](c.Sections.data(), num, den)) {
        PowerRatioToDb(num, den, outDb.data(), GridPoints);
        return;
    }
    // A product left the normal range (a zero or pole on the unit circle, or
    // coefficients only a damaged file can give): section by section instead.
    const auto& grid = FreqGrid();
    for (int i = 0; i < GridPoints; ++i) {
        double sum = 0.0;
        for (int k = 0; k < count; ++k) {
            sum += SectionLevelPlain(c.Sections[k], grid[i]);
        }
        outDb[i] = sum;
    }
}
