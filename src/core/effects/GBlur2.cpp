#include "core/effects/GBlur2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMIVRA_GBLUR_AVX2 1
#else
#define LUMIVRA_GBLUR_AVX2 0
#endif
#include <vector>

#include "core/Errors.h"
#include "core/pixels/ThreadPool.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Random.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

TGaussKernel BuildGaussKernel(double radius) {
    TGaussKernel k;
    constexpr int R = TGaussKernel::kMaxHalfWidth;
    double sum = 0;
    for (int i = -R; i <= R; ++i) {
        const double x = double(i) / radius;
        const float w = float(std::exp(-(x * x) / 2.0));
        k.Weights[std::size_t(i + R)] = w;
        sum += double(w);
    }
    for (float& w : k.Weights) w = float(double(w) / sum);

    int half = R;
    double t = 0;
    while (t < 1.0 / 510.0 && half > 1) {
        t = t + 2.0 * double(k[half]);
        --half;
    }
    k.HalfWidth = half;

    double inner = 0;
    for (int i = -half; i <= half; ++i) inner += double(k[i]);
    for (int i = -half; i <= half; ++i) {
        float& w = k.Weights[std::size_t(i + R)];
        w = float(double(w) / inner);
    }
    return k;
}

namespace {

inline std::uint8_t ToByte(double s) {
    if (s < 0) return 0;
    if (s >= 255) return 255;
    return std::uint8_t(s);  // truncation toward zero
}

} // namespace

void GaussBlurLine(std::uint8_t* line, int n, const TGaussKernel& kernel) {
    if (n <= 0) return;
    const int K = kernel.HalfWidth;
    std::vector<std::uint8_t> out(std::size_t(n) * 3);
    for (int j = 0; j < n; ++j) {
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int m = -K; m <= K; ++m) {
                const int idx = ClampRange(j - m, 0, n - 1);
                s += double(kernel[m]) * double(line[std::size_t(idx) * 3 + std::size_t(c)]);
            }
            out[std::size_t(j) * 3 + std::size_t(c)] = ToByte(s);
        }
    }
    std::copy(out.begin(), out.end(), line);
}

void GaussianBlur(TByteMap&, double) { throw ELumivraError(kGBlurNeeds24BitMessage); }

// ---------------------------------------------------------------------------------------
// The fast blur.
//
// Each output byte is s = sum over m = -K..K of w[m] * b[j - m], accumulated in double from
// m = -K upwards. Every product is exact (a 24-bit weight times a byte). When every weight is
// a multiple of 2^-45 and the weights sum to less than 256/255, every partial sum is a
// multiple of 2^-45 below 256 and therefore exact in double, so any order of summation gives
// the same bits: the kernel's symmetric halves are then folded, w[m] * (b[j - m] + b[j + m]),
// halving the multiplications. Kernels that fail the test (tiny radii, whose outer weights
// are far below 2^-45) are summed in the reference order. Both paths vectorise across
// neighbouring output bytes, which never changes any one byte's order of operations; rows
// (and then blocks of columns) are independent and may run on several threads.

namespace {

// Portable kernels: out[i] for i in 0..n-1.
//
// Row kernels read e, the line's bytes as doubles with K pixels of border on each side;
// e points at the first centre byte, so byte i's tap m is e[i - 3m].
// Column kernels read the block of bytes x0..x0+n-1 of the rows around row y.

void RowFoldedPlain(std::uint8_t* __restrict out, const double* __restrict e, int n, const double* __restrict w, int K) {
    for (int i = 0; i < n; ++i) {
        double s = w[0] * e[i];
        for (int m = 1; m <= K; ++m) s += w[m] * (e[i - 3 * m] + e[i + 3 * m]);
        out[i] = ToByte(s);
    }
}

// The reference order: w[0] is the weight of m = -K, which multiplies e[i + 3K].
void RowOrderedPlain(std::uint8_t* __restrict out, const double* __restrict e, int n, const double* __restrict w, int K) {
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int m = -K; m <= K; ++m) s += w[m + K] * e[i - 3 * m];
        out[i] = ToByte(s);
    }
}

void ColumnFoldedPlain(std::uint8_t* __restrict out, const std::uint8_t* const* rows, int y, int H, std::size_t x0, int n,
                       const double* __restrict w, int K) {
    for (int i = 0; i < n; ++i) {
        const std::size_t x = x0 + std::size_t(i);
        double s = w[0] * double(rows[y][x]);
        for (int m = 1; m <= K; ++m)
            s += w[m] * double(int(rows[std::max(y - m, 0)][x]) + int(rows[std::min(y + m, H - 1)][x]));
        out[i] = ToByte(s);
    }
}

