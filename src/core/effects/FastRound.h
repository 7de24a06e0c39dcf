#pragma once
// Rounding for hot pixel loops: the same results as RoundEven (ties to even under the default
// rounding mode) for every value a pixel loop rounds, without a library call per value.
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivra {

// round(v), ties to even, for |v| < 2^62 (the caller's values are far smaller).
inline long long RoundEvenFast(double v) {
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(v));  // converts with the current (nearest-even) mode
#else
    return std::llrint(v);
#endif
}

// trunc(v) as an integer, for |v| < 2^62: the conversion drops the fraction toward zero.
// Converting the result back to float gives trunc(v) exactly (below 2^24 the integer fits
// the float's mantissa; above it the float already was that integer).
inline long long TruncToInt(float v) { return (long long)v; }

} // namespace lumivra
