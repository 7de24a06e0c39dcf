#include "core/pixels/Resample.h"

#include "core/pixels/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The sums below are plain loops the compiler vectorises; on x86-64 they are also built for
// AVX2 and picked at run time. Integer arithmetic: every variant gives the same bytes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__)
#define LUMIVRA_RESAMPLE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMIVRA_RESAMPLE_CLONES
#endif

namespace lumivra {

namespace {

constexpr int kShift = 14;  // fixed-point weights: 1.0 = 1 << 14
constexpr int kOne = 1 << kShift;

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= 3.14159265358979323846;
    return std::sin(x) / x;
}

double Cubic(double x, double b, double c) {  // Mitchell-Netravali family
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6.0;
    return 0.0;
}

struct TKernel {
    double Support;
    double (*Weight)(double);
};

TKernel KernelOf(TResampleFilter f) {
    switch (f) {
        case TResampleFilter::Triangle:
        case TResampleFilter::Linear:
            return {1.0, [](double x) { x = std::fabs(x); return x < 1.0 ? 1.0 - x : 0.0; }};
        case TResampleFilter::Hermite:
            return {1.0, [](double x) {
                        x = std::fabs(x);
                        return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
                    }};
        case TResampleFilter::Bell:
            return {1.5, [](double x) {
                        x = std::fabs(x);
                        if (x < 0.5) return 0.75 - x * x;
                        if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
                        return 0.0;
                    }};
        case TResampleFilter::BSpline:
            return {2.0, [](double x) {
                        x = std::fabs(x);
                        if (x < 1.0) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
                        if (x < 2.0) return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
                        return 0.0;
                    }};
        case TResampleFilter::Lanczos3:
            return {3.0, [](double x) { return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0; }};
        case TResampleFilter::Mitchell:
            return {2.0, [](double x) { return Cubic(x, 1.0 / 3.0, 1.0 / 3.0); }};
        case TResampleFilter::Bicubic:
            return {2.0, [](double x) { return Cubic(x, 0.0, 0.5); }};  // Catmull-Rom
        default:
            return {0.5, [](double x) { return std::fabs(x) <= 0.5 ? 1.0 : 0.0; }};
    }
}

// The weights of one axis: for output i, Count[i] fixed-point weights starting at Start[i]
// in W, applied to source pixels First[i], First[i] + 1, ...
struct TAxisWeights {
    std::vector<int> First, Start, Count;
    std::vector<std::int16_t> W;
    int MaxCount = 1;
};

TAxisWeights Contributions(int srcLen, int dstLen, TResampleFilter f) {
    TAxisWeights out;
    out.First.resize(std::size_t(dstLen));
    out.Start.resize(std::size_t(dstLen));
    out.Count.resize(std::size_t(dstLen));
    const double scale = double(dstLen) / double(srcLen);
    const bool pointSampled = f == TResampleFilter::None || f == TResampleFilter::Nearest ||
                              f == TResampleFilter::FastLinear || f == TResampleFilter::Bilinear;
    const TKernel k = KernelOf(pointSampled && f != TResampleFilter::None && f != TResampleFilter::Nearest
                                   ? TResampleFilter::Triangle
                                   : f);
    const double widen = (!pointSampled && scale < 1.0) ? 1.0 / scale : 1.0;
    const double support = k.Support * widen;
    std::vector<double> w, folded;
    std::vector<int> fixed;
    auto emit = [&out](int i, int first, const std::vector<int>& weights) {
        // Zero weights at either end (a kernel's zero crossings, an axis that keeps its
        // size) cost time and change nothing: leave them out.
        std::size_t a = 0, b = weights.size();
        while (b - a > 1 && weights[a] == 0) ++a;
        while (b - a > 1 && weights[b - 1] == 0) --b;
        out.First[std::size_t(i)] = first + int(a);
        out.Start[std::size_t(i)] = int(out.W.size());
        out.Count[std::size_t(i)] = int(b - a);
        out.MaxCount = std::max(out.MaxCount, int(b - a));
        for (std::size_t m = a; m < b; ++m) out.W.push_back(std::int16_t(weights[m]));
    };
    for (int i = 0; i < dstLen; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        if (f == TResampleFilter::None || f == TResampleFilter::Nearest) {
            emit(i, std::clamp(int(std::floor((i + 0.5) / scale)), 0, srcLen - 1), {kOne});
            continue;
        }
        const int lo = int(std::ceil(centre - support));
        const int hi = int(std::floor(centre + support));
        w.clear();
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const double v = k.Weight((j - centre) / widen);
            w.push_back(v);
            sum += v;
        }
        if (sum == 0.0) {  // can only happen at a kernel's zero crossings: fall back to nearest
            emit(i, std::clamp(int(std::lround(centre)), 0, srcLen - 1), {kOne});
            continue;
        }
        // Fold indices outside the source onto its edge pixels, so edges keep full weight.
        const int first = std::clamp(lo, 0, srcLen - 1), last = std::clamp(hi, 0, srcLen - 1);
        folded.assign(std::size_t(last - first + 1), 0.0);
        for (int j = lo; j <= hi; ++j) folded[std::size_t(std::clamp(j, first, last) - first)] += w[std::size_t(j - lo)];
        fixed.resize(folded.size());
        int total = 0;
        for (std::size_t m = 0; m < folded.size(); ++m) {
            fixed[m] = int(std::lround(folded[m] / sum * kOne));
            total += fixed[m];
        }
        // Make the fixed-point weights sum to exactly one, so flat areas stay flat.
        const std::size_t peak = std::size_t(std::max_element(fixed.begin(), fixed.end()) - fixed.begin());
        fixed[peak] += kOne - total;
        emit(i, first, fixed);
    }
    return out;
}

