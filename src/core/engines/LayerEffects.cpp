#include "core/engines/LayerEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/effects/Artistic.h"
#include "core/effects/EffectThreads.h"
#include "core/effects/GBlur2.h"
#include "core/pixels/Canvas.h"
#include "core/pixels/ColourSpace.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {

// Blurs up to three byte maps of one size with one pass of the Gaussian blur: each map
// rides in one channel of a raster, and the blur never mixes channels.
void BlurMaps(std::initializer_list<TByteMap*> maps, double radius) {
    if (maps.size() == 0 || maps.size() > 3) return;
    const TByteMap& first = **maps.begin();
    if (first.Empty() || !(radius > 0)) return;
    const std::size_t n = std::size_t(first.Width()) * std::size_t(first.Height());
    TRaster packed(first.Width(), first.Height());
    std::uint8_t* d = packed.Data();
    int channel = 0;
    for (TByteMap* m : maps) {
        const std::uint8_t* s = m->Data();
        for (std::size_t i = 0; i < n; ++i) d[i * 3 + std::size_t(channel)] = s[i];
        ++channel;
    }
    GaussianBlur(packed, radius);
    channel = 0;
    for (TByteMap* m : maps) {
        std::uint8_t* t = m->Data();
        for (std::size_t i = 0; i < n; ++i) t[i] = d[i * 3 + std::size_t(channel)];
        ++channel;
    }
}

// The colour a gradient step uses when its position lies beyond the last stop and no step
// before it found one: the colour of the last stop (what a position clamped to the stops
// would give). Black and opaque for a gradient without stops.
TGradientColor FallbackColour(const TZenthGradient& gradient) {
    if (gradient.Stops.empty()) return {0, 0, 0, 255};
    const TGradientStop& s = gradient.Stops.back();
    return {ClampByte(s.Red), ClampByte(s.Green), ClampByte(s.Blue), ClampByte(s.Opacity)};
}

// Channels of a gradient answer as a colour value, each limited to a byte (files may hold
// other values).
TColor GradientRgb(const TGradientColor& c) {
    return RGB(std::uint8_t(ClampByte(c.Red)), std::uint8_t(ClampByte(c.Green)), std::uint8_t(ClampByte(c.Blue)));
}

// The emboss of the colours against the alpha (shared by Emboss and Chrome).
void EmbossColours(TRaster& colour, const TByteMap& alpha, int angle, int width, int opacity, int blur) {
    if (colour.Empty()) return;
    const int w = colour.Width(), h = colour.Height();
    const TPoint o = EmbossOffset(angle, width);
    TByteMap lit = alpha, shade = alpha;
    TCanvas(lit).Draw(o.X, o.Y, alpha);
    TCanvas(shade).Draw(-o.X, -o.Y, alpha);
    BlurMaps({&lit, &shade}, blur);
    ParallelRows(
        h,
        [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* p = colour.Row(y);
                const std::uint8_t* a = alpha.Row(y);
                const std::uint8_t* s1 = lit.Row(y);
                const std::uint8_t* s2 = shade.Row(y);
                for (int x = 0; x < w; ++x, p += 3) {
                    // p * (A - S) / 100 is an exact quotient of integers before rounding.
                    const int up = int(RoundEven(double(opacity) * (int(a[x]) - int(s1[x])) / 100.0));
                    const int down = int(RoundEven(double(opacity) * (int(a[x]) - int(s2[x])) / 100.0));
                    int hh, ss, vv, r, g, b;
                    RgbToHsv(p[2], p[1], p[0], hh, ss, vv);
                    HsvToRgb(hh, ss, ClampByte(vv + up), r, g, b);
                    RgbToHsv(r, g, b, hh, ss, vv);
                    HsvToRgb(hh, ss, ClampByte(vv - down), r, g, b);
                    p[0] = std::uint8_t(b);
                    p[1] = std::uint8_t(g);
                    p[2] = std::uint8_t(r);
                }
            }
        },
        std::int64_t(w) * 64);
}

} // namespace