void ColumnOrderedPlain(std::uint8_t* __restrict out, const std::uint8_t* const* rows, int y, int H, std::size_t x0, int n,
                        const double* __restrict w, int K) {
    for (int i = 0; i < n; ++i) {
        const std::size_t x = x0 + std::size_t(i);
        double s = 0;
        for (int m = -K; m <= K; ++m) s += w[m + K] * double(rows[ClampRange(y - m, 0, H - 1)][x]);
        out[i] = ToByte(s);
    }
}

#if LUMIVRA_GBLUR_AVX2
// The same kernels on AVX2, 32 output bytes at a time in eight registers of four doubles.
// Lanes never mix and multiplications and additions stay separate (no fused multiply-add),
// so every lane computes exactly the scalar arithmetic of its own byte.

constexpr int kLanes = 32;

// Eight vectors of four sums to 32 bytes: 0 below 0, 255 from 255 on, else truncated.
__attribute__((target("avx2"))) inline void StoreBytes32(const __m256d s[8], std::uint8_t* out) {
    const __m256d lo = _mm256_setzero_pd(), hi = _mm256_set1_pd(255.0);
    __m128i q[8];
    for (int v = 0; v < 8; ++v) q[v] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(s[v], lo), hi));
    const __m128i w0 = _mm_packs_epi32(q[0], q[1]), w1 = _mm_packs_epi32(q[2], q[3]);
    const __m128i w2 = _mm_packs_epi32(q[4], q[5]), w3 = _mm_packs_epi32(q[6], q[7]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w0, w1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(w2, w3));
}


__attribute__((target("avx2"))) void RowFoldedAvx2(std::uint8_t* __restrict out, const double* __restrict e, int n,
                                                   const double* __restrict w, int K) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        __m256d s[8];
        const __m256d w0 = _mm256_set1_pd(w[0]);
        for (int v = 0; v < 8; ++v) s[v] = _mm256_mul_pd(w0, _mm256_loadu_pd(e + i + 4 * v));
        for (int m = 1; m <= K; ++m) {
            const __m256d wm = _mm256_set1_pd(w[m]);
            const double* a = e + i - 3 * m;
            const double* b = e + i + 3 * m;
            for (int v = 0; v < 8; ++v) {
                const __m256d pair = _mm256_add_pd(_mm256_loadu_pd(a + 4 * v), _mm256_loadu_pd(b + 4 * v));
                s[v] = _mm256_add_pd(s[v], _mm256_mul_pd(wm, pair));
            }
        }
        StoreBytes32(s, out + i);
    }
    RowFoldedPlain(out + i, e + i, n - i, w, K);
}

__attribute__((target("avx2"))) void RowOrderedAvx2(std::uint8_t* __restrict out, const double* __restrict e, int n,
                                                    const double* __restrict w, int K) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        __m256d s[8];
        for (int v = 0; v < 8; ++v) s[v] = _mm256_setzero_pd();
        for (int m = -K; m <= K; ++m) {
            const __m256d wm = _mm256_set1_pd(w[m + K]);
            const double* a = e + i - 3 * m;
            for (int v = 0; v < 8; ++v) s[v] = _mm256_add_pd(s[v], _mm256_mul_pd(wm, _mm256_loadu_pd(a + 4 * v)));
        }
        StoreBytes32(s, out + i);
    }
    RowOrderedPlain(out + i, e + i, n - i, w, K);
}

// Sixteen 16-bit lanes as four vectors of four doubles.
__attribute__((target("avx2"))) inline void Widen16(__m256i v16, __m256d out[4]) {
    const __m256i lo = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v16));
    const __m256i hi = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v16, 1));
    out[0] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(lo));
    out[1] = _mm256_cvtepi32_pd(_mm256_extracti128_si256(lo, 1));
    out[2] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(hi));
    out[3] = _mm256_cvtepi32_pd(_mm256_extracti128_si256(hi, 1));
}

