#pragma once

#include <bit>
#include <cstdint>

// Lane types shared by the evaluation kernels: W = 1 is a plain double,
// W > 1 a GCC/Clang vector of W doubles.

#if defined(__GNUC__)
#define QB_SIMD_INLINE inline __attribute__((always_inline))
// The builtin, unlike std::bit_cast, is no function returning an AVX vector
// from code built without AVX (which the compiler rightly warns about).
#define QB_BIT_CAST(T, v) __builtin_bit_cast(T, v)
// Width of the portable copy: one SSE2 or NEON register.
#define QB_SIMD_WIDTH_GENERIC 2
#else
#define QB_SIMD_INLINE inline
#define QB_BIT_CAST(T, v) std::bit_cast<T>(v)
#define QB_SIMD_WIDTH_GENERIC 1
#endif

namespace simd {

template <int W> struct Lanes {
#if defined(__GNUC__)
    typedef double D __attribute__((vector_size(8 * W)));
    typedef std::uint64_t U __attribute__((vector_size(8 * W)));
#endif
};
template <> struct Lanes<1> {
    using D = double;
    using U = std::uint64_t;
};

template <int W> QB_SIMD_INLINE std::uint64_t AnyLane(const typename Lanes<W>::U& u) {
    if constexpr (W == 1) {
        return u;
    } else {
        std::uint64_t r = 0;
        for (int lane = 0; lane < W; ++lane) {
            r |= u[lane];
        }
        return r;
    }
}

} // namespace simd