void Texturize(TLayerBitmap& bitmap, const TRaster& texture, int scale, int opaque) {
    TextureOverlay(bitmap.Colour, texture, opaque, scale);
}

TPoint EmbossOffset(int angle, int width) {
    const double theta = angle / 59.2;
    return {int(RoundEven(width * std::cos(theta))), int(RoundEven(width * std::sin(theta)))};
}

void Emboss(TLayerBitmap& bitmap, int angle, int width, int opacity, int blur) {
    EmbossColours(bitmap.Colour, bitmap.Alpha, angle, width, opacity, blur);
}

void Chrome(TLayerBitmap& bitmap, int angle, int width, int opacity, int blur) {
    if (bitmap.Empty()) return;
    TRaster embossed = bitmap.Colour;
    EmbossColours(embossed, bitmap.Alpha, angle, width, opacity, blur);
    std::uint8_t* c = bitmap.Colour.Data();
    const std::uint8_t* e = embossed.Data();
    const std::size_t n = bitmap.Colour.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3) {
        const int g = std::abs(int(e[i]) - int(c[i])) + std::abs(int(e[i + 1]) - int(c[i + 1])) +
                      std::abs(int(e[i + 2]) - int(c[i + 2])) + 30;
        c[i] = c[i + 1] = c[i + 2] = std::uint8_t(ClampByte(g));
    }
}

void OutlinePass(TLayerBitmap& bitmap, TColor colour, int value) {
    if (bitmap.Empty()) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    const TByteMap& alpha = bitmap.Alpha;
    // The four scans only read the alpha, and the previous value of each is simply the pixel
    // visited before (the end of the previous line at a line's start, the pixel itself at the
    // very first), so one pass in row order can test all four. The pixels to paint are
    // gathered first and painted afterwards, so the alpha the scans read is the old one.
    std::vector<std::uint32_t> marks;
    auto mark = [&](int x, int y) {
        x = ClampRange(x, 0, w - 1);
        y = ClampRange(y, 0, h - 1);
        marks.push_back(std::uint32_t(y) * std::uint32_t(w) + std::uint32_t(x));
    };
    const std::uint8_t* lastRow = alpha.Row(h - 1);
    const std::uint8_t* firstRow = alpha.Row(0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = alpha.Row(y);
        const std::uint8_t* up = y > 0 ? alpha.Row(y - 1) : nullptr;
        const std::uint8_t* down = y < h - 1 ? alpha.Row(y + 1) : nullptr;
        for (int x = 0; x < w; ++x) {
            const int a = row[x];
            if (a <= 128) continue;  // no jump of more than 128 can end here
            // Rows left to right.
            const int lr = x > 0 ? row[x - 1] : (up ? up[w - 1] : a);
            if (a - lr > 128) mark(x - 1, y - 1), mark(x - 1, y), mark(x - 1, y + 1);
            // Columns top to bottom.
            const int tb = up ? up[x] : (x > 0 ? lastRow[x - 1] : a);
            if (a - tb > 128) mark(x - 1, y - 1), mark(x, y - 1), mark(x + 1, y - 1);
            // Rows right to left.
            const int rl = x < w - 1 ? row[x + 1] : (up ? up[0] : a);
            if (a - rl > 128) mark(x + 1, y - 1), mark(x + 1, y), mark(x + 1, y + 1);
            // Columns bottom to top.
            const int bt = down ? down[x] : (x > 0 ? firstRow[x - 1] : a);
            if (a - bt > 128) mark(x - 1, y + 1), mark(x, y + 1), mark(x + 1, y + 1);
        }
    }
    // Painted pixels inside the shape (alpha not 0) keep their colour; all take the value.
    std::uint8_t* c = bitmap.Colour.Data();
    const std::uint8_t cb = GetBValue(colour), cg = GetGValue(colour), cr = GetRValue(colour);
    for (std::uint32_t p : marks) {
        if (alpha.Data()[p] != 0) continue;
        c[std::size_t(p) * 3] = cb;
        c[std::size_t(p) * 3 + 1] = cg;
        c[std::size_t(p) * 3 + 2] = cr;
    }
    const std::uint8_t v = std::uint8_t(ClampByte(value));
    for (std::uint32_t p : marks) bitmap.Alpha.Data()[p] = v;
}

