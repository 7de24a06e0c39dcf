// Fish eye and twist: every destination pixel samples the source bilinearly at a mapped
// position. Coordinates and weights are single precision. Rows are independent, so they
// are split across cores; the bytes come out the same as on one core.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/effects/Distortion.h"
#include "core/effects/EffectThreads.h"
#include "core/effects/FastRound.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {

// Bilinear sampling of src at (sx, sy) with the effects' wrapping rules:
//  - ix = trunc(sx); for sx >= 0 the right weight is the fraction, for sx < 0 the left
//    weight is the (positive) fraction;
//  - ix < 0 wraps to w - ((-ix) mod w) - 1, ix > w - 1 to ix mod w;
//  - the right neighbour of the last column is w - ix - 1 = column 0 (rows alike).
// Returns false (and writes nothing) for a position that is not a finite number of
// manageable size: the caller keeps the pixel it has.
class TSampler {
public:
    explicit TSampler(const TRaster& src) : FSrc(src), FW(src.Width()), FH(src.Height()) {}

    bool Sample(float sx, float sy, std::uint8_t* out) const {
        constexpr float kLimit = 4.0e18f;  // well inside long long
        if (!(std::fabs(sx) < kLimit && std::fabs(sy) < kLimit)) return false;
        int ix, iy;
        float wx[2], wy[2];
        Axis(sx, FW, ix, wx);
        Axis(sy, FH, iy, wy);
        const int cols[2] = {ix, ix + 1 >= FW ? FW - ix - 1 : ix + 1};
        const int rows[2] = {iy, iy + 1 >= FH ? FH - iy - 1 : iy + 1};
        double sum[3] = {0.0, 0.0, 0.0};
        for (int m = 0; m < 2; ++m)
            for (int n = 0; n < 2; ++n) {
                const float weight = wx[m] * wy[n];
                const std::uint8_t* p = FSrc.Pixel(cols[m], rows[n]);
                sum[0] += p[0] * double(weight);
                sum[1] += p[1] * double(weight);
                sum[2] += p[2] * double(weight);
            }
        for (int k = 0; k < 3; ++k) out[k] = std::uint8_t(ClampByte(RoundEvenFast(sum[k])));
        return true;
    }

private:
    static void Axis(float v, int n, int& index, float weight[2]) {
        long long i = TruncToInt(v);
        const float t = float(i);
        if (v >= 0.0f) {
            weight[1] = v - t;
            weight[0] = 1.0f - weight[1];
        } else {
            weight[0] = -(v - t);
            weight[1] = 1.0f - weight[0];
        }
        if (i < 0)
            i = n - ((-i) % n) - 1;
        else if (i > n - 1)
            i = i % n;
        index = int(i);
    }

    const TRaster& FSrc;
    const int FW, FH;
};

// dst takes src's size; when they are one raster, src is replaced by a copy to read from.
const TRaster& PrepareWarp(const TRaster& src, TRaster& dst, TRaster& copy) {
    if (&src == &dst) {
        copy = src;
        return copy;
    }
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst.SetSize(src.Width(), src.Height());
    return src;
}

// A source position for every destination pixel, sampled; positions that cannot be sampled
// keep the source's pixel at the same place.
//
// The destination goes in tiles of kTile x kTile pixels, each tile in runs of kTile pixels:
// first every position of a run is mapped and its source pixels prefetched, then the run is
// sampled, so that the memory reads of scattered sources overlap with the arithmetic. With
// byColumns, tiles to the left and right of the centre (cx, cy) are walked in columns, the
// others in rows: a twist keeps neighbours along circles round the centre together, so
// walking along them reads the source in order. The order changes no byte of the result.
template <typename Map>
void Warp(const TRaster& in, TRaster& dst, bool byColumns, float cx, float cy, Map&& map) {
    const int w = in.Width(), h = in.Height();
    const TSampler sampler(in);
    constexpr int kTile = 64;
    const int bands = (h + kTile - 1) / kTile;
    ParallelRows(bands, [&](int b0, int b1) {
        float xs[kTile], ys[kTile];
        int is[kTile], js[kTile];
        auto run = [&](int n) {
            for (int t = 0; t < n; ++t) {
                map(is[t], js[t], xs[t], ys[t]);
                // Only a hint: positions outside the raster are simply not prefetched.
                if (xs[t] >= 0.0f && ys[t] >= 0.0f && xs[t] < float(w) && ys[t] < float(h)) {
                    const int px = int(xs[t]), py = int(ys[t]);
                    __builtin_prefetch(in.Pixel(px, py));
                    __builtin_prefetch(in.Pixel(px, std::min(py + 1, h - 1)));
                }
            }
            for (int t = 0; t < n; ++t) {
                std::uint8_t* o = dst.Pixel(is[t], js[t]);
                if (!sampler.Sample(xs[t], ys[t], o)) std::memcpy(o, in.Pixel(is[t], js[t]), 3);
            }
        };
        for (int band = b0; band < b1; ++band) {
            const int y0 = band * kTile, y1 = std::min(h, y0 + kTile);
            for (int x0 = 0; x0 < w; x0 += kTile) {
                const int x1 = std::min(w, x0 + kTile);
                const float tx = (x0 + x1 - 1) / 2.0f - cx, ty = (y0 + y1 - 1) / 2.0f - cy;
                if (byColumns && std::fabs(tx) > std::fabs(ty)) {
                    for (int i = x0; i < x1; ++i) {
                        const int n = y1 - y0;
                        for (int t = 0; t < n; ++t) {
                            is[t] = i;
                            js[t] = y0 + t;
                        }
                        run(n);
                    }
                } else {
                    for (int j = y0; j < y1; ++j) {
                        const int n = x1 - x0;
                        for (int t = 0; t < n; ++t) {
                            is[t] = x0 + t;
                            js[t] = j;
                        }
                        run(n);
                    }
                }
            }
        }
    }, (long long)w * 64 * kTile);
}

} // namespace

