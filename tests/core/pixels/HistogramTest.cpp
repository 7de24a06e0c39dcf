/*
 * Checks that CountHistogram puts every pixel into the right level for a chosen channel or for
 * grey. A four-pixel raster gives counts small enough to state in full, and whole histograms are
 * compared, so a stray count at any level fails.
 */
#include <gtest/gtest.h>

#include "core/pixels/Histogram.h"

using namespace lumivra;

namespace {
// Three pixels of distinct channel values and one repeated: red 10/200/10, green
// 20/100/20, blue 30/50/30, plus white.
TRaster Fixture() {
    TRaster r(2, 2);
    r.SetColor(0, 0, RGB(10, 20, 30));
    r.SetColor(1, 0, RGB(200, 100, 50));
    r.SetColor(0, 1, RGB(10, 20, 30));
    r.SetColor(1, 1, clWhite);
    return r;
}
}

TEST(Histogram, CountsEachChannelFromItsOwnBytes) {
    const TRaster r = Fixture();
    struct Case {
        THistogramChannel Channel;
        int Twice, Once;  // the level of the two equal pixels, of the odd one
    } cases[] = {
        {THistogramChannel::Red, 10, 200},
        {THistogramChannel::Green, 20, 100},
        {THistogramChannel::Blue, 30, 50},
    };
    // The repeated pixel has a different level in each channel, so reading the wrong byte moves
    // the count of 2.
    for (const Case& c : cases) {
        const THistogram h = CountHistogram(r, c.Channel);
        THistogram want{};
        want[std::size_t(c.Twice)] = 2;
        want[std::size_t(c.Once)] = 1;
        // White counts once at the top level in every channel.
        want[255] = 1;
        EXPECT_EQ(h, want) << int(c.Channel);
    }
}

TEST(Histogram, GrayUsesLuminanceWeights) {
    EXPECT_EQ(GrayLevel(255, 0, 0), 76);    // 76.245
    EXPECT_EQ(GrayLevel(0, 255, 0), 150);   // 149.685
    EXPECT_EQ(GrayLevel(0, 0, 255), 29);    // 29.07
    EXPECT_EQ(GrayLevel(255, 255, 255), 255);
    EXPECT_EQ(GrayLevel(0, 0, 0), 0);
    const THistogram h = CountHistogram(Fixture(), THistogramChannel::Gray);
    THistogram want{};
    want[GrayLevel(10, 20, 30)] = 2;   // 18.15 -> 18
    want[GrayLevel(200, 100, 50)] = 1; // 124.2 -> 124
    want[255] = 1;
    // The expected histogram is indexed through GrayLevel itself, so these two checks pin its
    // levels independently.
    EXPECT_EQ(want[18], 2u);
    EXPECT_EQ(want[124], 1u);
    EXPECT_EQ(h, want);
}

TEST(Histogram, EmptyRasterCountsNothing) {
    const THistogram h = CountHistogram(TRaster(), THistogramChannel::Red);
    for (std::uint32_t n : h) EXPECT_EQ(n, 0u);
}