void Outline(TLayerBitmap& bitmap, int width, TColor colour, const TLayerFxProgress& progress) {
    for (int i = 0; i < width; ++i) {
        OutlinePass(bitmap, colour, 255);
        if (progress) progress((i + 1) * 100 / width);
    }
}

void GradientEdges(TLayerBitmap& bitmap, const TZenthGradient& gradient, int rings, bool inverse,
                   const TLayerFxProgress& progress) {
    TGradientColor c = FallbackColour(gradient);
    for (int i = 0; i < rings; ++i) {
        double position = double(rings - i) * 100.0 / rings;
        if (inverse) position = 100.0 - position;
        gradient.ColorAt(position, c);  // beyond the last stop: the previous colour stays
        OutlinePass(bitmap, GradientRgb(c), ClampByte(c.Opacity));
        if (progress) progress((i + 1) * 100 / rings);
    }
}

void Backlight(TLayerBitmap& bitmap, const TZenthGradient& gradient, int angle, int distance, int expand, int blur,
               int spacing, const TLayerFxProgress& progress) {
    if (bitmap.Empty()) return;
    spacing = std::max(spacing, 1);  // a step must move on
    const int w = bitmap.Width(), h = bitmap.Height();
    TByteMap glow = bitmap.Alpha;
    BlurMaps({&glow}, blur);
    TByteMap work = bitmap.Alpha;
    const double theta = angle / 57.0;
    const long long dw = RoundEven(double(w) * (expand + 100) / 100.0);
    const long long dh = RoundEven(double(h) * (expand + 100) / 100.0);
    TGradientColor c = FallbackColour(gradient);
    std::vector<int> mapX(static_cast<std::size_t>(w));
    for (int k = 0; k < distance;) {
        k += spacing;
        gradient.ColorAt(double(k) / distance * 100.0, c);  // beyond the last stop: keeps c
        const int limit = ClampByte(c.Opacity);
        const std::uint8_t cb = std::uint8_t(ClampByte(c.Blue)), cg = std::uint8_t(ClampByte(c.Green)),
                           cr = std::uint8_t(ClampByte(c.Red));
        const long long ox = -RoundEven(std::cos(theta) * k / 2.0);
        const long long oy = -RoundEven(std::sin(theta) * k / 2.0);
        // The blurred alpha stretched (nearest pixel, as a stretch-draw maps it) over the
        // rectangle (ox, oy)-(ox + dw, oy + dh); the work map keeps its pixels outside it.
        const bool stretched = dw > 0 && dh > 0;
        const long long x0 = std::max<long long>(ox, 0), x1 = std::min<long long>(ox + dw, w);
        const long long y0 = std::max<long long>(oy, 0), y1 = std::min<long long>(oy + dh, h);
        for (long long x = x0; x < x1; ++x) mapX[std::size_t(x)] = int(((x - ox) * w) / dw);
        ParallelRows(
            h,
            [&](int first, int last) {
                for (int y = first; y < last; ++y) {
                    std::uint8_t* f = work.Row(y);
                    if (stretched && y >= y0 && y < y1) {
                        const std::uint8_t* s = glow.Row(int(((y - oy) * h) / dh));
                        for (long long x = x0; x < x1; ++x) f[x] = s[mapX[std::size_t(x)]];
                    }
                    std::uint8_t* a = bitmap.Alpha.Row(y);
                    std::uint8_t* p = bitmap.Colour.Row(y);
                    for (int x = 0; x < w; ++x) {
                        const int t = std::min<int>(f[x], limit);
                        if (t <= 0) continue;
                        p[x * 3] = cb;
                        p[x * 3 + 1] = cg;
                        p[x * 3 + 2] = cr;
                        if (t > a[x]) a[x] = std::uint8_t(t);
                    }
                }
            },
            std::int64_t(w) * 4);
        if (progress) progress(int(std::min<long long>(k, distance) * 100 / distance));
    }
}

