#include "core/engines/ZenthBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Errors.h"
#include "core/effects/Artistic.h"
#include "core/effects/GBlur2.h"
#include "core/io/PictureIO.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Random.h"

namespace lumivra {

namespace {

constexpr int kSide = kBrushTipSide;
constexpr int kHalf = kSide / 2;

int TipWidth(const TZenthBrush& b) { return ClampRange(b.Width, 1, kSide); }
int TipHeight(const TZenthBrush& b) { return ClampRange(b.Height, 1, kSide); }

// Weights of an area-averaging resampling of n source cells into m target cells (m <= n):
// target cell i covers [i*n, (i+1)*n) and source cell s covers [s*m, (s+1)*m) in units of
// 1/(n*m); each target cell's weights sum to n.
struct TSpan {
    int First = 0;
    std::vector<int> Weights;
};

std::vector<TSpan> AreaSpans(int n, int m) {
    std::vector<TSpan> spans(std::size_t(m), TSpan{});
    for (int i = 0; i < m; ++i) {
        const int lo = i * n, hi = (i + 1) * n;
        TSpan& span = spans[std::size_t(i)];
        span.First = lo / m;
        for (int s = span.First; s < n && s * m < hi; ++s)
            span.Weights.push_back(std::min((s + 1) * m, hi) - std::max(s * m, lo));
    }
    return spans;
}

// dst := dst * (1 - w) + src * w with w = weight / 65025, rounded.
inline std::uint8_t Mix(int dst, int src, int weight) {
    return std::uint8_t((dst * (65025 - weight) + src * weight + 32512) / 65025);
}

} // namespace

TZenthBrush::TZenthBrush() {
    Gradient.Stops = {{0, 0, 0, 255, 0}, {0, 0, 0, 255, 100}};
    FTipSource = TLayerBitmap(kSide, kSide, clRed, 0);
    FTip = TLayerBitmap(kSide, kSide, clBlack, 0);
}

void TZenthBrush::Prepare() {
    const std::vector<TPictureImage> images = ReadPicture(FileName);
    if (images.empty()) throw ELumivraError("The file \"" + FileName + "\" holds no picture.");
    PrepareFromPicture(images.front().Bitmap.Colour);
}

void TZenthBrush::PrepareFromPicture(const TRaster& picture) {
    FTipSource = TLayerBitmap(kSide, kSide, clRed, 0);
    const int w = std::min(picture.Width(), kSide), h = std::min(picture.Height(), kSide);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = picture.Row(y);
        std::uint8_t* alpha = FTipSource.Alpha.Row(y);
        for (int x = 0; x < w; ++x) alpha[x] = std::uint8_t(255 - src[3 * x + 2]);
    }
    RebuildTip();
}

void TZenthBrush::RebuildTip() {
    const int w = TipWidth(*this), h = TipHeight(*this);
    // The red tip source drawn with its alpha over black and scaled into w x h leaves the
    // scaled alpha in the red channel, which becomes the tip's alpha.
    const std::vector<TSpan> xs = AreaSpans(kSide, w), ys = AreaSpans(kSide, h);
    std::vector<int> rows(std::size_t(kSide) * std::size_t(w));  // horizontal pass, weight sum kSide
    for (int y = 0; y < kSide; ++y) {
        const std::uint8_t* a = FTipSource.Alpha.Row(y);
        for (int i = 0; i < w; ++i) {
            const TSpan& s = xs[std::size_t(i)];
            int sum = 0;
            for (std::size_t k = 0; k < s.Weights.size(); ++k) sum += a[s.First + int(k)] * s.Weights[k];
            rows[std::size_t(y) * std::size_t(w) + std::size_t(i)] = sum;
        }
    }
    FTip = TLayerBitmap(kSide, kSide, clBlack, 0);
    const int left = (kSide - w) / 2, top = (kSide - h) / 2;
    constexpr int kTotal = kSide * kSide;
    for (int j = 0; j < h; ++j) {
        const TSpan& s = ys[std::size_t(j)];
        std::uint8_t* out = FTip.Alpha.Row(top + j) + left;
        for (int i = 0; i < w; ++i) {
            int sum = 0;
            for (std::size_t k = 0; k < s.Weights.size(); ++k)
                sum += rows[std::size_t(s.First + int(k)) * std::size_t(w) + std::size_t(i)] * s.Weights[k];
            out[i] = std::uint8_t((sum + kTotal / 2) / kTotal);
        }
    }
    FWorkPatch.SetSize(w, h);
    Tint();
}

void TZenthBrush::Tint() { FTip.Colour.Fill(Color); }

void TZenthBrush::Stamp(TLayerBitmap& target, int x, int y) {
    if (Jitter > 0) {
        const int half = Jitter / 2;
        x += int(Random(std::uint32_t(half))) - half;
        y += int(Random(std::uint32_t(half))) - half;
    }
    if (Mode == "Color") {
        StampColour(target, x, y, Color);
    } else if (Mode == "Gradient") {
        ++GradientStep;
        if (GradientStep > GradientLength) GradientStep = 0;
        // A length of 0 (or less) has nothing to run through: every dab takes position 0.
        const double position =
            GradientLength > 0 ? double(RoundEven(double(GradientStep) / double(GradientLength) * 100.0)) : 0.0;
        Gradient.ColorAt(position, FGradientColor);
        StampColour(target, x, y,
                    RGB(std::uint8_t(FGradientColor.Red), std::uint8_t(FGradientColor.Green),
                        std::uint8_t(FGradientColor.Blue)));
    } else if (Mode == "Blur") {
        StampFiltered(target, x, y, false);
    } else if (Mode == "Sharpen") {
        StampFiltered(target, x, y, true);
    }
}