__attribute__((target("avx2"))) inline __m256i Load16(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) void ColumnFoldedAvx2(std::uint8_t* __restrict out, const std::uint8_t* const* rows, int y,
                                                      int H, std::size_t x0, int n, const double* __restrict w, int K) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        __m256d s[8], d[4];
        const std::uint8_t* c = rows[y] + x0 + i;
        const __m256d w0 = _mm256_set1_pd(w[0]);
        for (int h = 0; h < 2; ++h) {
            Widen16(Load16(c + 16 * h), d);
            for (int v = 0; v < 4; ++v) s[4 * h + v] = _mm256_mul_pd(w0, d[v]);
        }
        for (int m = 1; m <= K; ++m) {
            const __m256d wm = _mm256_set1_pd(w[m]);
            const std::uint8_t* a = rows[std::max(y - m, 0)] + x0 + i;
            const std::uint8_t* b = rows[std::min(y + m, H - 1)] + x0 + i;
            for (int h = 0; h < 2; ++h) {
                Widen16(_mm256_add_epi16(Load16(a + 16 * h), Load16(b + 16 * h)), d);
                for (int v = 0; v < 4; ++v) s[4 * h + v] = _mm256_add_pd(s[4 * h + v], _mm256_mul_pd(wm, d[v]));
            }
        }
        StoreBytes32(s, out + i);
    }
    ColumnFoldedPlain(out + i, rows, y, H, x0 + std::size_t(i), n - i, w, K);
}

__attribute__((target("avx2"))) void ColumnOrderedAvx2(std::uint8_t* __restrict out, const std::uint8_t* const* rows, int y,
                                                       int H, std::size_t x0, int n, const double* __restrict w, int K) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        __m256d s[8], d[4];
        for (int v = 0; v < 8; ++v) s[v] = _mm256_setzero_pd();
        for (int m = -K; m <= K; ++m) {
            const __m256d wm = _mm256_set1_pd(w[m + K]);
            const std::uint8_t* a = rows[ClampRange(y - m, 0, H - 1)] + x0 + i;
            for (int h = 0; h < 2; ++h) {
                Widen16(Load16(a + 16 * h), d);
                for (int v = 0; v < 4; ++v) s[4 * h + v] = _mm256_add_pd(s[4 * h + v], _mm256_mul_pd(wm, d[v]));
            }
        }
        StoreBytes32(s, out + i);
    }
    ColumnOrderedPlain(out + i, rows, y, H, x0 + std::size_t(i), n - i, w, K);
}

__attribute__((target("avx2"))) void BytesToDoublesAvx2(const std::uint8_t* src, double* dst, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::int32_t four;
        std::memcpy(&four, src + i, 4);
        _mm256_storeu_pd(dst + i, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four))));
    }
    for (; i < n; ++i) dst[i] = src[i];
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

using TRowKernel = void (*)(std::uint8_t*, const double*, int, const double*, int);
using TColumnKernel = void (*)(std::uint8_t*, const std::uint8_t* const*, int, int, std::size_t, int, const double*, int);

using TConvertKernel = void (*)(const std::uint8_t*, double*, std::size_t);

void BytesToDoublesPlain(const std::uint8_t* src, double* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
}

struct TKernels {
    TRowKernel Row;
    TColumnKernel Column;
    TConvertKernel Convert;
};

TKernels PickKernels(bool folded) {
#if LUMIVRA_GBLUR_AVX2
    if (HasAvx2())
        return folded ? TKernels{RowFoldedAvx2, ColumnFoldedAvx2, BytesToDoublesAvx2}
                      : TKernels{RowOrderedAvx2, ColumnOrderedAvx2, BytesToDoublesAvx2};
#endif
    return folded ? TKernels{RowFoldedPlain, ColumnFoldedPlain, BytesToDoublesPlain}
                  : TKernels{RowOrderedPlain, ColumnOrderedPlain, BytesToDoublesPlain};
}

struct TBlurPlan {
    int K = 1;
    bool Folded = false;           // order-free exact sums: fold the symmetric halves
    std::vector<double> Half;      // w[0..K]
    std::vector<double> Full;      // w[-K..K]
    TKernels Kernels{};
};

TBlurPlan MakePlan(const TGaussKernel& kernel) {
    TBlurPlan plan;
    plan.K = kernel.HalfWidth;
    const int K = plan.K;
    for (int m = 0; m <= K; ++m) plan.Half.push_back(double(kernel[m]));
    for (int m = -K; m <= K; ++m) plan.Full.push_back(double(kernel[m]));
    bool exact = true;
    long double total = 0;  // exact: every scaled weight is an integer below 2^45
    for (int m = -K; m <= K; ++m) {
        const double w = double(kernel[m]);
        const double scaled = std::ldexp(w, 45);
        if (!(w >= 0) || scaled != std::floor(scaled) || kernel[m] != kernel[-m]) exact = false;
        total += (long double)scaled;
    }
    if (!(total * 255 < std::ldexp((long double)1, 53))) exact = false;
    plan.Folded = exact;
    plan.Kernels = PickKernels(exact);
    return plan;
}