void OuterGlow(TLayerBitmap& bitmap, int radius, int blur, TColor colour) {
    if (bitmap.Empty()) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    const TByteMap& alpha = bitmap.Alpha;
    const int q = std::max(radius / 2, 0);

    // Edges of the two scans: columns from the last to the first, each from the bottom up
    // (carrying from column to column, starting from the value at (0, 0)), and rows from the
    // last up, each from the last column to the first (starting at the bottom-right corner).
    // As in the outline, each scan's previous value is the pixel visited before.
    std::vector<std::vector<std::pair<int, int>>> runs(static_cast<std::size_t>(h));
    bool anyEdge = false;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = alpha.Row(y);
        const std::uint8_t* down = y < h - 1 ? alpha.Row(y + 1) : nullptr;
        auto& rowRuns = runs[std::size_t(y)];
        for (int x = 0; x < w; ++x) {
            const int a = row[x];
            const int p1 = down ? down[x] : (x < w - 1 ? alpha.Get(x + 1, 0) : alpha.Get(0, 0));
            const int p2 = x < w - 1 ? row[x + 1] : (down ? down[0] : a);
            if (std::abs(a - p1) <= 128 && std::abs(a - p2) <= 128) continue;
            anyEdge = true;
            if (!rowRuns.empty() && rowRuns.back().second == x - 1)
                rowRuns.back().second = x;
            else
                rowRuns.emplace_back(x, x);
        }
    }

    // A filled white ellipse in the box (x - q, y - q)-(x + q + 1, y + q + 1) on every edge:
    // its row spans come from drawing one on a canvas, and each row of the map collects the
    // spans of the edges within q rows of it.
    const int side = 2 * q + 1;
    TByteMap disc(side, side, 0);
    TCanvas cv(disc);
    cv.PenColor = clWhite;
    cv.BrushColor = clWhite;
    cv.Ellipse(0, 0, side, side);
    std::vector<int> lo(static_cast<std::size_t>(side), 1), hi(static_cast<std::size_t>(side), 0);
    for (int r = 0; r < side; ++r) {
        for (int x = 0; x < side; ++x)
            if (disc.Get(x, r)) {
                if (lo[std::size_t(r)] > hi[std::size_t(r)]) lo[std::size_t(r)] = x - q;
                hi[std::size_t(r)] = x - q;
            }
    }
    TByteMap glow = alpha;
    if (anyEdge) {
        ParallelRows(
            h,
            [&](int first, int last) {
                std::vector<int> cover(static_cast<std::size_t>(w) + 1);
                for (int y = first; y < last; ++y) {
                    std::fill(cover.begin(), cover.end(), 0);
                    bool any = false;
                    for (int ey = std::max(0, y - q); ey <= std::min(h - 1, y + q); ++ey) {
                        const std::size_t r = std::size_t(y - ey + q);
                        if (lo[r] > hi[r]) continue;
                        for (const auto& run : runs[std::size_t(ey)]) {
                            const int l = std::max(run.first + lo[r], 0);
                            const int rr = std::min(run.second + hi[r], w - 1);
                            if (l > rr) continue;
                            ++cover[std::size_t(l)];
                            --cover[std::size_t(rr) + 1];
                            any = true;
                        }
                    }
                    if (!any) continue;
                    std::uint8_t* g = glow.Row(y);
                    int depth = 0;
                    for (int x = 0; x < w; ++x) {
                        depth += cover[std::size_t(x)];
                        if (depth > 0) g[x] = 255;
                    }
                }
            },
            std::int64_t(w) * (2 * q + 1));

        // The whole colour raster took the glow colour at every edge; the pixels that are
        // fully opaque took theirs back.
        const std::uint8_t cb = GetBValue(colour), cg = GetGValue(colour), cr = GetRValue(colour);
        std::uint8_t* p = bitmap.Colour.Data();
        const std::uint8_t* a = alpha.Data();
        const std::size_t n = std::size_t(w) * std::size_t(h);
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] == 255) continue;
            p[i * 3] = cb;
            p[i * 3 + 1] = cg;
            p[i * 3 + 2] = cr;
        }
    }
    BlurMaps({&glow}, blur);
    bitmap.Alpha = std::move(glow);
}

