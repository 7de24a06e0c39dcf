#include "core/engines/GradientFill.h"

#include <algorithm>
#include <cmath>

#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

constexpr double kTwoPi = 6.283185307;

// The geometry of one fill, worked out once.
struct TGradientFrame {
    TGradientKind Kind;
    double Sx, Sy, L, A;
    // Linear: two points on the start line and two on the end line, and their spans.
    double A0x, A0y, B0x, B0y, Len0;
    double A1x, A1y, B1x, B1y, Len1;

    TGradientFrame(TGradientKind kind, TPoint s, TPoint e) : Kind(kind), Sx(s.X), Sy(s.Y) {
        const double dx = double(e.X) - s.X, dy = double(e.Y) - s.Y;
        L = std::sqrt(dx * dx + dy * dy);
        A = -std::atan2(dy, dx);
        const double ox1 = double(RoundEven(100.0 * std::sin(A))), oy1 = double(RoundEven(100.0 * std::cos(A)));
        const double ox2 = double(RoundEven(100.0 * std::sin(A + kEffectsPi)));
        const double oy2 = double(RoundEven(100.0 * std::cos(A + kEffectsPi)));
        A0x = s.X + ox1, A0y = s.Y + oy1, B0x = s.X + ox2, B0y = s.Y + oy2;
        A1x = e.X + ox1, A1y = e.Y + oy1, B1x = e.X + ox2, B1y = e.Y + oy2;
        Len0 = std::sqrt((A0x - B0x) * (A0x - B0x) + (A0y - B0y) * (A0y - B0y));
        Len1 = std::sqrt((A1x - B1x) * (A1x - B1x) + (A1y - B1y) * (A1y - B1y));
    }

    static double LineDistance(double px, double py, double ax, double ay, double bx, double by, double len) {
        if (len == 0) return 0;
        return std::fabs(px * (ay - by) + py * (bx - ax) + by * ax - bx * ay) / len;
    }

    double Position(int x, int y) const {
        double p = 0;
        switch (Kind) {
        case TGradientKind::Linear: {
            const double d0 = LineDistance(x, y, A0x, A0y, B0x, B0y, Len0);
            const double d1 = LineDistance(x, y, A1x, A1y, B1x, B1y, Len1);
            if (d0 >= L || d1 >= L)
                p = d0 >= d1 ? 100 : 0;
            else
                p = d0 * 100 / L;
            break;
        }
        case TGradientKind::Radial: {
            // A zero-length drag has no radius: every pixel lies at or beyond it and takes
            // the end of the gradient, as the linear kind does.
            if (L == 0) return 100;
            const double dx = x - Sx, dy = y - Sy;
            p = std::sqrt(dx * dx + dy * dy) * 100 / L;
            break;
        }
        case TGradientKind::Angular: {
            double phi = std::atan2(y - Sy, x - Sx) + A;
            if (phi <= 0) phi += kTwoPi;
            if (phi >= kTwoPi) phi -= kTwoPi;
            p = phi * 100 / kTwoPi;
            break;
        }
        }
        if (p < 0) p = 0;
        if (p > 100) p = 100;
        return p;
    }
};

int PassProgress(int y, int height, int base) {
    if (height <= 1) return base + 50;
    return int(RoundEven(double(height - 1 - y) * 50.0 / double(height - 1) + base));
}

} // namespace

double GradientPosition(TGradientKind kind, TPoint s, TPoint e, int x, int y) {
    return TGradientFrame(kind, s, e).Position(x, y);
}

void DrawGradient(TLayerBitmap& layer, const TZenthGradient& gradient, TGradientKind kind, TPoint s, TPoint e,
                  int iAlpha) {
    const int w = layer.Width(), h = layer.Height();
    if (layer.Empty()) return;
    const bool hasAlpha = layer.Alpha.Width() == w && layer.Alpha.Height() == h;
    const TGradientFrame frame(kind, s, e);
    iAlpha = ClampRange(iAlpha, 0, 255);
    // Where a position lies beyond the last stop the lookup gives nothing and the colour of
    // the position before is kept. Each pass starts with no colour (opacity 0), so both
    // passes see the same colour at every pixel.
    TGradientColor c;
    for (int y = h - 1; y >= 0; --y) {
        std::uint8_t* row = layer.Colour.Row(y);
        for (int x = w - 1; x >= 0; --x) {
            gradient.ColorAt(frame.Position(x, y), c);
            const int a = c.Opacity;
            std::uint8_t* px = row + 3 * x;
            px[0] = std::uint8_t(px[0] * (255 - a) / 255 + a * c.Blue / 255);
            px[1] = std::uint8_t(px[1] * (255 - a) / 255 + a * c.Green / 255);
            px[2] = std::uint8_t(px[2] * (255 - a) / 255 + a * c.Red / 255);
        }
        ReportProgress(PassProgress(y, h, 0));
    }
    c = TGradientColor{};
    for (int y = h - 1; y >= 0; --y) {
        std::uint8_t* row = hasAlpha ? layer.Alpha.Row(y) : nullptr;
        for (int x = w - 1; x >= 0; --x) {
            gradient.ColorAt(frame.Position(x, y), c);
            if (row) row[x] = std::uint8_t(std::min(255, row[x] + iAlpha * c.Opacity / 255));
        }
        ReportProgress(PassProgress(y, h, 50));
    }
}

} // namespace lumivra
