// Drawing over the back buffer: the "not" pen mode, the crop and selection previews.
#include <gtest/gtest.h>

#include <vector>

#include "core/tools/OverlayCanvas.h"

using namespace lumivra;

namespace {

// Pixels lie row by row with no padding, so W is also the step from one row to the next. At does
// not check its range.
struct TBuffer {
    int W, H;
    std::vector<std::uint32_t> Words;
    TBuffer(int w, int h, std::uint32_t fill) : W(w), H(h), Words(std::size_t(w) * h, fill) {}
    std::uint32_t At(int x, int y) const { return Words[std::size_t(y) * W + x]; }
};

} // namespace

TEST(OverlayCanvas, NotFiguresDrawnTwiceRestoreTheBuffer) {
    for (int figure = 0; figure < 4; ++figure) {
        SCOPED_TRACE(figure);
        TBuffer b(60, 50, 0xFF123456);
        // The product wraps at 32 bits and the shift leaves 24, so the alpha byte stays FF while
        // the colours vary; on a flat fill, a pixel restored with its neighbour's value would go
        // unnoticed.
        for (int i = 0; i < 60 * 50; ++i) b.Words[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
        const std::vector<std::uint32_t> before = b.Words;
        // The buffer's first pixel is view point (100, 200), so the figures below use view
        // coordinates and the buffer covers x 100 to 159 and y 200 to 249.
        TOverlayCanvas c(b.Words.data(), b.W, b.H, b.W, {100, 200});
        c.PenMode = TPenMode::Not;
        c.BrushStyle = TOverlayBrush::Clear;
        auto draw = [&] {
            switch (figure) {
            case 0: c.Rectangle(105, 205, 150, 240); break;
            case 1: c.Ellipse(95, 195, 170, 260); break;  // partly outside the buffer
            case 2: c.Polyline({{101, 201}, {140, 230}, {110, 245}, {101, 201}}); break;
            case 3: c.InvertOutside({110, 210, 130, 230}); break;
            }
        };
        draw();
        // Without this check, a figure that draws nothing would pass the comparison after the
        // second call.
        EXPECT_NE(b.Words, before);
        draw();
        EXPECT_EQ(b.Words, before);
    }
}

TEST(OverlayCanvas, RectangleCoversLeftToRightMinusOneInViewPixels) {
    TBuffer b(20, 20, 0xFF000000);
    TOverlayCanvas c(b.Words.data(), b.W, b.H, b.W, {10, 10});
    c.PenMode = TPenMode::Not;
    c.BrushStyle = TOverlayBrush::Clear;
    // Less the origin of 10, the corners become 2 and 12 in the buffer, so the outline runs over 2
    // to 11 on both axes.
    c.Rectangle(22, 22, 12, 12);  // corners in any order
    EXPECT_EQ(b.At(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(b.At(11, 11), 0xFFFFFFFFu);
    EXPECT_EQ(b.At(12, 2), 0xFF000000u);  // right edge excluded
    EXPECT_EQ(b.At(5, 5), 0xFF000000u);   // no fill
    // Copy mode with a solid brush: white outline, the brush inside.
    c.PenMode = TPenMode::Copy;
    c.PenColor = clWhite;
    c.BrushStyle = TOverlayBrush::Solid;
    c.BrushColor = clRed;
    c.Rectangle(10, 10, 15, 15);
    EXPECT_EQ(b.At(0, 0), 0xFFFFFFFFu);
    // The first rectangle's outline left this pixel white; copy mode replaces it with the brush
    // colour instead of combining the two.
    EXPECT_EQ(b.At(2, 2), 0xFFFF0000u);
}

TEST(OverlayCanvas, InvertOutsideLeavesTheRectangle) {
    TBuffer b(10, 10, 0xFF000000);
    TOverlayCanvas c(b.Words.data(), b.W, b.H, b.W, {0, 0});
    c.InvertOutside({3, 4, 6, 8});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Right and bottom are exclusive: columns 3 to 5 and rows 4 to 7 keep their black, 12
            // pixels of the 100.
            const bool inside = x >= 3 && x < 6 && y >= 4 && y < 8;
            EXPECT_EQ(b.At(x, y), inside ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
        }
}
