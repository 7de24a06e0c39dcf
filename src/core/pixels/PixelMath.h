#pragma once
// Small exact helpers shared by every pixel routine.
#include <cmath>
#include <cstdint>

namespace lumivra {

// Round to the nearest integer, ties to the even integer (the default rounding mode).
inline long long RoundEven(double v) { return std::llrint(v); }
inline long long RoundEvenF(float v) { return std::llrint(v); }

inline int ClampByte(long long v) { return v < 0 ? 0 : (v > 255 ? 255 : int(v)); }

template <typename T>
constexpr T ClampRange(T v, T lo, T hi) {
    return v > hi ? hi : (v < lo ? lo : v);
}

// The value pi as the effects multiply by it.
constexpr double kEffectsPi = 3.1415926535;

} // namespace lumivra