// d[i] = i - c and its square, per column or row: the same single-precision values the
// per-pixel formulas give.
static void CentreOffsets(int n, float c, std::vector<float>& d, std::vector<float>& d2) {
    d.resize(static_cast<std::size_t>(n));
    d2.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        d[i] = float(i) - c;
        d2[i] = d[i] * d[i];
    }
}

void FishEye(const TRaster& src, TRaster& dst, double amount) {
    TRaster copy;
    const TRaster& in = PrepareWarp(src, dst, copy);
    if (in.Empty()) return;
    const int w = in.Width(), h = in.Height();
    const float cx = float(w) / 2.0f, cy = float(h) / 2.0f;
    const float R = float(amount) * float(w);
    std::vector<float> dxs, dx2, dys, dy2;
    CentreOffsets(w, cx, dxs, dx2);
    CentreOffsets(h, cy, dys, dy2);
    // At r = R exactly the mapping divides by zero and the position is infinite: that pixel
    // keeps its own source pixel.
    Warp(in, dst, false, cx, cy, [&](int i, int j, float& sx, float& sy) {
        const float dx = dxs[i], dy = dys[j];
        const float r = std::sqrt(dx2[i] + dy2[j]);
        if (r != 0.0f) {
            const float q = (1.0f / (1.0f - r / R) - 1.0f) * R / 2.0f;
            sx = dx * q / r + cx;
            sy = q * dy / r + cy;
        } else {
            sx = cx;
            sy = cy;
        }
    });
}

void Twist(const TRaster& src, TRaster& dst, int amount) {
    TRaster copy;
    const TRaster& in = PrepareWarp(src, dst, copy);
    if (in.Empty()) return;
    if (amount == 0) {
        // r / 0 has no angle: the picture is left as it is.
        if (&in != &dst) std::memcpy(dst.Data(), in.Data(), in.SizeBytes());
        return;
    }
    const int w = in.Width(), h = in.Height();
    const float cx = float(w - 1) / 2.0f, cy = float(h - 1) / 2.0f;
    const float k = float(amount);
    constexpr float kHalfPi = 1.5707964f;
    constexpr float kPi = float(kEffectsPi);
    std::vector<float> dxs, dx2, dys, dy2;
    CentreOffsets(w, cx, dxs, dx2);
    CentreOffsets(h, cy, dys, dy2);
    Warp(in, dst, true, cx, cy, [&](int i, int j, float& sx, float& sy) {
        const float dx = dxs[i], dy = dys[j];
        const float r = std::sqrt(dx2[i] + dy2[j]);
        if (r != 0.0f) {
            float angle;
            if (dx == 0.0f)
                angle = dy > 0.0f ? kHalfPi : -kHalfPi;
            else if (dx > 0.0f)
                angle = std::atan(dy / dx);
            else
                angle = std::atan(dy / dx) + kPi;
            const float phi = angle - r / k + kHalfPi;
            sx = r * std::cos(phi) + cx;
            sy = r * std::sin(phi) + cy;
        } else {
            sx = cx;
            sy = cy;
        }
    });
}

} // namespace lumivra