void TZenthBrush::StampColour(TLayerBitmap& target, int x, int y, TColor colour) {
    const int w = TipWidth(*this), h = TipHeight(*this);
    const int tw = target.Width(), th = target.Height();
    const int cb = GetBValue(colour), cg = GetGValue(colour), cr = GetRValue(colour);
    // The tip drawn with its top-left at (x - 100, y - 100): only its w x h middle paints.
    const int tipLeft = (kSide - w) / 2, tipTop = (kSide - h) / 2;
    const int ox = x - kHalf, oy = y - kHalf;
    const int i0 = std::max(tipLeft, -ox), i1 = std::min(tipLeft + w, tw - ox);
    const int j0 = std::max(tipTop, -oy), j1 = std::min(tipTop + h, th - oy);
    for (int j = j0; j < j1; ++j) {
        const std::uint8_t* a = FTip.Alpha.Row(j);
        std::uint8_t* px = target.Colour.Row(oy + j);
        for (int i = i0; i < i1; ++i) {
            const int weight = a[i] * Opacity;
            if (weight == 0) continue;
            std::uint8_t* p = px + 3 * (ox + i);
            p[0] = Mix(p[0], cb, weight);
            p[1] = Mix(p[1], cg, weight);
            p[2] = Mix(p[2], cr, weight);
        }
    }
    // A layer with alpha becomes at least as opaque as the tip under the box around (x, y).
    if (target.Alpha.Width() != tw || target.Alpha.Height() != th) return;
    const int x0 = std::max({0, x - w / 2, ox}), x1 = std::min({tw - 1, x + w / 2, ox + kSide - 1});
    const int y0 = std::max({0, y - h / 2, oy}), y1 = std::min({th - 1, y + h / 2, oy + kSide - 1});
    for (int ty = y0; ty <= y1; ++ty) {
        const std::uint8_t* a = FTip.Alpha.Row(ty - oy);
        std::uint8_t* dst = target.Alpha.Row(ty);
        for (int tx = x0; tx <= x1; ++tx) dst[tx] = std::max(dst[tx], a[tx - ox]);
    }
}

void TZenthBrush::StampFiltered(TLayerBitmap& target, int x, int y, bool sharpen) {
    const int w = TipWidth(*this), h = TipHeight(*this);
    const int tw = target.Width(), th = target.Height();
    if (tw == 0 || th == 0) return;
    const int left = x - w / 2, top = y - h / 2;
    if (left >= tw || top >= th || left + w <= 0 || top + h <= 0) return;
    // The patch under the tip; where it reaches past the layer's edge the edge pixels are
    // repeated, so the filter sees no dark border there.
    FWorkPatch.SetSize(w, h);
    for (int j = 0; j < h; ++j) {
        const std::uint8_t* src = target.Colour.Row(ClampRange(top + j, 0, th - 1));
        std::uint8_t* dst = FWorkPatch.Row(j);
        for (int i = 0; i < w; ++i) std::memcpy(dst + 3 * i, src + 3 * ClampRange(left + i, 0, tw - 1), 3);
    }
    if (sharpen)
        SharpenKernel(FWorkPatch);
    else
        GaussianBlur(FWorkPatch, FilterAmount / 10.0);
    // Drawn back through the tip's alpha (the tip area from (100 - w/2, 100 - h/2)).
    const int ax = kHalf - w / 2, ay = kHalf - h / 2;
    const int i0 = std::max(0, -left), i1 = std::min(w, tw - left);
    const int j0 = std::max(0, -top), j1 = std::min(h, th - top);
    for (int j = j0; j < j1; ++j) {
        const std::uint8_t* a = FTip.Alpha.Row(ay + j) + ax;
        const std::uint8_t* src = FWorkPatch.Row(j);
        std::uint8_t* dst = target.Colour.Row(top + j);
        for (int i = i0; i < i1; ++i) {
            const int weight = a[i] * Opacity;
            if (weight == 0) continue;
            std::uint8_t* p = dst + 3 * (left + i);
            const std::uint8_t* q = src + 3 * i;
            p[0] = Mix(p[0], q[0], weight);
            p[1] = Mix(p[1], q[1], weight);
            p[2] = Mix(p[2], q[2], weight);
        }
    }
}

void TZenthBrush::Stroke(TLayerBitmap& target, TPoint a, TPoint b) {
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double theta = std::atan2(dy, dx);
    const double c = std::cos(theta), s = std::sin(theta);
    // A spacing below one pixel would never reach b.
    const int spacing = std::max(1, Spacing);
    double e = 0;
    while (e < d) {
        e += spacing;
        if (e > d) e = d;
        Stamp(target, int(RoundEven(a.X + c * e)), int(RoundEven(a.Y + s * e)));
    }
}

void TZenthBrush::DrawPreviewStamp(TLayerBitmap& preview) {
    const int w = Width, h = Height;
    Width = Height = 22;
    RebuildTip();
    preview.Colour.Fill(Color);
    preview.Alpha.FillBytes(0);
    Stamp(preview, 11, 11);
    Width = w;
    Height = h;
    RebuildTip();
}

void TZenthBrush::DrawEditorPreview(TLayerBitmap& preview, TColor face) {
    preview.Colour.Fill(face);
    const int w = TipWidth(*this);
    for (int x = w + 30; x < preview.Width() - w - 30; x += 5)
        Stamp(preview, x, int(15.0 * std::sin(double(x) / 25.0)) + preview.Height() / 2);
}

} // namespace lumivra