constexpr int kRound = 1 << (kShift - 1);

inline std::uint8_t ToByte(int acc) {
    const int v = (acc + kRound) >> kShift;
    return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One row across: dw output pixels from a source row of N-byte pixels. The processor
// variants are made for the non-template wrappers below (clang makes none for templates).
template <int N>
inline __attribute__((always_inline)) void HorizontalRowBody(const std::uint8_t* __restrict src,
                                                             std::uint8_t* __restrict out, const TAxisWeights& ax,
                                                             int dw) {
    const std::int16_t* weights = ax.W.data();
    for (int x = 0; x < dw; ++x) {
        const std::int16_t* w = weights + ax.Start[std::size_t(x)];
        const int count = ax.Count[std::size_t(x)];
        const std::uint8_t* p = src + std::size_t(ax.First[std::size_t(x)]) * N;
        int acc[N] = {};
        for (int k = 0; k < count; ++k, p += N)
            for (int c = 0; c < N; ++c) acc[c] += w[k] * p[c];
        for (int c = 0; c < N; ++c) out[std::size_t(x) * N + c] = ToByte(acc[c]);
    }
}

LUMIVRA_RESAMPLE_CLONES void HorizontalRow1(const std::uint8_t* __restrict src, std::uint8_t* __restrict out,
                                            const TAxisWeights& ax, int dw) {
    HorizontalRowBody<1>(src, out, ax, dw);
}

LUMIVRA_RESAMPLE_CLONES void HorizontalRow3(const std::uint8_t* __restrict src, std::uint8_t* __restrict out,
                                            const TAxisWeights& ax, int dw) {
    HorizontalRowBody<3>(src, out, ax, dw);
}

template <int N>
void HorizontalRow(const std::uint8_t* src, std::uint8_t* out, const TAxisWeights& ax, int dw) {
    static_assert(N == 1 || N == 3);
    if constexpr (N == 1)
        HorizontalRow1(src, out, ax, dw);
    else
        HorizontalRow3(src, out, ax, dw);
}

// One row down: the weighted sum of count rows (rows[k] with weight w[k]), len bytes each.
// Worked in chunks that stay in registers and the first-level cache.
LUMIVRA_RESAMPLE_CLONES void VerticalRow(const std::uint8_t* const* rows, const std::int16_t* w, int count,
                                         std::uint8_t* __restrict out, std::size_t len) {
    constexpr std::size_t kChunk = 512;
    alignas(64) int acc[kChunk];
    for (std::size_t base = 0; base < len; base += kChunk) {
        const std::size_t n = std::min(kChunk, len - base);
        for (std::size_t i = 0; i < n; ++i) acc[i] = 0;
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* __restrict r = rows[k] + base;
            const int wk = w[k];
            for (std::size_t i = 0; i < n; ++i) acc[i] += wk * int(r[i]);
        }
        for (std::size_t i = 0; i < n; ++i) out[base + i] = ToByte(acc[i]);
    }
}

