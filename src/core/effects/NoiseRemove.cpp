/*
 * Smooths a raster by blending each channel byte with the mean of the square window around it, and
 * lets a second raster of edge strengths decide how much of the original byte survives.
 * AdvancedNoiseRemove derives that edge raster from the unfiltered picture, hands both to the
 * filter, then replaces the picture with the result. The filter writes to a separate raster, so a
 * smoothed pixel never feeds a later window.
 */
#include "core/effects/NoiseRemove.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/Errors.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"

namespace lumivra {

TRaster NoiseRemoveEdgeImage(const TRaster& picture) {
    // The nine values add up to 0, so a flat area gives 0 and is later smoothed in full.
    static constexpr int kKernel[3][3] = {{-1, 1, -1}, {-1, 0, 1}, {1, -1, 1}};
    const int W = picture.Width(), H = picture.Height();
    TRaster edges(W, H);
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* rows[3] = {picture.Row(std::max(y - 1, 0)), picture.Row(y), picture.Row(std::min(y + 1, H - 1))};
        std::uint8_t* out = edges.Row(y);
        for (int x = 0; x < W; ++x) {
            const std::size_t cols[3] = {std::size_t(std::max(x - 1, 0)) * 3, std::size_t(x) * 3,
                                         std::size_t(std::min(x + 1, W - 1)) * 3};
            for (int k = 0; k < 3; ++k) {
                int s = 0;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) s += kKernel[r][c] * rows[r][cols[c] + std::size_t(k)];
                // Negative sums become 0, so a change with a negative response counts as no edge.
                out[std::size_t(x) * 3 + std::size_t(k)] = std::uint8_t(ClampByte(s));
            }
        }
    }
    return edges;
}

TRaster NoiseRemoveFilter(const TRaster& picture, const TRaster& edges, int intensity, int radius) {
    const int W = picture.Width(), H = picture.Height();
    if (edges.Width() != W || edges.Height() != H)
        throw ELumivraError("The edge image does not have the picture's size.");
    TRaster out(W, H);
    if (picture.Empty()) return out;
    const long long q = std::max(intensity, 1);
    const int r = std::clamp(radius, 0, 1000);
    const double n = double(2 * r + 1) * double(2 * r + 1);
    const std::size_t stride = picture.Stride();

    // Edge weights as a table over the edge byte.
    std::uint8_t weight[256];
    // A larger q smooths more. With q = 20 an edge byte of 50 weighs 2500 / 20 = 125, and one of
    // 80 gives 320, held at 255, which keeps the pixel as it was.
    for (int e = 0; e < 256; ++e) weight[e] = std::uint8_t(ClampByte((long long)e * e / q));
    // mean and own byte -> result, per edge weight, computed as needed.
    auto blend = [](int e, long long mean, int own) {
        return std::uint8_t(ClampByte(RoundEven((255.0 - e) / 255.0 * double(mean) + double(e) / 255.0 * double(own))));
    };

    // Column sums over the window's rows, kept current as the window moves down; then a
    // sliding sum along the row. Sums are exact integers whatever the order.
    std::vector<long long> colSum(stride, 0);
    // Sums for the window around row 0. With r = 2 the clamped rows -2, -1 and 0 are all row 0,
    // which therefore counts three times.
    for (int dy = -r; dy <= r; ++dy) {
        const std::uint8_t* row = picture.Row(ClampRange(dy, 0, H - 1));
        for (std::size_t i = 0; i < stride; ++i) colSum[i] += row[i];
    }
    for (int y = 0; y < H; ++y) {
        ReportProgress(RowProgress(y, H));
        if (y > 0) {
            // Clamped in the same way as the rows first added, so what is subtracted is exactly
            // what went in, also at the top and bottom.
            const std::uint8_t* leaving = picture.Row(ClampRange(y - 1 - r, 0, H - 1));
            const std::uint8_t* entering = picture.Row(ClampRange(y + r, 0, H - 1));
            for (std::size_t i = 0; i < stride; ++i) colSum[i] += (long long)entering[i] - leaving[i];
        }
        const std::uint8_t* own = picture.Row(y);
        const std::uint8_t* edge = edges.Row(y);
        std::uint8_t* dst = out.Row(y);
        for (int k = 0; k < 3; ++k) {
            auto col = [&](long long x) { return colSum[std::size_t(ClampRange<long long>(x, 0, W - 1)) * 3 + std::size_t(k)]; };
            long long sum = 0;
            for (int dx = -r; dx <= r; ++dx) sum += col(dx);
            for (int x = 0; x < W; ++x) {
                if (x > 0) sum += col(x + r) - col(x - 1 - r);
                const std::size_t i = std::size_t(x) * 3 + std::size_t(k);
                // Clamping repeats border bytes rather than dropping them, so n is the right
                // divisor at the borders too.
                const long long mean = RoundEven(double(sum) / n);
                dst[i] = blend(weight[edge[i]], mean, own[i]);
            }
        }
    }
    return out;
}

void AdvancedNoiseRemove(TRaster& raster, int intensity, int radius) {
    const TRaster edges = NoiseRemoveEdgeImage(raster);
    raster = NoiseRemoveFilter(raster, edges, intensity, radius);
}

} // namespace lumivra
