/*
 * Keeps the generator's single seed, which each Random call advances.
 */
#include "core/pixels/Random.h"

#include <chrono>

namespace lumivra {

namespace {
std::uint32_t gRandSeed = 0;
}

std::uint32_t Random(std::uint32_t n) {
    gRandSeed = gRandSeed * 134775813u + 1u;
    // Scales the seed as a fraction of 2^32: seed 0x80000000 with n = 10 gives 5.
    return std::uint32_t((std::uint64_t(gRandSeed) * std::uint64_t(n)) >> 32);
}

std::uint32_t GetRandSeed() { return gRandSeed; }
void SetRandSeed(std::uint32_t seed) { gRandSeed = seed; }

void Randomize() {
    // Milliseconds since midnight, as a clock-derived seed.
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    // The remainder stays below 86400000, so it fits 32 bits.
    gRandSeed = std::uint32_t(duration_cast<milliseconds>(now).count() % 86400000);
}

} // namespace lumivra
