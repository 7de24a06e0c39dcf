// The distortion and artistic effects through the dispatcher: every key reaches its effect
// with its parameters in the right places, and every parameter the dialogs allow (1..255)
// runs on small and odd-sized rasters without touching memory outside them (this file is
// run under AddressSanitizer with the other core tests).
#include <gtest/gtest.h>

#include "EffectTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/effects/Artistic.h"
#include "core/effects/BitmapFX.h"
#include "core/effects/Distortion.h"
#include "core/pixels/Random.h"

using namespace lumivra;
using namespace lumivra::test;

namespace {

struct TKey {
    const char* Name;  // as the menu passes it
    int Params;        // how many parameters the effect uses
    // The effect called directly with the dispatcher's rounded parameters.
    std::function<void(TRaster&, int, int, int)> Direct;
};

const std::vector<TKey>& Keys() {
    static const std::vector<TKey> keys = {
        {"Mosaic", 1, [](TRaster& r, int a, int, int) { Mosaic(r, a); }},
        {"Trace", 1, [](TRaster& r, int a, int, int) { Trace(r, a); }},
        {"Marble", 3, [](TRaster& r, int a, int b, int c) { TRaster s = r; Marble(s, r, a, b, c); }},
        {"Spray", 1, [](TRaster& r, int a, int, int) { Spray(r, a); }},
        {"Gravure", 2, [](TRaster& r, int a, int b, int) { Gravure(r, a, b); }},
        {"Triangles", 1, [](TRaster& r, int a, int, int) { Triangles(r, a); }},
        {"Canvas", 2, [](TRaster& r, int a, int b, int) { CanvasTexture(r, a, b); }},
        {"Glass", 2, [](TRaster& r, int a, int b, int) { Glass(r, a, b); }},
        {"RippleRandom", 1, nullptr},  // reseeds from the clock: not comparable
        {"RippleTooth", 1, [](TRaster& r, int a, int, int) { RippleTooth(r, a); }},
        {"RippleTriangle", 1, [](TRaster& r, int a, int, int) { RippleTriangle(r, a); }},
        {"MaskMandelbrot", 1, [](TRaster& r, int a, int, int) { MaskMandelbrot(r, a); }},
        {"Wave", 3, [](TRaster& r, int a, int b, int c) { Wave(r, a, b, c); }},
        {"Fish Eye", 1, [](TRaster& r, int a, int, int) { TRaster s = r; FishEye(s, r, a); }},
        {"Zoom", 1, [](TRaster& r, int a, int, int) { ZoomBlur(r, a); }},
        {"Newspaper", 2, [](TRaster& r, int, int b, int) { Newspaper(r, b); }},
        {"Move", 2, [](TRaster& r, int a, int b, int) { MotionBlur(r, a, b); }},
        {"Radial", 1, [](TRaster& r, int a, int, int) { RadialBlur(r, a); }},
        {"Twist", 1, [](TRaster& r, int a, int, int) { TRaster s = r; Twist(s, r, a); }},
        {"Offset", 2, [](TRaster& r, int a, int b, int) { Offset(r, a, b); }},
        {"Seamless", 1, [](TRaster& r, int a, int, int) { Seamless(r, std::uint8_t(a)); }},
    };
    return keys;
}

} // namespace

TEST(NamedEffects, EveryDistortionAndArtisticKeyReachesItsEffect) {
    const std::vector<std::string> table = NamedEffectKeys();
    // Parameters chosen so that each effect visibly changes a 23 x 17 noise raster, passed
    // as reals that round (ties to even) to 4, 3 and 1.
    const double p1 = 4.4, p2 = 2.5, p3 = 1.2;
    for (const TKey& k : Keys()) {
        std::string upper = k.Name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(std::find(table.begin(), table.end(), upper), table.end()) << k.Name;
        if (!k.Direct) continue;
        const TRaster src = RandNoise(23, 17, 3);
        TRaster named = src, direct = src;
        SetRandSeed(77);
        ApplyNamedEffect(k.Name, named, p1, p2, p3, 99);
        SetRandSeed(77);
        k.Direct(direct, 4, 2, 1);
        EXPECT_EQ(named, direct) << k.Name;
        EXPECT_NE(named, src) << k.Name << " changed nothing";
    }
}

TEST(NamedEffects, RandomRippleThroughTheDispatcher) {
    // Rows of one value each: the ripple only moves pixels down within their column.
    TRaster r(10, 8);
    for (int y = 0; y < 8; ++y) std::fill(r.Row(y), r.Row(y) + r.Stride(), std::uint8_t(y * 30));
    ApplyNamedEffect("RIPPLERANDOM", r, 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_LE(r.Pixel(x, y)[0] / 30, y);
}

// Every effect, every parameter 1..255 in each of its places (the others held at 1 and
// 255), on rasters from 1 x 1 to small odd sizes. Out-of-range access shows up
// under AddressSanitizer; here the size must at least survive.
TEST(NamedEffects, EveryParameterOnSmallAndOddRasters) {
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 6}, {7, 1}, {2, 2}, {3, 5}, {13, 9}};
    const int others[] = {1, 255};
    for (const TKey& k : Keys()) {
        for (auto [w, h] : sizes) {
            const TRaster src = RandNoise(w, h, unsigned(w * 31 + h));
            auto run = [&](double a, double b, double c) {
                TRaster r = src;
                ApplyNamedEffect(k.Name, r, a, b, c);
                ASSERT_EQ(r.Width(), w) << k.Name;
                ASSERT_EQ(r.Height(), h) << k.Name;
            };
            for (int place = 0; place < k.Params; ++place)
                for (int v = 1; v <= 255; ++v)
                    for (int o : others) {
                        double p[3] = {double(o), double(o), double(o)};
                        p[place] = v;
                        // Marble's style and wave's style also take values past their range.
                        run(p[0], p[1], p[2]);
                    }
        }
    }
}
