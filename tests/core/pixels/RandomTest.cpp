/*
 * Checks the shared random generator, whose seed advances on every call and determines the result.
 */
#include <gtest/gtest.h>

#include "core/pixels/Random.h"

using namespace lumivra;

namespace {
// Restores the shared seed so tests do not depend on each other's order.
struct SeedGuard {
    // The seed is read when the guard is constructed, so the guard must come before SetRandSeed.
    std::uint32_t saved = GetRandSeed();
    ~SeedGuard() { SetRandSeed(saved); }
};
}

TEST(Random, SequenceFromSeedZeroMatchesHandComputedValues) {
    SeedGuard guard;
    SetRandSeed(0);
    // seed: 1, 134775814, 3698175007, 870078620, 1172187917
    EXPECT_EQ(Random(100), 0u);
    EXPECT_EQ(GetRandSeed(), 1u);
    EXPECT_EQ(Random(100), 3u);
    EXPECT_EQ(Random(100), 86u);
    EXPECT_EQ(GetRandSeed(), 3698175007u);
    // The result is seed x range / 2^32, rounded down; with half of 2^32 as range it is 870078620
    // / 2.
    EXPECT_EQ(Random(0x80000000u), 435039310u);
    EXPECT_EQ(Random(256), 69u);
    EXPECT_EQ(GetRandSeed(), 1172187917u);
}

TEST(Random, ZeroAndOneRangesGiveZeroButStillAdvance) {
    SeedGuard guard;
    SetRandSeed(12345);
    EXPECT_EQ(Random(0), 0u);
    EXPECT_EQ(Random(1), 0u);
    // Unsigned arithmetic wraps at 32 bits, just as the seed does.
    EXPECT_EQ(GetRandSeed(), (12345u * 134775813u + 1u) * 134775813u + 1u);
}

TEST(Random, ResultsStayBelowTheRange) {
    SeedGuard guard;
    SetRandSeed(0);
    for (std::uint32_t n : {2u, 3u, 7u, 255u, 1000u, 0xFFFFFFFFu})
        for (int i = 0; i < 1000; ++i) ASSERT_LT(Random(n), n);
}