void BlurRows(TRaster& raster, const TBlurPlan& plan, int y0, int y1) {
    const int W = raster.Width(), K = plan.K;
    const std::size_t n = std::size_t(W) * 3;
    std::vector<double> ext(std::size_t(W + 2 * K) * 3);
    constexpr int kBlock = 1024;
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = raster.Row(y);
        double* e = ext.data();
        for (int q = 0; q < K; ++q, e += 3)
            for (int c = 0; c < 3; ++c) e[c] = row[c];
        plan.Kernels.Convert(row, e, n);
        e += n;
        for (int q = 0; q < K; ++q, e += 3)
            for (int c = 0; c < 3; ++c) e[c] = row[n - 3 + std::size_t(c)];
        for (std::size_t i0 = 0; i0 < n; i0 += kBlock) {
            const int len = int(std::min<std::size_t>(kBlock, n - i0));
            const double* centre = ext.data() + i0 + std::size_t(3 * K);
            plan.Kernels.Row(row + i0, centre, len, plan.Folded ? plan.Half.data() : plan.Full.data(), K);
        }
    }
}

// Blurs the columns of the blocks b0..b1-1 of blockBytes bytes, block by block, each block
// in one sweep down the rows. Output row y goes to a ring of K + 1 rows and is written back
// once no later output row reads input row y (after output row y + K).
void BlurColumns(TRaster& raster, const TBlurPlan& plan, const std::vector<std::uint8_t*>& rows, std::size_t b0,
                 std::size_t b1, std::size_t blockBytes) {
    const int H = raster.Height(), K = plan.K;
    const std::size_t n = raster.Stride();
    const double* w = plan.Folded ? plan.Half.data() : plan.Full.data();
    const std::size_t ringRows = std::size_t(K) + 1;
    std::vector<std::uint8_t> ring(blockBytes * ringRows);
    for (std::size_t b = b0; b < b1; ++b) {
        const std::size_t x0 = b * blockBytes;
        const int len = int(std::min(blockBytes, n - x0));
        auto flush = [&](int row) {
            std::copy_n(ring.data() + std::size_t(row) % ringRows * blockBytes, len, rows[std::size_t(row)] + x0);
        };
        for (int y = 0; y < H; ++y) {
            plan.Kernels.Column(ring.data() + std::size_t(y) % ringRows * blockBytes, rows.data(), y, H, x0, len, w, K);
            if (y - K >= 0) flush(y - K);
        }
        for (int row = std::max(H - K, 0); row < H; ++row) flush(row);
    }
}

} // namespace

void GaussianBlur(TRaster& raster, double radius) {
    // The kernel divides by the radius: zero, negative or NaN radii have no kernel, and the
    // raster is left as it is.
    if (!(radius > 0) || raster.Empty()) return;
    const TBlurPlan plan = MakePlan(BuildGaussKernel(radius));
    const int H = raster.Height();

    ParallelFor(H, std::int64_t(raster.Stride()) * (2 * plan.K + 1),
                [&](int y0, int y1) { BlurRows(raster, plan, y0, y1); });

    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(H));
    for (int y = 0; y < H; ++y) rows[std::size_t(y)] = raster.Row(y);
    // Wide enough that each row's part is a run of cache lines, narrow enough that the rows
    // of one kernel window stay in the core's cache.
    constexpr std::size_t kBlockBytes = 1536;
    const std::size_t blocks = (raster.Stride() + kBlockBytes - 1) / kBlockBytes;
    ParallelFor(int(blocks), std::int64_t(kBlockBytes) * H * (2 * plan.K + 1), [&](int b0, int b1) {
        BlurColumns(raster, plan, rows, std::size_t(b0), std::size_t(b1), kBlockBytes);
    });
}

// ---------------------------------------------------------------------------------------
// Clouds

namespace {

struct TPlasma {
    TRaster& Raster;
    double TotalSize;  // W + H
    TColor Fore, Back;

