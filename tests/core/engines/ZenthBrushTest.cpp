#include "core/engines/ZenthBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/effects/Artistic.h"
#include "core/effects/GBlur2.h"
#include "core/pixels/Random.h"

namespace lumivra {
namespace {

// A brush with a black (fully painting) tip of w x h and no jitter.
TZenthBrush SolidBrush(int w, int h, TColor colour = clRed) {
    TZenthBrush b;
    b.Width = w;
    b.Height = h;
    b.Jitter = 0;
    b.Color = colour;
    b.PrepareFromPicture(TRaster(200, 200, clBlack));
    return b;
}

// Bounding box of pixels whose colour differs from `background`.
TRect PaintedBox(const TLayerBitmap& l, TColor background) {
    TRect r{1 << 30, 1 << 30, -1, -1};
    for (int y = 0; y < l.Height(); ++y)
        for (int x = 0; x < l.Width(); ++x)
            if (l.Colour.GetColor(x, y) != background) r = {std::min(r.Left, x), std::min(r.Top, y),
                                                             std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
    return r.Right < 0 ? TRect{} : r;
}

TEST(ZenthBrush, DefaultsAndTipPicture) {
    const TZenthBrush b;
    EXPECT_EQ(b.Width, 20);
    EXPECT_EQ(b.Opacity, 255);
    EXPECT_EQ(b.Jitter, 1);
    EXPECT_EQ(b.Spacing, 5);
    EXPECT_EQ(b.Mode, "Color");
    EXPECT_EQ(b.GradientLength, 100);
    EXPECT_EQ(b.FilterAmount, 5);
    ASSERT_EQ(b.Gradient.Count(), 2);
    EXPECT_EQ(b.Gradient.Stops[0].Opacity, 255);

    // Opacity 255 minus red; only the top-left 200 x 200 of a larger picture is used.
    TRaster pic(300, 250, clWhite);
    pic.SetColor(0, 0, RGB(55, 0, 0));
    pic.SetColor(199, 199, clBlack);
    pic.SetColor(250, 10, clBlack);
    TZenthBrush t;
    t.PrepareFromPicture(pic);
    EXPECT_EQ(t.TipSource().Width(), 200);
    EXPECT_EQ(t.TipSource().Alpha.Get(0, 0), 200);
    EXPECT_EQ(t.TipSource().Alpha.Get(199, 199), 255);
    EXPECT_EQ(t.TipSource().Alpha.Get(1, 0), 0);
    EXPECT_EQ(t.TipSource().Colour.GetColor(5, 5), clRed);
}

TEST(ZenthBrush, TipIsScaledIntoTheMiddle) {
    // Left half black, right half white.
    TRaster pic(200, 200, clWhite);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x) pic.SetColor(x, y, clBlack);
    TZenthBrush b;
    b.Width = 100;
    b.Height = 60;
    b.PrepareFromPicture(pic);
    const TByteMap& a = b.Tip().Alpha;
    EXPECT_EQ(a.Get(50, 70), 255);
    EXPECT_EQ(a.Get(99, 129), 255);
    EXPECT_EQ(a.Get(100, 100), 0);
    EXPECT_EQ(a.Get(49, 100), 0);   // left of the 100 x 60 box
    EXPECT_EQ(a.Get(60, 69), 0);    // above it
    EXPECT_EQ(a.Get(60, 130), 0);   // below it
    EXPECT_EQ(b.Tip().Colour.GetColor(60, 100), clBlack);  // tinted with the brush colour

    // Three columns: the middle one covers both halves equally.
    b.Width = 3;
    b.Height = 1;
    b.RebuildTip();
    EXPECT_EQ(b.Tip().Alpha.Get(98, 99), 255);
    EXPECT_EQ(b.Tip().Alpha.Get(99, 99), 128);
    EXPECT_EQ(b.Tip().Alpha.Get(100, 99), 0);
}

TEST(ZenthBrush, WhiteTipPaintsNothingBlackTipPaintsItsRectangle) {
    TZenthBrush white;
    white.Jitter = 0;
    white.PrepareFromPicture(TRaster(200, 200, clWhite));
    TLayerBitmap layer(100, 100, clWhite, 0);
    white.Stamp(layer, 50, 50);
    EXPECT_EQ(layer, TLayerBitmap(100, 100, clWhite, 0));

    TZenthBrush black = SolidBrush(20, 10);
    black.Stamp(layer, 50, 50);
    EXPECT_EQ(PaintedBox(layer, clWhite), (TRect{40, 45, 60, 55}));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 40 && x < 60 && y >= 45 && y < 55;
            ASSERT_EQ(layer.Colour.GetColor(x, y), inside ? clRed : clWhite) << x << "," << y;
            ASSERT_EQ(layer.Alpha.Get(x, y), inside ? 255 : 0) << x << "," << y;  // painted area opaque
        }
}

TEST(ZenthBrush, OpacityWeighsTheDabButNotTheAlphaRaise) {
    // A soft tip: opacity grows from 0 on the left to 255 on the right.
    TRaster pic(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) pic.SetColor(x, y, RGB(std::uint8_t(255 - x * 255 / 199), 0, 0));
    TZenthBrush b;
    b.Jitter = 0;
    b.Width = b.Height = 200;
    b.Opacity = 128;
    b.Color = clBlack;
    b.PrepareFromPicture(pic);
    TLayerBitmap layer(200, 200, clWhite, 0);
    b.Stamp(layer, 100, 100);
    for (const int x : {0, 50, 199}) {
        const int tip = b.Tip().Alpha.Get(x, 30);
        EXPECT_EQ(tip, x * 255 / 199);
        EXPECT_EQ(layer.Alpha.Get(x, 30), tip) << x;
        EXPECT_EQ(layer.Colour.Pixel(x, 30)[0], (255 * (65025 - tip * 128) + 32512) / 65025) << x;
    }
    // Alpha only rises.
    layer.Alpha.FillBytes(250);
    b.Stamp(layer, 100, 100);
    EXPECT_EQ(layer.Alpha.Get(0, 30), 250);
    EXPECT_EQ(layer.Alpha.Get(199, 30), 255);
}

TEST(ZenthBrush, StampsPartlyOrWhollyOutsideTheLayer) {
    TZenthBrush b = SolidBrush(30, 30);
    for (const std::string mode : {"Color", "Blur", "Sharpen", "Gradient"}) {
        b.Mode = mode;
        TLayerBitmap layer(10, 8, clWhite, 0);
        for (const TPoint p : {TPoint{0, 0}, TPoint{-14, 3}, TPoint{9, 7}, TPoint{-500, -500}, TPoint{24, 22},
                               TPoint{5, 100000}})
            b.Stamp(layer, p.X, p.Y);
        if (mode == "Color") {
            EXPECT_EQ(layer.Colour.GetColor(0, 0), clRed);
            EXPECT_EQ(layer.Alpha.Get(9, 7), 255);
        }
    }
    TLayerBitmap empty;
    b.Mode = "Color";
    b.Stamp(empty, 0, 0);
}

TEST(ZenthBrush, JitterMovesByRandomHalf) {
    // A 2 x 2 tip covers (x - 1 .. x, y - 1 .. y).
    TZenthBrush b = SolidBrush(2, 2);
    b.Jitter = 1;  // R(0) = 0: never moves (the generator still advances)
    SetRandSeed(0);
    for (int i = 0; i < 5; ++i) {
        TLayerBitmap layer(20, 20, clWhite, 0);
        b.Stamp(layer, 10, 10);
        EXPECT_EQ(PaintedBox(layer, clWhite), (TRect{9, 9, 11, 11}));
    }
    EXPECT_NE(GetRandSeed(), 0u);

    b.Jitter = 4;
    std::set<int> dxs, dys;
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t seed = GetRandSeed();
        TLayerBitmap layer(20, 20, clWhite, 0);
        b.Stamp(layer, 10, 10);
        const TRect r = PaintedBox(layer, clWhite);
        const int dx = r.Left - 9, dy = r.Top - 9;
        dxs.insert(dx);
        dys.insert(dy);
        SetRandSeed(seed);  // x first, then y, from the shared generator
        EXPECT_EQ(dx, int(Random(2)) - 2);
        EXPECT_EQ(dy, int(Random(2)) - 2);
    }
    EXPECT_EQ(dxs, (std::set<int>{-2, -1}));
    EXPECT_EQ(dys, (std::set<int>{-2, -1}));
}

