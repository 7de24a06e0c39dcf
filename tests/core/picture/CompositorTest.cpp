/*
 * Builds small layer stacks, composites a rectangle of them into a word buffer and compares single
 * words with values worked out by hand. Solid makes a one-colour layer at a given position, and
 * Composite allocates the buffer and calls CompositeRect. The cases cover clipping and offsets,
 * weights, layer order and modes, hidden layers, the background colour and the checkerboard.
 * Others compare one thread with four, flatten a stack to a bitmap that keeps its alpha, and
 * measure the extent of layers that reach past layer 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/picture/BlendModes.h"
#include "core/picture/Compositor.h"
#include "core/picture/Picture.h"

using namespace lumivra;

namespace {

// Opacity, visibility and blend mode keep the defaults of TLayer, and the tests set them only
// where they matter.
TLayer Solid(int w, int h, TColor c, std::uint8_t alpha = 255, int x = 0, int y = 0) {
    TLayer l;
    l.Bitmap = TLayerBitmap(w, h, c, alpha);
    l.PosX = x;
    l.PosY = y;
    return l;
}

// The rectangle is in picture coordinates with right and bottom exclusive, and the row stride
// equals its width, so pixel (x, y) lands at (y - Top) * Width + (x - Left). The buffer starts as
// zeros, so a word that was never written differs from any opaque result.
std::vector<std::uint32_t> Composite(const TLayerStack& s, const TRect& r, TColor bg = clBlack) {
    std::vector<std::uint32_t> out(std::size_t(r.Width() * r.Height()), 0);
    CompositeRect(s, r, out.data(), r.Width(), bg);
    return out;
}

} // namespace

TEST(Compositor, WordsAreOpaqueRgbAndBackgroundShowsThroughTransparency) {
    TLayerStack s;
    s.Append(Solid(2, 1, RGB(10, 20, 30)));
    s[0].Bitmap.Alpha.Set(1, 0, 0);
    const auto out = Composite(s, {0, 0, 3, 1}, RGB(200, 100, 50));
    EXPECT_EQ(out[0], 0xFF0A141Eu);  // 0xAARRGGBB
    EXPECT_EQ(out[1], 0xFFC86432u);  // transparent pixel: the background
    EXPECT_EQ(out[2], 0xFFC86432u);  // outside the picture: the background
}

// White over black at weight 128 gives (128 * 255) >> 8 = 127, which is 0x7F in each colour byte.
TEST(Compositor, WeightIsTheSmallerOfOpacityAndAlpha) {
    TLayerStack s;
    s.Append(Solid(3, 1, clBlack));
    TLayer top = Solid(3, 1, clWhite);
    top.Bitmap.Alpha.Set(0, 0, 128);  // opacity 255, alpha 128
    s.Append(top);
    s[1].Opacity = 255;
    auto out = Composite(s, {0, 0, 3, 1});
    EXPECT_EQ(out[0], 0xFF7F7F7Fu);
    EXPECT_EQ(out[1], 0xFFFFFFFFu);
    s[1].Opacity = 128;  // opacity 128, alpha 255 and 128
    out = Composite(s, {0, 0, 3, 1});
    // Opacity and alpha are both 128 here. Their minimum still gives 0x7F, whereas multiplying
    // them would roughly halve the weight and give a much darker pixel.
    EXPECT_EQ(out[0], 0xFF7F7F7Fu);
    EXPECT_EQ(out[1], 0xFF7F7F7Fu);
    s[1].Opacity = 0;
    out = Composite(s, {0, 0, 3, 1});
    EXPECT_EQ(out[1], 0xFF000000u);
}

TEST(Compositor, HiddenLayersAreSkippedAndOffsetsHonoured) {
    TLayerStack s;
    s.Append(Solid(4, 4, clBlack));
    s.Append(Solid(2, 2, clRed, 255, 1, 2));   // covers (1..2, 2..3)
    s.Append(Solid(1, 1, clBlue, 255, -1, 0)); // entirely left of the picture
    s.Append(Solid(4, 4, clLime));
    // The lime layer is on top and covers the whole picture, so any lime in the output means the
    // flag was ignored.
    s[3].Visible = false;
    const auto out = Composite(s, {0, 0, 4, 4});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool red = x >= 1 && x <= 2 && y >= 2;
            EXPECT_EQ(out[std::size_t(y * 4 + x)], red ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
        }
    // A part of the picture: the buffer's first word is the area's top-left.
    const auto part = Composite(s, {2, 3, 4, 4});
    // The area starts at (2, 3), the last red pixel of the second layer, and its second word is
    // (3, 3), just right of that layer.
    EXPECT_EQ(part[0], 0xFFFF0000u);
    EXPECT_EQ(part[1], 0xFF000000u);
}

// The order decides the result: adding 50 first and multiplying afterwards would give (200 * 150)
// >> 8 = 117 instead of 128.
TEST(Compositor, LayersBlendBottomToTopWithTheirModes) {
    TLayerStack s;
    s.Append(Solid(1, 1, RGB(100, 100, 100)));
    s.Append(Solid(1, 1, RGB(200, 200, 200)));
    s[1].BlendMode = bmMul;     // (200 * 100) >> 8 = 78
    s.Append(Solid(1, 1, RGB(50, 50, 50)));
    s[2].BlendMode = bmAdd;     // 78 + 50 = 128
    const auto out = Composite(s, {0, 0, 1, 1});
    EXPECT_EQ(out[0], 0xFF808080u);
}

// The upper layer is offset, smaller than the picture and has an alpha that changes from pixel to
// pixel, so a row or column mixed up between threads would alter the output.
TEST(Compositor, ThreadedCompositeEqualsSingleThreaded) {
    TLayerStack s;
    s.Append(Solid(700, 900, RGB(10, 200, 30)));
    TLayer top = Solid(500, 800, RGB(250, 40, 90), 255, 50, 60);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 500; ++x) top.Bitmap.Alpha.Set(x, y, std::uint8_t((x + y) & 255));
    top.BlendMode = bmOverlay;
    s.Append(top);
    const TRect r{0, 0, 700, 900};
    SetCompositeThreads(1);
    const auto one = Composite(s, r);
    SetCompositeThreads(4);
    const auto four = Composite(s, r);
    // The thread count is not an argument of CompositeRect and outlives the call, so it is set
    // back to 0 before the comparison and later tests do not run with 4.
    SetCompositeThreads(0);
    EXPECT_EQ(one, four);
}

// No background is passed in, so a pixel that no layer covers visibly must stay transparent, while
// the opaque red pixel brings its own alpha.
TEST(Compositor, FlattenForSavingKeepsAlphaUnion) {
    TLayerStack s;
    s.Append(Solid(2, 1, clWhite, 0));          // transparent background
    s.Append(Solid(1, 1, RGB(255, 0, 0), 255, 1, 0));
    const TLayerBitmap flat = FlattenForSaving(s);
    ASSERT_EQ(flat.Width(), 2);
    EXPECT_EQ(flat.Alpha.Get(0, 0), 0);
    EXPECT_EQ(flat.Alpha.Get(1, 0), 255);
    EXPECT_EQ(flat.Colour.GetColor(1, 0), RGB(255, 0, 0));
}

TEST(Compositor, TheExtentReachesEveryLayerAndLayersPastLayerZeroAreShown) {
    TLayerStack s;
    s.Append(Solid(4, 3, clBlack));
    s.Append(Solid(2, 2, clWhite, 255, 3, 2));  // reaches one column and one row past layer 0
    // The second layer starts at (3, 2) and is 2 by 2, so its exclusive right and bottom edges are
    // 5 and 4, against 4 and 3 for layer 0.
    const TRect e = PictureExtent(s);
    EXPECT_EQ(e.Left, 0);
    EXPECT_EQ(e.Top, 0);
    EXPECT_EQ(e.Right, 5);
    EXPECT_EQ(e.Bottom, 4);
    const auto out = Composite(s, e, RGB(1, 2, 3));
    EXPECT_EQ(out[3 * 5 + 4], 0xFFFFFFFFu);  // (4, 3): only the second layer is there
    EXPECT_EQ(out[3 * 5 + 0], 0xFF010203u);  // (0, 3): below layer 0, nothing: background
    EXPECT_EQ(out[0], 0xFF000000u);
}

TEST(Compositor, TheCheckerboardIsFixedToThePicture) {
    TLayerStack s;
    s.Append(Solid(2 * kCheckerCell, kCheckerCell + 2, clRed, 0));  // fully transparent
    TCompositeBackground checker;
    checker.Checker = true;
    const TRect all{0, 0, 2 * kCheckerCell, kCheckerCell + 2};
    std::vector<std::uint32_t> out(std::size_t(all.Width() * all.Height()));
    CompositeRect(s, all, out.data(), all.Width(), checker);
    // Captures the buffer by reference, so after the second composite below the same lambda reads
    // the new words.
    const auto at = [&](int x, int y) { return out[std::size_t(y * all.Width() + x)]; };
    EXPECT_EQ(at(0, 0), kCheckerDark);
    EXPECT_EQ(at(kCheckerCell - 1, kCheckerCell - 1), kCheckerDark);
    EXPECT_EQ(at(kCheckerCell, 0), kCheckerLight);
    EXPECT_EQ(at(0, kCheckerCell), kCheckerLight);
    // One square across and one down brings back the dark colour: squares whose column and row
    // numbers add up to an even number are dark.
    EXPECT_EQ(at(kCheckerCell, kCheckerCell + 1), kCheckerDark);
    // A part composited on its own gets the same squares (the pattern belongs to the
    // picture, not to the rectangle asked for).
    const TRect part{kCheckerCell - 1, 1, kCheckerCell + 1, 2};
    std::vector<std::uint32_t> two(2);
    CompositeRect(s, part, two.data(), 2, checker);
    // The two pixels lie on either side of a square boundary. A pattern counted from the corner of
    // the rectangle would put both in its first square and make them equal.
    EXPECT_EQ(two[0], kCheckerDark);
    EXPECT_EQ(two[1], kCheckerLight);
    // Opaque pixels cover it.
    s[0].Bitmap.Alpha.FillBytes(255);
    CompositeRect(s, all, out.data(), all.Width(), checker);
    // The layer was red all along, hidden by alpha 0, and raising the alpha alone brings the
    // colour out.
    EXPECT_EQ(at(kCheckerCell, 0), 0xFFFF0000u);
}