// Resamples an N-byte-per-pixel plane. Two orders, chosen by the work they take (the
// vertical sums run several times faster than the horizontal ones, being wide and regular):
//  - across first: each source row a band needs is resampled across once into a small ring
//    of rows, then output rows are summed down from the ring (best when widening);
//  - down first: each output row is summed down from the source rows into a row of the
//    source's width, then resampled across (best when shrinking).
template <int N>
void ResamplePlane(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh, TResampleFilter f) {
    const TAxisWeights cx = Contributions(sw, dw, f);
    const TAxisWeights cy = Contributions(sh, dh, f);
    const std::size_t srcStride = std::size_t(sw) * N, dstStride = std::size_t(dw) * N;
    auto avg = [](const TAxisWeights& a) { return double(a.W.size()) / double(std::max<std::size_t>(a.Count.size(), 1)); };
    constexpr double kAcrossCost = 4.0;
    const double acrossFirst = double(sh) * dw * avg(cx) * kAcrossCost + double(dh) * dw * avg(cy);
    const double downFirst = double(dh) * sw * avg(cy) + double(dh) * dw * avg(cx) * kAcrossCost;
    const std::int64_t work = std::int64_t(std::min(acrossFirst, downFirst)) * N;

    if (acrossFirst <= downFirst) {
        ParallelFor(dh, work / std::max(dh, 1), [&](int y0, int y1) {
            const int cap = cy.MaxCount;
            std::vector<std::uint8_t> ring(std::size_t(cap) * dstStride);
            std::vector<int> held(std::size_t(cap), -1);  // source row in each ring slot
            std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(cap));
            for (int y = y0; y < y1; ++y) {
                const int first = cy.First[std::size_t(y)], count = cy.Count[std::size_t(y)];
                for (int k = 0; k < count; ++k) {
                    const int sy = first + k;
                    const std::size_t slot = std::size_t(sy % cap);
                    std::uint8_t* line = ring.data() + slot * dstStride;
                    if (held[slot] != sy) {
                        HorizontalRow<N>(src + std::size_t(sy) * srcStride, line, cx, dw);
                        held[slot] = sy;
                    }
                    rows[std::size_t(k)] = line;
                }
                VerticalRow(rows.data(), cy.W.data() + cy.Start[std::size_t(y)], count, dst + std::size_t(y) * dstStride,
                            dstStride);
            }
        });
    } else {
        ParallelFor(dh, work / std::max(dh, 1), [&](int y0, int y1) {
            std::vector<std::uint8_t> line(srcStride);
            std::vector<const std::uint8_t*> rows(std::size_t(cy.MaxCount));
            for (int y = y0; y < y1; ++y) {
                const int first = cy.First[std::size_t(y)], count = cy.Count[std::size_t(y)];
                for (int k = 0; k < count; ++k) rows[std::size_t(k)] = src + std::size_t(first + k) * srcStride;
                VerticalRow(rows.data(), cy.W.data() + cy.Start[std::size_t(y)], count, line.data(), srcStride);
                HorizontalRow<N>(line.data(), dst + std::size_t(y) * dstStride, cx, dw);
            }
        });
    }
}

