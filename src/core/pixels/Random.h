#pragma once
// The one process-wide pseudo-random generator: a 32-bit linear congruential generator
// (multiplier 134775813, increment 1) whose seed is 0 at program start and is shared by
// every caller. Its sequence is part of what effects, the brush and the layer effects draw,
// so it must never be replaced by another generator.
#include <cstdint>

namespace lumivra {

// Uniform integer in 0..n-1: seed <- seed * 134775813 + 1 (mod 2^32), result = the upper
// 32 bits of the 64-bit product seed * n. Random(0) = 0 (the seed still advances).
std::uint32_t Random(std::uint32_t n);

std::uint32_t GetRandSeed();
void SetRandSeed(std::uint32_t seed);
// Reseeds from the clock (only the random ripple effect does this).
void Randomize();

} // namespace lumivra
