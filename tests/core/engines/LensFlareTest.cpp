// The lens flare: where its elements go, how bright the glow gets, and the rendering against
// twelve black layers drawn with the canvas (circles from the largest down, rays over each
// other) and added over the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/engines/LensFlare.h"
#include "core/pixels/Canvas.h"

namespace lumivra {
namespace {

void AddLayer(TRaster& picture, const TRaster& layer) {
    for (std::size_t i = 0; i < picture.SizeBytes(); ++i)
        picture.Data()[i] = std::uint8_t(std::min(255, picture.Data()[i] + layer.Data()[i]));
}

// The flare as the layers define it.
TRaster RefRender(const TRaster& base, const TFlarePlan& plan) {
    TRaster out = base;
    for (int k = 0; k < kFlareElements; ++k) {
        const TFlareElement& e = plan.Elements[std::size_t(k)];
        TRaster layer(base.Width(), base.Height());
        TCanvas cv(layer);
        for (int i = e.Size + 3; i >= 0; --i) {
            const TColor c = FlareCircleColour(e, k == kFlareGlow, i, plan.Brightness);
            cv.PenColor = c;
            cv.BrushColor = c;
            cv.Ellipse(e.X - i, e.Y - i, e.X + i, e.Y + i);
        }
        AddLayer(out, layer);
    }
    TRaster rays(base.Width(), base.Height());
    TCanvas cv(rays);
    for (const TFlareRay& r : plan.Rays) {
        cv.PenColor = r.Colour;
        cv.MoveTo(r.From.X, r.From.Y);
        cv.LineTo(r.To.X, r.To.Y);
    }
    AddLayer(out, rays);
    return out;
}

TEST(LensFlare, ElementsLieBetweenTheMirrorPointAndTheSource) {
    struct TCase {
        int W, H;
        TPoint Source, Mirror;
    };
    const TCase cases[] = {{100, 80, {10, 20}, {90, 60}},
                           {101, 81, {50, 40}, {50, 40}},   // the centre is its own mirror
                           {64, 64, {0, 0}, {64, 64}},
                           {30, 200, {-40, 250}, {70, -50}}};
    TFlareRandom random(7);
    const TFlareElements elements = MakeFlareElements(random);
    for (const TCase& c : cases)
        for (int run = 0; run < 5; ++run) {
            TLensFlareSettings s;
            s.Source = c.Source;
            const TFlarePlan plan = PlanLensFlare(c.W, c.H, s, elements, random);
            EXPECT_EQ(plan.Mirror, c.Mirror);
            EXPECT_EQ(plan.Elements[0].X, c.Mirror.X);
            EXPECT_EQ(plan.Elements[0].Y, c.Mirror.Y);
            EXPECT_EQ(plan.Elements[1].X, c.Mirror.X);
            EXPECT_EQ(plan.Elements[1].Y, c.Mirror.Y);
            EXPECT_EQ(plan.Elements[kFlareGlow].X, c.Source.X);
            EXPECT_EQ(plan.Elements[kFlareGlow].Y, c.Source.Y);
            // Element k sits at t / 10 of the way, t < k.
            for (int k = 2; k < kFlareGlow; ++k) {
                const TFlareElement& e = plan.Elements[std::size_t(k)];
                bool found = false;
                for (int t = 0; t < k && !found; ++t)
                    found = e.X == c.Mirror.X + int(std::nearbyint((c.Source.X - c.Mirror.X) * t / 10.0)) &&
                            e.Y == c.Mirror.Y + int(std::nearbyint((c.Source.Y - c.Mirror.Y) * t / 10.0));
                EXPECT_TRUE(found) << "element " << k;
            }
            EXPECT_EQ(plan.Rays.size(), 63u);
        }
}

TEST(LensFlare, ElementColoursAndSizes) {
    TFlareRandom random(12345);
    const TFlareElements e = MakeFlareElements(random);
    for (int k = 0; k < kFlareElements; ++k) {
        EXPECT_LE(e[std::size_t(k)].Red, 199);
        EXPECT_LE(e[std::size_t(k)].Green, 199);
        EXPECT_EQ(e[std::size_t(k)].Blue, (e[std::size_t(k)].Red + e[std::size_t(k)].Green) / 2);
        if (k < kFlareGlow) {
            EXPECT_TRUE(e[std::size_t(k)].Size >= 10 && e[std::size_t(k)].Size < 60);
        }
    }
    EXPECT_EQ(e[kFlareGlow].Size, 150);
    // The glow's size is the radius setting times 30 at every drawing.
    TLensFlareSettings s;
    s.Radius = 4;
    EXPECT_EQ(PlanLensFlare(50, 50, s, e, random).Elements[kFlareGlow].Size, 120);
}

TEST(LensFlare, GlowCentreAtLowestAndHighestBrightness) {
    // The pixel at the glow's centre lies in the circle of radius 1: round(c - c / S) times
    // B / 2. At brightness 1 that is at most half the colour; at 30 every channel from 18 up
    // saturates.
    TFlareElement glow;
    glow.Size = 30;
    for (int c = 0; c < 200; ++c) {
        glow.Red = glow.Green = glow.Blue = c;
        const TColor dim = FlareCircleColour(glow, true, 1, 1);
        EXPECT_LE(GetRValue(dim), (c + 1) / 2) << c;
        const TColor bright = FlareCircleColour(glow, true, 1, 30);
        if (c >= 18) {
            EXPECT_EQ(GetRValue(bright), 255) << c;
        }
    }
    // Rendered alone on black: the centre pixel is exactly that circle's colour, the three
    // outermost circles are black.
    TFlareRandom random(3);
    TFlareElements e = MakeFlareElements(random);
    TLensFlareSettings s;
    s.Source = {40, 30};
    s.Brightness = 30;
    TFlarePlan plan = PlanLensFlare(81, 61, s, e, random);
    plan.Rays.clear();
    for (int k = 0; k < kFlareGlow; ++k) plan.Elements[std::size_t(k)].X = -1000;  // out of the picture
    TRaster pic(81, 61);
    RenderLensFlare(pic, plan);
    const TFlareElement& g = plan.Elements[kFlareGlow];
    EXPECT_EQ(pic.GetColor(40, 30), FlareCircleColour(g, true, 1, 30));
    EXPECT_EQ(FlareCircleColour(g, true, g.Size + 1, 30), clBlack);
    EXPECT_EQ(FlareCircleColour(g, true, g.Size + 3, 30), clBlack);
}

TEST(LensFlare, RingsAreDarkInsideAndFadeOutside) {
    TFlareElement ring;
    ring.Size = 20;
    ring.Red = 150, ring.Green = 90, ring.Blue = 120;
    // q = 30 / 30 = 1: the edge circle has the full colour, the middle nothing, and the three
    // outer circles two thirds, one third and nothing.
    EXPECT_EQ(FlareCircleColour(ring, false, 0, 30), clBlack);
    EXPECT_EQ(FlareCircleColour(ring, false, 20, 30), RGB(150, 90, 120));
    EXPECT_EQ(FlareCircleColour(ring, false, 21, 30), RGB(100, 60, 80));
    EXPECT_EQ(FlareCircleColour(ring, false, 22, 30), RGB(50, 30, 40));
    EXPECT_EQ(FlareCircleColour(ring, false, 23, 30), clBlack);
    EXPECT_EQ(FlareCircleColour(ring, false, 10, 30), RGB(75, 45, 60));
    // Brightness 1: q = 1/30 in single precision; 150 * q * 20 / 20 = 5.
    EXPECT_EQ(FlareCircleColour(ring, false, 20, 1), RGB(5, 3, 4));
}

TEST(LensFlare, RenderEqualsTheLayersDrawnWithTheCanvas) {
    struct TCase {
        int W, H;
        TPoint Source;
        int Brightness, Radius, Rays, Length;
    };
    const TCase cases[] = {{61, 47, {10, 12}, 5, 1, 3, 20},
                           {40, 40, {20, 20}, 30, 1, 7, 35},
                           {50, 33, {-5, 40}, 12, 2, 20, 60},
                           {1, 1, {0, 0}, 1, 1, 3, 1}};
    for (const TCase& c : cases) {
        TFlareRandom random(99);
        TFlareElements e = MakeFlareElements(random);
        TLensFlareSettings s;
        s.Source = c.Source;
        s.Brightness = c.Brightness;
        s.Radius = c.Radius;
        s.Rays = c.Rays;
        s.RaysLength = c.Length;
        const TFlarePlan plan = PlanLensFlare(c.W, c.H, s, e, random);
        TRaster base(c.W, c.H);
        for (std::size_t i = 0; i < base.SizeBytes(); ++i) base.Data()[i] = std::uint8_t((i * 37) % 256);
        TRaster got = base;
        RenderLensFlare(got, plan);
        EXPECT_EQ(got, RefRender(base, plan)) << c.W << "x" << c.H;
    }
}

TEST(LensFlare, SameSeedSameFlare) {
    auto draw = [](std::uint32_t seed) {
        TFlareRandom random(seed);
        const TFlareElements e = MakeFlareElements(random);
        TLensFlareSettings s;
        s.Source = {30, 10};
        TRaster pic(64, 48, RGB(20, 40, 60));
        RenderLensFlare(pic, PlanLensFlare(64, 48, s, e, random));
        return pic;
    };
    EXPECT_EQ(draw(5), draw(5));
    EXPECT_NE(draw(5), draw(6));
}

} // namespace
} // namespace lumivra