TEST(ZenthBrush, StrokeSpacing) {
    // 1 x 1 tips paint the pixel left of and above the dab's centre.
    TZenthBrush b = SolidBrush(1, 1);
    TLayerBitmap layer(40, 3, clWhite, 0);
    b.Stroke(layer, {10, 2}, {22, 2});
    std::vector<int> painted;
    for (int x = 0; x < 40; ++x)
        if (layer.Colour.GetColor(x, 1) != clWhite) painted.push_back(x + 1);
    EXPECT_EQ(painted, (std::vector<int>{15, 20, 22}));  // 5, 10 and 12 from the start

    TLayerBitmap still(40, 3, clWhite, 0);
    b.Stroke(still, {10, 2}, {10, 2});  // no move: no dab
    EXPECT_EQ(still, TLayerBitmap(40, 3, clWhite, 0));

    // A diagonal of length 10 (6, 8) with spacing 20: one dab, on the end point.
    TLayerBitmap diag(40, 40, clWhite, 0);
    b.Spacing = 20;
    b.Stroke(diag, {5, 5}, {11, 13});
    EXPECT_EQ(PaintedBox(diag, clWhite), (TRect{10, 12, 11, 13}));

    // A spacing of 0 still ends.
    b.Spacing = 0;
    TLayerBitmap zero(40, 3, clWhite, 0);
    b.Stroke(zero, {0, 2}, {30, 2});
    EXPECT_EQ(PaintedBox(zero, clWhite), (TRect{0, 1, 30, 2}));
}

