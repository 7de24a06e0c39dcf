#include "core/engines/LensFlare.h"

#include <algorithm>
#include <cmath>

#include "core/effects/EffectThreads.h"
#include "core/pixels/Canvas.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {

// Source points further out than this are held there: the arithmetic stays in range and
// such a flare shows nothing of its source anyway.
constexpr long long kFarOut = 1 << 24;

// The smallest circle radius i whose circle covers pixel (px, py) of a circle centred at
// (x, y): the circle with corners (x - i, y - i) and (x + i, y + i) covers the pixels whose
// centres lie within i of (x, y), so i is the least integer with 4 i^2 >= d2, d2 being
// (2 px + 1 - 2 x)^2 + (2 py + 1 - 2 y)^2. Circles grow with i, so drawing them from the
// largest to the smallest leaves every pixel with the colour of this one.
int CoveringRadius(long long d2) {
    long long i = (long long)std::ceil(std::sqrt(double(d2)) / 2.0);
    while (4 * i * i < d2) ++i;
    while (i > 0 && 4 * (i - 1) * (i - 1) >= d2) --i;
    return int(std::min<long long>(i, 1 << 30));
}

void AddPixel(std::uint8_t* p, TColor c) {
    p[0] = std::uint8_t(std::min(255, p[0] + GetBValue(c)));
    p[1] = std::uint8_t(std::min(255, p[1] + GetGValue(c)));
    p[2] = std::uint8_t(std::min(255, p[2] + GetRValue(c)));
}

void RenderElement(TRaster& picture, const TFlareElement& e, bool glow, int brightness) {
    const int outer = e.Size + 3;
    std::vector<TColor> colours(static_cast<std::size_t>(outer) + 1);
    for (int i = 0; i <= outer; ++i) colours[std::size_t(i)] = FlareCircleColour(e, glow, i, brightness);
    const int w = picture.Width(), h = picture.Height();
    // The largest circle covers x - outer .. x + outer - 1 (and the same rows).
    const long long x0 = std::max<long long>((long long)e.X - outer, 0);
    const long long x1 = std::min<long long>((long long)e.X + outer, w);
    const long long y0 = std::max<long long>((long long)e.Y - outer, 0);
    const long long y1 = std::min<long long>((long long)e.Y + outer, h);
    if (x0 >= x1 || y0 >= y1) return;
    ParallelRows(
        int(y1 - y0),
        [&](int first, int last) {
            for (int r = first; r < last; ++r) {
                const long long y = y0 + r;
                const long long dy = 2 * y + 1 - 2 * (long long)e.Y;
                std::uint8_t* row = picture.Row(int(y));
                for (long long x = x0; x < x1; ++x) {
                    const long long dx = 2 * x + 1 - 2 * (long long)e.X;
                    const int i = CoveringRadius(dx * dx + dy * dy);
                    if (i > outer) continue;
                    AddPixel(row + x * 3, colours[std::size_t(i)]);
                }
            }
        },
        (x1 - x0) * 8);
}

} // namespace

std::uint32_t TFlareRandom::Next(std::uint32_t n) {
    Seed = Seed * 134775813u + 1u;
    return std::uint32_t((std::uint64_t(Seed) * n) >> 32);
}

TFlareElements MakeFlareElements(TFlareRandom& random) {
    TFlareElements e;
    for (TFlareElement& el : e) {
        const int a = int(random.Next(200));
        const int b = int(random.Next(200));
        el.Red = a;
        el.Green = b;
        el.Blue = (a + b) / 2;
        el.Size = 10 + int(random.Next(50));
    }
    e[kFlareGlow].Size = 150;
    return e;
}