TPoint DropShadowOffset(int angle, int radius) {
    const double theta = angle / 57.0;
    return {int(RoundEven(std::cos(theta) * radius)), int(RoundEven(std::sin(theta) * radius))};
}

void DropShadow(TLayerBitmap& bitmap, int angle, int radius, int blur, int opacity, TColor colour) {
    if (bitmap.Empty()) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    const TPoint o = DropShadowOffset(angle, radius);
    TByteMap shadow(w, h, 0);
    TCanvas(shadow).Draw(o.X, o.Y, bitmap.Alpha);
    BlurMaps({&shadow}, blur);
    const double sc[3] = {double(GetBValue(colour)), double(GetGValue(colour)), double(GetRValue(colour))};
    std::uint8_t* s = shadow.Data();
    std::uint8_t* a = bitmap.Alpha.Data();
    std::uint8_t* p = bitmap.Colour.Data();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    for (std::size_t i = 0; i < n; ++i) {
        const int sv = ClampByte(RoundEven(double(int(s[i]) * opacity) / 100.0));
        const int av = a[i];
        if (av < 255 && sv != 0) {
            const double f = av / 255.0;
            for (int k = 0; k < 3; ++k)
                p[i * 3 + std::size_t(k)] = std::uint8_t(ClampByte(RoundEven(p[i * 3 + std::size_t(k)] * f + (1.0 - f) * sc[k])));
        }
        a[i] = std::uint8_t(std::max(sv, av));
    }
}

void ApplyLayerEffects(TLayerBitmap& bitmap, const TLayerEffects& e, const TLayerFxProgress& progress) {
    const bool on[8] = {e.TexturizeOn, e.EmbossOn, e.ChromeOn, e.GradientEdgesOn,
                        e.BacklightOn, e.OutlineOn, e.OuterGlowOn, e.DropShadowOn};
    int total = 0, done = 0;
    for (bool b : on) total += b ? 1 : 0;
    int last = -1;
    // Reports the overall percent once it moved: part percent of the current effect's share.
    auto report = [&](int part) {
        const int overall = (done * 100 + part) / std::max(total, 1);
        if (progress && overall != last) progress(last = overall);
    };
    const TLayerFxProgress inner = progress ? TLayerFxProgress(report) : TLayerFxProgress();
    auto step = [&] {
        report(100);
        ++done;
    };
    if (e.TexturizeOn) Texturize(bitmap, e.Texture, e.TextureScale, e.TextureOpaque), step();
    if (e.EmbossOn) Emboss(bitmap, e.EmbossAngle, e.EmbossWidth, e.EmbossOpacity, e.EmbossBlur), step();
    if (e.ChromeOn) Chrome(bitmap, e.ChromeAngle, e.ChromeWidth, e.ChromeOpacity, e.ChromeBlur), step();
    if (e.GradientEdgesOn) GradientEdges(bitmap, e.EdgesGradient, e.EdgeRings, e.EdgesInverse, inner), step();
    if (e.BacklightOn)
        Backlight(bitmap, e.BacklightGradient, e.BacklightAngle, e.BacklightDistance, e.BacklightExpand,
                  e.BacklightBlur, e.BacklightSpacing, inner),
            step();
    if (e.OutlineOn) Outline(bitmap, e.OutlineWidth, e.OutlineColor, inner), step();
    if (e.OuterGlowOn) OuterGlow(bitmap, e.GlowRadius, e.GlowBlur, e.GlowColor), step();
    if (e.DropShadowOn)
        DropShadow(bitmap, e.ShadowAngle, e.ShadowRadius, e.ShadowBlur, e.ShadowOpacity, e.ShadowColor), step();
}

TLayerBitmap LayerEffectsPreviewShape(int width, int height) {
    TLayerBitmap b(width, height, RGB(0x80, 0x80, 0x80), 0);
    for (int y = 45; y < std::min(90, height); ++y)
        for (int x = 45; x < std::min(90, width); ++x) b.Alpha.Set(x, y, 255);
    return b;
}

} // namespace lumivra
