#include "core/engines/GradientFill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/effects/EffectThreads.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

constexpr double kTwoPi = 6.283185307;

int PassProgress(int y, int height, int base) {
    if (height <= 1) return base + 50;
    return int(RoundEven(double(height - 1 - y) * 50.0 / double(height - 1) + base));
}

} // namespace

TGradientGeometry::TGradientGeometry(TGradientKind kind, TPoint s, TPoint e) : FKind(kind), FSx(s.X), FSy(s.Y) {
    const double dx = double(e.X) - s.X, dy = double(e.Y) - s.Y;
    FL = std::sqrt(dx * dx + dy * dy);
    FA = -std::atan2(dy, dx);
    const double ox1 = double(RoundEven(100.0 * std::sin(FA))), oy1 = double(RoundEven(100.0 * std::cos(FA)));
    const double ox2 = double(RoundEven(100.0 * std::sin(FA + kEffectsPi)));
    const double oy2 = double(RoundEven(100.0 * std::cos(FA + kEffectsPi)));
    FStart = {s.X + ox1, s.Y + oy1, s.X + ox2, s.Y + oy2, 0};
    FEnd = {e.X + ox1, e.Y + oy1, e.X + ox2, e.Y + oy2, 0};
    for (TLine* l : {&FStart, &FEnd})
        l->Length = std::sqrt((l->Ax - l->Bx) * (l->Ax - l->Bx) + (l->Ay - l->By) * (l->Ay - l->By));
}

double TGradientGeometry::TLine::Distance(double px, double py) const {
    if (Length == 0) return 0;
    return std::fabs(px * (Ay - By) + py * (Bx - Ax) + By * Ax - Bx * Ay) / Length;
}

double TGradientGeometry::Position(int x, int y) const {
    double p = 0;
    switch (FKind) {
    case TGradientKind::Linear: {
        const double d0 = FStart.Distance(x, y), d1 = FEnd.Distance(x, y);
        if (d0 >= FL || d1 >= FL)
            p = d0 >= d1 ? 100 : 0;
        else
            p = d0 * 100 / FL;
        break;
    }
    case TGradientKind::Radial: {
        // A zero-length drag has no radius: every pixel lies at or beyond it and takes the
        // end of the gradient, as the linear kind does.
        if (FL == 0) return 100;
        const double dx = x - FSx, dy = y - FSy;
        p = std::sqrt(dx * dx + dy * dy) * 100 / FL;
        break;
    }
    case TGradientKind::Angular: {
        double phi = std::atan2(y - FSy, x - FSx) + FA;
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

double GradientPosition(TGradientKind kind, TPoint s, TPoint e, int x, int y) {
    return TGradientGeometry(kind, s, e).Position(x, y);
}

void DrawGradient(TLayerBitmap& layer, const TZenthGradient& gradient, TGradientKind kind, TPoint s, TPoint e,
                  int iAlpha) {
    const int w = layer.Width(), h = layer.Height();
    if (layer.Empty()) return;
    const bool hasAlpha = layer.Alpha.Width() == w && layer.Alpha.Height() == h;
    const TGradientGeometry frame(kind, s, e);
    iAlpha = ClampRange(iAlpha, 0, 255);
    const TGradientTable table(gradient);

    // Pixels are visited from the bottom row up, right to left in a row. Where a position
    // lies beyond the last stop the lookup gives nothing and the colour of the pixel visited
    // before is kept. The alpha pass visits the same positions in the same order starting
    // again with no colour (opacity 0), so it sees the same opacity at every pixel: the
    // colour pass keeps them for it.
    //
    // Rows are worked out in bands on every core. Within a row the kept colour is known
    // once the row has found one; the pixels before that (the row's leading run) take the
    // colour carried in from the rows below, settled band by band in visiting order. The
    // result is the same as a pixel-by-pixel walk.
    TByteMap opacity(w, h);
    std::vector<int> leading(static_cast<std::size_t>(h), 0);
    std::vector<TGradientColor> rowLast(static_cast<std::size_t>(h));
    const auto blend = [](std::uint8_t* px, const TGradientColor& c) {
        const int a = c.Opacity;
        px[0] = std::uint8_t(px[0] * (255 - a) / 255 + a * c.Blue / 255);
        px[1] = std::uint8_t(px[1] * (255 - a) / 255 + a * c.Green / 255);
        px[2] = std::uint8_t(px[2] * (255 - a) / 255 + a * c.Red / 255);
    };
    const auto workRow = [&](int y) {
        std::uint8_t* row = layer.Colour.Row(y);
        std::uint8_t* keep = opacity.Row(y);
        TGradientColor c;
        int x = w - 1;
        for (; x >= 0; --x) {  // the leading run: nothing found in this row yet
            if (table.ColorAt(frame.Position(x, y), c)) break;
        }
        leading[std::size_t(y)] = w - 1 - x;
        for (; x >= 0; --x) {
            if (x < w - 1 - leading[std::size_t(y)]) table.ColorAt(frame.Position(x, y), c);
            blend(row + 3 * x, c);
            keep[x] = std::uint8_t(c.Opacity);
        }
        rowLast[std::size_t(y)] = c;
    };
    const int band = std::max(16, h / 64);
    TGradientColor carry;  // no colour yet: opacity 0
    for (int top = h; top > 0; top -= band) {
        const int first = std::max(0, top - band);
        ParallelRows(top - first, [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) workRow(first + r);
        }, std::int64_t(w) * 256);  // a few divisions and a table search a pixel
        for (int y = top - 1; y >= first; --y) {
            const int run = leading[std::size_t(y)];
            std::uint8_t* row = layer.Colour.Row(y);
            std::uint8_t* keep = opacity.Row(y);
            for (int x = w - 1; x >= w - run; --x) {
                blend(row + 3 * x, carry);
                keep[x] = std::uint8_t(carry.Opacity);
            }
            if (run < w) carry = rowLast[std::size_t(y)];
            ReportProgress(PassProgress(y, h, 0));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        if (hasAlpha) {
            std::uint8_t* row = layer.Alpha.Row(y);
            const std::uint8_t* a = opacity.Row(y);
            for (int x = w - 1; x >= 0; --x) row[x] = std::uint8_t(std::min(255, row[x] + iAlpha * a[x] / 255));
        }
        ReportProgress(PassProgress(y, h, 50));
    }
}

} // namespace lumivra
