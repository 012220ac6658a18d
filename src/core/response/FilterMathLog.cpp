#include <cstring>

#include "FilterMath.h"
#include "FilterMathSimd.h"

// 10 log10(num / den) over arrays, without branches and several points at a
// time; copies for AVX-512 and AVX2 with FMA are chosen at run time. Fusing
// multiply-adds is welcome here (it only makes the series more accurate), so
// unlike the section products this file may be contracted.

#if defined(__clang__)
#pragma clang fp contract(fast)
#endif

namespace {

using simd::Lanes;

// num = 2^kn mn and den = 2^kd md with mn, md in [sqrt(1/2), sqrt(2)), so
// num / den = 2^(kn - kd) mn / md and ln(mn / md) = 2 atanh(z) with
// z = (mn - md) / (mn + md), |z| < 1/3: one division per point, none for the
// ratio itself. The series to z^31 leaves a relative error below 2e-17.
template <int W>
QB_SIMD_INLINE void TenLog10Ratio(const typename Lanes<W>::D& num, const typename Lanes<W>::D& den,
                                  typename Lanes<W>::D& db) {
    using D = typename Lanes<W>::D;
    using U = typename Lanes<W>::U;
    // Adding this offset carries into the exponent exactly when the mantissa
    // is at or above sqrt(2), so the exponent and mantissa come out reduced.
    constexpr std::uint64_t SqrtHalfBits = 0x3fe6a09e667f3bcdULL;
    constexpr std::uint64_t Offset = 0x3ff0000000000000ULL - SqrtHalfBits;
    constexpr std::uint64_t MantissaMask = 0x000fffffffffffffULL;
    const U in = QB_BIT_CAST(U, num) + Offset;
    const U id = QB_BIT_CAST(U, den) + Offset;
    const D mn = QB_BIT_CAST(D, (in & MantissaMask) + SqrtHalfBits);
    const D md = QB_BIT_CAST(D, (id & MantissaMask) + SqrtHalfBits);
    // kn - kd as a double without an int64 conversion (AVX2 has none):
    // (2^52 + biased kn) - (2^52 + biased kd), both exact.
    const D k = QB_BIT_CAST(D, (in >> 52) | 0x4330000000000000ULL) -
                QB_BIT_CAST(D, (id >> 52) | 0x4330000000000000ULL);

    const D z = (mn - md) / (mn + md);
    const D u = z * z;
    const D u2 = u * u;
    const D u4 = u2 * u2;
    const D u8 = u4 * u4;
    // Estrin's scheme: short chains of dependent operations.
    const D p0 = u * (1.0 / 3) + 1.0;
    const D p1 = u * (1.0 / 7) + 1.0 / 5;
    const D p2 = u * (1.0 / 11) + 1.0 / 9;
    const D p3 = u * (1.0 / 15) + 1.0 / 13;
    const D p4 = u * (1.0 / 19) + 1.0 / 17;
    const D p5 = u * (1.0 / 23) + 1.0 / 21;
    const D p6 = u * (1.0 / 27) + 1.0 / 25;
    const D p7 = u * (1.0 / 31) + 1.0 / 29;
    const D q0 = u2 * p1 + p0;
    const D q1 = u2 * p3 + p2;
    const D q2 = u2 * p5 + p4;
    const D q3 = u2 * p7 + p6;
    const D r0 = u4 * q1 + q0;
    const D r1 = u4 * q3 + q2;
    const D p = u8 * r1 + r0;
    constexpr double TenLog10Of2 = 3.0102999566398119521;
    constexpr double TwentyOverLn10 = 8.6858896380650365530;
    db = k * TenLog10Of2 + (z * TwentyOverLn10) * p;
}

template <int W> QB_SIMD_INLINE void RatioDbBody(const double* num, const double* den, double* outDb, int n) {
    using D = typename Lanes<W>::D;
    int i = 0;
    if constexpr (W > 1) {
        for (; i + W <= n; i += W) {
            D a;
            D b;
            std::memcpy(&a, num + i, sizeof a);
            std::memcpy(&b, den + i, sizeof b);
            D db;
            TenLog10Ratio<W>(a, b, db);
            std::memcpy(outDb + i, &db, sizeof db);
        }
    }
    for (; i < n; ++i) {
        TenLog10Ratio<1>(num[i], den[i], outDb[i]);
    }
}

using RatioDbFn = void (*)(const double*, const double*, double*, int);

void RatioDbGeneric(const double* num, const double* den, double* outDb, int n) {
    RatioDbBody<QB_SIMD_WIDTH_GENERIC>(num, den, outDb, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QB_X86_KERNELS 1
__attribute__((target("avx2,fma"))) void RatioDbAvx2(const double* num, const double* den, double* outDb,
                                                     int n) {
    RatioDbBody<4>(num, den, outDb, n);
}
__attribute__((target("avx512f,fma"))) void RatioDbAvx512(const double* num, const double* den, double* outDb,
                                                          int n) {
    RatioDbBody<8>(num, den, outDb, n);
}
#endif

RatioDbFn SelectRatioDb() {
#if defined(QB_X86_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma")) {
        return RatioDbAvx512;
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        return RatioDbAvx2;
    }
#endif
    return RatioDbGeneric;
}

} // namespace

void PowerRatioToDb(const double* num, const double* den, double* outDb, int n) {
    static const RatioDbFn fn = SelectRatioDb();
    fn(num, den, outDb, n);
}