    // Corner values are single precision; the cell's position and size are exact halvings.
    void Cell(double x, double y, double w, double h, float c1, float c2, float c3, float c4) {
        if (w > 1 || h > 1) {
            const double nw = w / 2, nh = h / 2;
            const float spread = float((nw + nh) / TotalSize * 12.0);
            const float d = (float(int(Random(100)) - 50) / 100.0f) * spread;
            float m = (c1 + c2 + c3 + c4) / 4.0f + d;
            m = std::clamp(m, 0.0f, 1.0f);
            const float e1 = (c1 + c2) / 2.0f, e2 = (c2 + c3) / 2.0f, e3 = (c3 + c4) / 2.0f, e4 = (c4 + c1) / 2.0f;
            Cell(x, y, nw, nh, c1, e1, m, e4);
            Cell(x + nw, y, nw, nh, e1, c2, e2, m);
            Cell(x + nw, y + nh, nw, nh, m, e2, c3, e3);
            Cell(x, y + nh, nw, nh, e4, m, e3, c4);
            return;
        }
        // The two shares are truncated separately: equal colours come back exactly for
        // channels 0 and 255, and may lose one level in between.
        const int a = int(RoundEvenF(((c1 + c2 + c3 + c4) / 4.0f) * 255.0f));
        auto mix = [a](int f, int b) { return std::uint8_t(ClampByte((255 - a) * f / 255 + (a * b) / 255)); };
        const std::uint8_t r = mix(GetRValue(Fore), GetRValue(Back));
        const std::uint8_t g = mix(GetGValue(Fore), GetGValue(Back));
        const std::uint8_t b = mix(GetBValue(Fore), GetBValue(Back));
        SetPixelClamped(Raster, int(RoundEven(x)), int(RoundEven(y)), PackPixel(b, g, r));
    }
};

} // namespace

void Clouds(TRaster& raster, TColor foreground, TColor background) {
    if (raster.Empty()) return;
    const float c1 = float(Random(100)) / 100.0f;
    const float c2 = float(Random(100)) / 100.0f;
    const float c3 = float(Random(100)) / 100.0f;
    const float c4 = float(Random(100)) / 100.0f;
    TPlasma plasma{raster, double(raster.Width()) + double(raster.Height()), foreground, background};
    plasma.Cell(0, 0, raster.Width(), raster.Height(), c1, c2, c3, c4);
}

// ---------------------------------------------------------------------------------------
// Polar mappings

namespace {

// Builds the source position of every pixel, then moves colour (and alpha) through it.
template <typename SourceOf>
void Remap(TRaster& colour, TByteMap* alpha, SourceOf sourceOf) {
    if (colour.Empty()) return;
    const int W = colour.Width(), H = colour.Height();
    TRaster outColour(W, H);
    TByteMap outAlpha;
    if (alpha) outAlpha.SetSize(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            long long sx, sy;
            sourceOf(x, y, sx, sy);
            const int cx = int(ClampRange<long long>(sx, 0, W - 1));
            const int cy = int(ClampRange<long long>(sy, 0, H - 1));
            std::copy_n(colour.Pixel(cx, cy), 3, outColour.Pixel(x, y));
            if (alpha) outAlpha.Set(x, y, alpha->Get(cx, cy));
        }
    }
    colour = std::move(outColour);
    if (alpha) *alpha = std::move(outAlpha);
}

void PolarToRectImpl(TRaster& colour, TByteMap* alpha) {
    const int W = colour.Width(), H = colour.Height();
    const float pi = float(kEffectsPi);
    Remap(colour, alpha, [W, H, pi](int x, int y, long long& sx, long long& sy) {
        const float theta = (float(x - W / 2) / float(W)) * 1.6f * pi + pi / 2.0f;
        const float rho = float(y) / 2.0f;
        sx = W - W / 2 - RoundEvenF(std::cos(theta) * rho);
        sy = H / 2 + RoundEvenF(std::sin(theta) * rho);
    });
}

void RectToPolarImpl(TRaster& colour, TByteMap* alpha) {
    const int W = colour.Width(), H = colour.Height();
    Remap(colour, alpha, [W, H](int x, int y, long long& sx, long long& sy) {
        const double dx = double(x - W / 2), dy = double(y - H / 2);
        const double phi = std::atan2(dx / W, dy / H) * 0.4 + kEffectsPi / 2.0;
        sx = W - (RoundEven(std::cos(phi) * double(W / 2)) + W / 2);
        sy = RoundEven(2.0 * std::sqrt(dx * dx + dy * dy));
    });
}

} // namespace

namespace {
TByteMap* MatchingAlpha(TLayerBitmap& bitmap) {
    const bool same = bitmap.Alpha.Width() == bitmap.Colour.Width() && bitmap.Alpha.Height() == bitmap.Colour.Height();
    return same && !bitmap.Alpha.Empty() ? &bitmap.Alpha : nullptr;
}
} // namespace

void PolarToRect(TLayerBitmap& bitmap) { PolarToRectImpl(bitmap.Colour, MatchingAlpha(bitmap)); }
void RectToPolar(TLayerBitmap& bitmap) { RectToPolarImpl(bitmap.Colour, MatchingAlpha(bitmap)); }
void PolarToRect(TRaster& raster) { PolarToRectImpl(raster, nullptr); }
void RectToPolar(TRaster& raster) { RectToPolarImpl(raster, nullptr); }

} // namespace lumivra
