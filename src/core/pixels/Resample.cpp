#include "core/pixels/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// For one output coordinate: the first source index and the fixed-point weights that follow.
struct TContrib {
    int First = 0;
    std::vector<int> Weights;
};

std::vector<TContrib> Contributions(int srcLen, int dstLen, TResampleFilter f) {
    std::vector<TContrib> out{std::size_t(dstLen)};
    const double scale = double(dstLen) / double(srcLen);
    const bool pointSampled = f == TResampleFilter::None || f == TResampleFilter::Nearest ||
                              f == TResampleFilter::FastLinear || f == TResampleFilter::Bilinear;
    const TKernel k = KernelOf(pointSampled && f != TResampleFilter::None && f != TResampleFilter::Nearest
                                   ? TResampleFilter::Triangle
                                   : f);
    const double widen = (!pointSampled && scale < 1.0) ? 1.0 / scale : 1.0;
    const double support = k.Support * widen;
    std::vector<double> w;
    for (int i = 0; i < dstLen; ++i) {
        TContrib& c = out[std::size_t(i)];
        const double centre = (i + 0.5) / scale - 0.5;
        if (f == TResampleFilter::None || f == TResampleFilter::Nearest) {
            c.First = std::clamp(int(std::floor((i + 0.5) / scale)), 0, srcLen - 1);
            c.Weights = {kOne};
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
            c.First = std::clamp(int(std::lround(centre)), 0, srcLen - 1);
            c.Weights = {kOne};
            continue;
        }
        // Fold indices outside the source onto its edge pixels, so edges keep full weight.
        const int first = std::max(lo, 0), last = std::min(hi, srcLen - 1);
        std::vector<double> folded(std::size_t(last - first + 1), 0.0);
        for (int j = lo; j <= hi; ++j) folded[std::size_t(std::clamp(j, first, last) - first)] += w[std::size_t(j - lo)];
        c.First = first;
        c.Weights.resize(folded.size());
        int total = 0;
        for (std::size_t m = 0; m < folded.size(); ++m) {
            c.Weights[m] = int(std::lround(folded[m] / sum * kOne));
            total += c.Weights[m];
        }
        // Make the fixed-point weights sum to exactly one, so flat areas stay flat.
        const std::size_t peak = std::size_t(std::max_element(c.Weights.begin(), c.Weights.end()) - c.Weights.begin());
        c.Weights[peak] += kOne - total;
    }
    return out;
}

inline std::uint8_t ToByte(std::int64_t acc) {
    const std::int64_t v = (acc + (kOne / 2)) >> kShift;
    return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Resamples an N-byte-per-pixel plane: horizontal pass into a temporary, then vertical.
template <int N>
void ResamplePlane(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh, TResampleFilter f) {
    const auto cx = Contributions(sw, dw, f);
    const auto cy = Contributions(sh, dh, f);
    std::vector<std::uint8_t> tmp(std::size_t(dw) * std::size_t(sh) * N);
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* row = src + std::size_t(y) * std::size_t(sw) * N;
        std::uint8_t* out = tmp.data() + std::size_t(y) * std::size_t(dw) * N;
        for (int x = 0; x < dw; ++x) {
            const TContrib& c = cx[std::size_t(x)];
            std::int64_t acc[N] = {};
            const std::uint8_t* p = row + std::size_t(c.First) * N;
            for (int w : c.Weights) {
                for (int k = 0; k < N; ++k) acc[k] += std::int64_t(w) * p[k];
                p += N;
            }
            for (int k = 0; k < N; ++k) out[std::size_t(x) * N + k] = ToByte(acc[k]);
        }
    }
    const std::size_t rowBytes = std::size_t(dw) * N;
    std::vector<std::int64_t> acc(rowBytes);
    for (int y = 0; y < dh; ++y) {
        const TContrib& c = cy[std::size_t(y)];
        std::fill(acc.begin(), acc.end(), 0);
        for (std::size_t m = 0; m < c.Weights.size(); ++m) {
            const std::int64_t w = c.Weights[m];
            const std::uint8_t* row = tmp.data() + (std::size_t(c.First) + m) * rowBytes;
            for (std::size_t i = 0; i < rowBytes; ++i) acc[i] += w * row[i];
        }
        std::uint8_t* out = dst + std::size_t(y) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; ++i) out[i] = ToByte(acc[i]);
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

} // namespace lumivra