TEST(ZenthBrush, GradientModeStepsThroughTheGradient) {
    TZenthBrush b = SolidBrush(1, 1);
    b.Mode = "Gradient";
    b.Gradient.Stops = {{0, 0, 0, 255, 0}, {255, 255, 255, 255, 100}};
    b.GradientLength = 4;
    // Steps 1, 2, 3, 4, 0, 1: positions 25, 50, 75, 100, 0, 25.
    const int levels[] = {63, 127, 191, 255, 0, 63};
    TLayerBitmap layer(10, 2, clBlue, 0);
    for (int i = 0; i < 6; ++i) b.Stamp(layer, i + 1, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(layer.Colour.GetColor(i, 0), RGB(levels[i], levels[i], levels[i])) << i;
    EXPECT_EQ(b.GradientStep, 1);
    EXPECT_EQ(b.Color, clRed);  // the foreground colour is untouched

    // Length 0: every dab takes position 0.
    b.GradientLength = 0;
    b.Gradient.Stops[0].Red = 90;
    for (int i = 0; i < 3; ++i) b.Stamp(layer, i + 1, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(layer.Colour.GetColor(i, 1), RGB(90, 0, 0));
    EXPECT_EQ(b.GradientStep, 0);
}

// A layer with a busy pattern for the filter modes.
TLayerBitmap Pattern(int w, int h) {
    TLayerBitmap l(w, h, clBlack, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            l.Colour.SetColor(x, y, RGB(std::uint8_t((x * 37 + y * 11) % 256), std::uint8_t((x ^ y) * 9), 128));
    return l;
}

TEST(ZenthBrush, BlurAndSharpenOnlyWhereTheTipIsOpaque) {
    // Tip: left half paints, right half does not.
    TRaster pic(200, 200, clWhite);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x) pic.SetColor(x, y, clBlack);
    for (const bool sharpen : {false, true}) {
        TZenthBrush b;
        b.Jitter = 0;
        b.Width = b.Height = 20;
        b.Mode = sharpen ? "Sharpen" : "Blur";
        b.PrepareFromPicture(pic);
        const TLayerBitmap before = Pattern(60, 60);
        TLayerBitmap layer = before;
        b.Stamp(layer, 30, 30);

        TRaster patch(20, 20);  // what the filter makes of the 20 x 20 area at (20, 20)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) patch.SetColor(x, y, before.Colour.GetColor(20 + x, 20 + y));
        if (sharpen)
            SharpenKernel(patch);
        else
            GaussianBlur(patch, 0.5);
        int changed = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool under = x >= 20 && x < 30 && y >= 20 && y < 40;  // the opaque half
                const TColor want = under ? patch.GetColor(x - 20, y - 20) : before.Colour.GetColor(x, y);
                ASSERT_EQ(layer.Colour.GetColor(x, y), want) << b.Mode << " " << x << "," << y;
                changed += want != before.Colour.GetColor(x, y);
            }
        EXPECT_GT(changed, 100) << b.Mode;
        EXPECT_EQ(layer.Alpha, before.Alpha);  // the filter modes leave alpha alone
    }
}

TEST(ZenthBrush, AssignAndPreviews) {
    TZenthBrush a = SolidBrush(30, 12, clLime);
    a.Mode = "Gradient";
    a.GradientStep = 3;
    a.Gradient.Name = "copy me";
    TZenthBrush b;
    b.Assign(a);
    EXPECT_EQ(b.Width, 30);
    EXPECT_EQ(b.Mode, "Gradient");
    EXPECT_EQ(b.Gradient.Name, "copy me");
    EXPECT_EQ(b.Tip(), a.Tip());
    EXPECT_EQ(b.TipSource(), a.TipSource());

    TZenthBrush p = SolidBrush(50, 50, clBlue);
    TLayerBitmap preview(22, 22, clWhite, 255);
    p.DrawPreviewStamp(preview);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) {
            ASSERT_EQ(preview.Colour.GetColor(x, y), clBlue);
            ASSERT_EQ(preview.Alpha.Get(x, y), 255) << x << "," << y;
        }
    EXPECT_EQ(p.Width, 50);
    EXPECT_EQ(p.Tip().Alpha.Get(75, 75), 255);  // rebuilt at its own size
    EXPECT_EQ(p.Tip().Alpha.Get(74, 74), 0);

    TLayerBitmap editor(300, 60, clBlack, 255);
    p.Width = p.Height = 10;
    p.RebuildTip();
    p.DrawEditorPreview(editor, 0xF0F0F0);
    EXPECT_EQ(editor.Colour.GetColor(0, 0), 0xF0F0F0u);
    EXPECT_EQ(editor.Colour.GetColor(40, int(15 * std::sin(40 / 25.0)) + 30), clBlue);  // first dab at 10 + 30
    EXPECT_EQ(editor.Colour.GetColor(299 - 30, 30), 0xF0F0F0u);
}

} // namespace
} // namespace lumivra
