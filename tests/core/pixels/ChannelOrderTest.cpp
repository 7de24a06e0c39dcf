// Swapping red and blue of three-byte pixels: every length, and nothing written past the row.
#include <gtest/gtest.h>

#include <vector>

#include "core/pixels/ChannelOrder.h"

using namespace lumivra;

TEST(ChannelOrder, SwapsEveryPixelOfEveryLengthAndNothingElse) {
    for (int n = 0; n <= 70; ++n) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> src(3 * std::size_t(n));
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t(i * 7 + 1);
        // Guard bytes after the row must stay as they are.
        std::vector<std::uint8_t> dst(3 * std::size_t(n) + 16, 0xEE);
        SwapRedBlue(src.data(), dst.data(), n);
        for (int x = 0; x < n; ++x) {
            EXPECT_EQ(dst[3 * x], src[3 * x + 2]);
            EXPECT_EQ(dst[3 * x + 1], src[3 * x + 1]);
            EXPECT_EQ(dst[3 * x + 2], src[3 * x]);
        }
        for (std::size_t i = 3 * std::size_t(n); i < dst.size(); ++i) EXPECT_EQ(dst[i], 0xEE);
    }
}
