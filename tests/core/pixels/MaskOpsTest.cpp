/*
 * Checks growing, shrinking and colour-based building of selection masks. Masks are written and
 * compared as rows of text, which keeps the expected shapes readable.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/pixels/MaskOps.h"

using namespace lumivra;

namespace {
TByteMap FromText(const std::vector<std::string>& rows) {
    // The first row sets the width, so the list must not be empty and no later row may be shorter.
    TByteMap m(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) m.Set(x, y, rows[std::size_t(y)][std::size_t(x)] == '#' ? 255 : 0);
    return m;
}
std::vector<std::string> ToText(const TByteMap& m) {
    std::vector<std::string> rows;
    for (int y = 0; y < m.Height(); ++y) {
        std::string s;
        // Any value other than 0 or 255 prints as '?', so a partly selected pixel fails the
        // comparison.
        for (int x = 0; x < m.Width(); ++x) s += m.Get(x, y) == 255 ? '#' : (m.Get(x, y) == 0 ? '.' : '?');
        rows.push_back(s);
    }
    return rows;
}
}

TEST(MaskOps, GrowAndContractWithASquare) {
    struct Case { std::vector<std::string> in; bool grow; int n; std::vector<std::string> out; };
    // Size n reaches n pixels in all directions, diagonals included. In the fifth case the hole at
    // (2, 0) with n = 1 clears columns 1 to 3 in rows 0 and 1.
    const Case cases[] = {
        {{".....", ".....", "..#..", ".....", "....."}, true, 1, {".....", ".###.", ".###.", ".###.", "....."}},
        {{".....", ".###.", ".###.", ".###.", "....."}, false, 1, {".....", ".....", "..#..", ".....", "....."}},
        {{"#....", ".....", "....."}, true, 2, {"###..", "###..", "###.."}},  // clipped at the edges
        {{"#####", "#####", "#####"}, false, 1, {"#####", "#####", "#####"}},  // outside is not unselected
        {{"##.##", "#####", "#####"}, false, 1, {"#...#", "#...#", "#####"}},
        {{"..#..", "....."}, true, 0, {"..#..", "....."}},
    };
    for (const auto& c : cases) {
        TByteMap m = FromText(c.in);
        if (c.grow)
            GrowMask(m, c.n);
        else
            ContractMask(m, c.n);
        EXPECT_EQ(ToText(m), c.out) << c.in[0] << " grow=" << c.grow << " n=" << c.n;
    }
}

TEST(MaskOps, AnyNonZeroValueCountsAsSelectedAndResultsAre0Or255) {
    TByteMap m(3, 1);
    m.Set(1, 0, 7);
    // Even a growth of 0 rewrites the mask, turning 7 into 255.
    GrowMask(m, 0);
    EXPECT_EQ(ToText(m), std::vector<std::string>{".#."});
}

TEST(MaskOps, ColourRangeUsesTheSumOfChannelDifferences) {
    TRaster pic(4, 1);
    pic.SetColor(0, 0, clBlack);
    pic.SetColor(1, 0, RGB(1, 0, 0));
    pic.SetColor(2, 0, RGB(100, 100, 100));
    pic.SetColor(3, 0, RGB(103, 101, 100));  // 4 away from grey 100: not below 4
    EXPECT_EQ(ToText(ColorRangeMask(pic, {clBlack}, 1)), std::vector<std::string>{"#..."});
    // The comparison is strictly below the tolerance, so 0 rejects even an exact match.
    EXPECT_EQ(ToText(ColorRangeMask(pic, {clBlack}, 0)), std::vector<std::string>{"...."});
    // A pixel is selected if it is near any listed colour: RGB(1, 0, 0) is 1 away from black.
    EXPECT_EQ(ToText(ColorRangeMask(pic, {clBlack, RGB(100, 100, 100)}, 4)), std::vector<std::string>{"###."});
    EXPECT_EQ(ToText(ColorRangeMask(pic, {RGB(100, 100, 100)}, 4)), std::vector<std::string>{"..#."});
    EXPECT_EQ(ToText(ColorRangeMask(pic, {}, 255)), std::vector<std::string>{"...."});
}