template <typename Plane>
void ResampleAny(const Plane& src, Plane& dst, int w, int h, TResampleFilter f) {
    if (w <= 0 || h <= 0 || src.Empty()) {
        dst.SetSize(0, 0);
        return;
    }
    CheckRasterSize(w, h);
    Plane out(w, h);
    ResamplePlane<Plane::kBytesPerPixel>(src.Data(), src.Width(), src.Height(), out.Data(), w, h, f);
    dst = std::move(out);
}

} // namespace

TResampleFilter ResampleFilterAt(int index) {
    if (index < 0 || index >= kResampleFilterCount) return TResampleFilter::None;
    return TResampleFilter(index);
}

void Resample(const TRaster& src, TRaster& dst, int w, int h, TResampleFilter f) { ResampleAny(src, dst, w, h, f); }
void Resample(const TByteMap& src, TByteMap& dst, int w, int h, TResampleFilter f) { ResampleAny(src, dst, w, h, f); }
void Resample(const TLayerBitmap& src, TLayerBitmap& dst, int w, int h, TResampleFilter f) {
    ResampleAny(src.Colour, dst.Colour, w, h, f);
    ResampleAny(src.Alpha, dst.Alpha, w, h, f);
}

// ---------------------------------------------------------------- thumbnails

namespace {

// Averages k x k blocks of one plane of N channels into dst (rounded). The rows of a block
// are first summed column by column (a plain loop over contiguous bytes), then each block's
// columns are added up.
template <int N, class TPlane>
void BoxReducePlane(const TPlane& src, TPlane& dst, int k) {
    const int sw = src.Width(), sh = src.Height();
    const int dw = (sw + k - 1) / k, dh = (sh + k - 1) / k;
    const std::size_t rowBytes = std::size_t(sw) * N;
    std::vector<std::uint32_t> columns(rowBytes);  // k rows of 255 at most: k < 2^24 fits
    for (int dy = 0; dy < dh; ++dy) {
        std::fill(columns.begin(), columns.end(), 0u);
        const int y0 = dy * k, y1 = std::min(sh, y0 + k);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = src.Row(y);
            std::uint32_t* col = columns.data();
            for (std::size_t i = 0; i < rowBytes; ++i) col[i] += row[i];
        }
        std::uint8_t* d = dst.Row(dy);
        for (int dx = 0; dx < dw; ++dx) {
            const int x0 = dx * k, x1 = std::min(sw, x0 + k);
            const std::uint64_t count = std::uint64_t(y1 - y0) * std::uint64_t(x1 - x0);
            for (int c = 0; c < N; ++c) {
                std::uint64_t sum = 0;  // k x k x 255 can pass 32 bits
                for (int x = x0; x < x1; ++x) sum += columns[std::size_t(x) * N + std::size_t(c)];
                d[std::size_t(dx) * N + std::size_t(c)] = std::uint8_t((sum + count / 2) / count);
            }
        }
    }
}

bool IsPointFilter(TResampleFilter f) {
    return f == TResampleFilter::None || f == TResampleFilter::Nearest || f == TResampleFilter::FastLinear ||
           f == TResampleFilter::Bilinear;
}

} // namespace

void BoxReduce(const TLayerBitmap& src, TLayerBitmap& dst, int k) {
    k = std::max(1, k);
    const int dw = (src.Width() + k - 1) / k, dh = (src.Height() + k - 1) / k;
    TLayerBitmap out;
    out.Colour = TRaster(dw, dh);
    out.Alpha = TByteMap(dw, dh);
    BoxReducePlane<3>(src.Colour, out.Colour, k);
    BoxReducePlane<1>(src.Alpha, out.Alpha, k);
    dst = std::move(out);
}

void ResampleThumbnail(const TLayerBitmap& src, TLayerBitmap& dst, int w, int h, TResampleFilter filter) {
    if (w > 0 && h > 0 && !IsPointFilter(filter)) {
        const int k = std::min(src.Width() / (2 * w), src.Height() / (2 * h));
        if (k >= 2) {
            TLayerBitmap reduced;
            BoxReduce(src, reduced, k);
            Resample(reduced, dst, w, h, filter);
            return;
        }
    }
    Resample(src, dst, w, h, filter);
}

} // namespace lumivra