TFlarePlan PlanLensFlare(int width, int height, const TLensFlareSettings& s, const TFlareElements& elements,
                         TFlareRandom& random) {
    TFlarePlan plan;
    plan.Width = width;
    plan.Height = height;
    plan.Brightness = s.Brightness;
    const long long fx = std::clamp<long long>(s.Source.X, -kFarOut, kFarOut);
    const long long fy = std::clamp<long long>(s.Source.Y, -kFarOut, kFarOut);
    plan.Source = {int(fx), int(fy)};
    const long long cx = width / 2, cy = height / 2;
    const long long mx = 2 * cx - fx, my = 2 * cy - fy;
    plan.Mirror = {int(mx), int(my)};
    const long long ax = fx - mx, ay = fy - my;

    plan.Elements = elements;
    plan.Elements[kFlareGlow].Size = s.Radius * 30;

    // Rays: a random colour and length each, at the angle j / Rays.
    const std::uint32_t spread = std::uint32_t(std::max(0, 2 * s.Brightness));
    const int rays = s.Rays == 0 ? 1 : s.Rays;
    plan.Rays.reserve(63);
    for (int j = -31; j <= 31; ++j) {
        const int c1 = 30 + int(random.Next(spread));
        const int c2 = 30 + int(random.Next(spread));
        const int length = s.RaysLength + int(random.Next(20));
        const double a = double(j) / rays;
        TFlareRay ray;
        ray.Colour = RGB(std::uint8_t(ClampByte(c1)), std::uint8_t(ClampByte(c2)), std::uint8_t(ClampByte(std::max(c1, c2))));
        ray.From = {int(RoundEven(double(fx) - std::sin(a) * length)), int(RoundEven(double(fy) - std::cos(a) * length))};
        ray.To = {int(RoundEven(double(fx) + std::sin(a) * length)), int(RoundEven(double(fy) + std::cos(a) * length))};
        plan.Rays.push_back(ray);
    }

    // Elements on the segment from the mirror point (t = 0) to the source (t = 10).
    for (int k = 0; k < kFlareElements; ++k) {
        const int t = k < kFlareGlow ? int(random.Next(std::uint32_t(k))) : 10;
        plan.Elements[std::size_t(k)].X = int(RoundEven(double(ax) * t / 10.0) + mx);
        plan.Elements[std::size_t(k)].Y = int(RoundEven(double(ay) * t / 10.0) + my);
    }
    return plan;
}

TColor FlareCircleColour(const TFlareElement& e, bool glow, int i, int brightness) {
    const int channels[3] = {e.Red, e.Green, e.Blue};
    int out[3];
    const int size = std::max(e.Size, 1);
    if (glow) {
        const float half = float(brightness) / 2.0f;
        for (int k = 0; k < 3; ++k) {
            const double c = channels[k];
            const long long v = RoundEven(c - double(i) * c / size);
            out[k] = ClampByte(RoundEven(double(v) * double(half)));
        }
    } else {
        const float q = float(brightness) / 30.0f;
        for (int k = 0; k < 3; ++k) {
            const double cq = channels[k] * double(q);
            if (i <= size)
                out[k] = ClampByte(RoundEven(cq * i / size));
            else
                out[k] = ClampByte(RoundEven(cq * (3 - (i - size)) / 3.0));
        }
    }
    return RGB(std::uint8_t(out[0]), std::uint8_t(out[1]), std::uint8_t(out[2]));
}

void RenderLensFlare(TRaster& picture, const TFlarePlan& plan) {
    if (picture.Empty() || picture.Width() != plan.Width || picture.Height() != plan.Height) return;
    // Layers 1..11: one element each.
    for (int k = 0; k < kFlareElements; ++k)
        RenderElement(picture, plan.Elements[std::size_t(k)], k == kFlareGlow, plan.Brightness);

    // Layer 12: the rays, each line over the ones before, drawn on a black raster that just
    // holds them (a line's pixels do not depend on where the raster starts).
    if (plan.Rays.empty()) return;
    int l = plan.Rays[0].From.X, t = plan.Rays[0].From.Y, r = l, b = t;
    for (const TFlareRay& ray : plan.Rays) {
        l = std::min({l, ray.From.X, ray.To.X});
        r = std::max({r, ray.From.X, ray.To.X});
        t = std::min({t, ray.From.Y, ray.To.Y});
        b = std::max({b, ray.From.Y, ray.To.Y});
    }
    const TRect box = TRect{l, t, r + 1, b + 1}.Intersect({0, 0, picture.Width(), picture.Height()});
    if (box.IsEmpty()) return;
    // The rays' raster spans all of every ray (clipped rays would draw the same pixels, but
    // Bresenham's line is simplest to keep identical when nothing is cut off).
    TRaster layer(r - l + 1, b - t + 1);
    TCanvas cv(layer);
    for (const TFlareRay& ray : plan.Rays) {
        cv.PenColor = ray.Colour;
        cv.MoveTo(ray.From.X - l, ray.From.Y - t);
        cv.LineTo(ray.To.X - l, ray.To.Y - t);
    }
    for (int y = box.Top; y < box.Bottom; ++y) {
        const std::uint8_t* s = layer.Row(y - t);
        std::uint8_t* d = picture.Row(y);
        for (int x = box.Left; x < box.Right; ++x) {
            const std::uint8_t* p = s + std::size_t(x - l) * 3;
            if (p[0] | p[1] | p[2]) AddPixel(d + std::size_t(x) * 3, RGB(p[2], p[1], p[0]));
        }
    }
}

} // namespace lumivra
