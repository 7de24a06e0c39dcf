// Artistic effects that need no blur: mosaic, triangles, spray, trace, newspaper, canvas
// and the Mandelbrot mask. (Gravure and glass are in ArtisticBlur.cpp.)
#include "core/effects/Artistic.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/effects/EffectThreads.h"
#include "core/pixels/ColourSpace.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Random.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

void Mosaic(TRaster& raster, int blockSize) {
    if (raster.Empty() || blockSize <= 1) return;
    const int w = raster.Width(), h = raster.Height();
    // Blocks larger than the raster behave like blocks of the raster's size.
    const int n = std::min(blockSize, std::max(w, h));
    std::vector<std::uint8_t> band(raster.Stride());
    for (int y0 = 0; y0 < h; y0 += n) {
        // The band's first row with every block filled with its first pixel ...
        const std::uint8_t* first = raster.Row(y0);
        for (int x0 = 0; x0 < w; x0 += n) {
            const std::uint8_t* p = first + std::size_t(x0) * 3;
            const int x1 = std::min(x0 + n, w);
            for (int x = x0; x < x1; ++x) std::memcpy(&band[std::size_t(x) * 3], p, 3);
        }
        // ... is every row of the band.
        const int y1 = std::min(y0 + n, h);
        for (int y = y0; y < y1; ++y) std::memcpy(raster.Row(y), band.data(), band.size());
    }
}

void Triangles(TRaster& raster, int size) {
    if (raster.Empty()) return;
    const long long a = std::max(size, 5);
    const long long half = a / 2;
    const long long period = 2 * half + 1;
    const int w = raster.Width(), h = raster.Height();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = raster.Row(y);
        long long f = y % (2 * half);
        if (f > half) f = 2 * half - f;
        if (f == 0) f = period;
        const long long g = std::llabs(half - (y % period)) + half;
        std::uint8_t held[3] = {row[0], row[1], row[2]};
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = row + std::size_t(x) * 3;
            if (x % f == 0 || x % g == 1) std::memcpy(held, p, 3);
            std::memcpy(p, held, 3);
        }
    }
}

void Spray(TRaster& raster, int amount) {
    if (raster.Empty()) return;
    // Random(0) is 0 like Random(1): a non-positive amount sprays nothing, as amount 1 does.
    const std::uint32_t n = std::uint32_t(std::max(amount, 0));
    const int w = raster.Width(), h = raster.Height();
    for (int x = 0; x < w; ++x) {
        ReportProgress(RowProgress(x, w));
        for (int y = 0; y < h; ++y) {
            const long long v = Random(n);
            const long long sx = x + v - Random(std::uint32_t(2 * v));
            const long long sy = y + v - Random(std::uint32_t(2 * v));
            if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                std::memcpy(raster.Pixel(x, y), raster.Pixel(int(sx), int(sy)), 3);
        }
    }
}

namespace {

// Trace compares pixels by their index in a fixed 256-colour palette: the 3-3-2 palette of
// 8 red levels, 8 green levels and 4 blue levels (fewer for blue, to which the eye is least
// sensitive), each level spread evenly over 0..255 (red and green i * 255 / 7, blue
// i * 255 / 3). Entry index = red level * 32 + green level * 4 + blue level. A pixel maps to
// its nearest entry; the grid is separable, so that is the nearest level of each channel,
// round(v * 7 / 255) and round(v * 3 / 255) (these never fall half-way).
std::uint8_t TracePaletteIndex(const std::uint8_t* p) {
    const int red = (p[2] * 14 + 255) / 510;
    const int green = (p[1] * 14 + 255) / 510;
    const int blue = (p[0] * 6 + 255) / 510;
    return std::uint8_t(red * 32 + green * 4 + blue);
}

} // namespace

void Trace(TRaster& raster, int passes) {
    if (raster.Empty() || passes <= 0) return;
    const int w = raster.Width(), h = raster.Height();
    TByteMap q(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = raster.Row(y);
        std::uint8_t* d = q.Row(y);
        for (int x = 0; x < w; ++x) d[x] = TracePaletteIndex(s + std::size_t(x) * 3);
    }
    bool started = false;
    std::uint8_t remembered = 0;
    auto blacken = [&](int x, int y) { std::memset(raster.Pixel(x, y), 0, 3); };
    // One comparison of (x, y) with its neighbour (nx, ny).
    auto edge = [&](int x, int y, std::uint8_t c, int nx, int ny) {
        const std::uint8_t other = q.Get(nx, ny);
        if (other == c) return;
        if (!started) {
            blacken(x, y);
            remembered = other;
            started = true;
        } else if (c == remembered) {
            blacken(nx, ny);
        } else {
            blacken(x, y);
        }
    };
    for (int pass = 1; pass <= passes; ++pass) {
        for (int y = 0; y <= h - 2; ++y)
            for (int x = 0; x <= w - 3; ++x) {
                const std::uint8_t c = q.Get(x, y);
                edge(x, y, c, x + 1, y);
                edge(x, y, c, x, y + 1);
            }
        if (pass >= 2) {
            for (int y = h - 1; y >= 1; --y)
                for (int x = w - 1; x >= 2; --x) {
                    const std::uint8_t c = q.Get(x, y);
                    edge(x, y, c, x - 1, y);
                    edge(x, y, c, x, y - 1);
                }
            // Q never changes: every further pass repeats the same blackening.
            break;
        }
    }
}

namespace {

// Among the offsets i = -a..a written in increasing order to position centre + i clamped
// into 0..n-1, the one whose write lands last on position p; false if none lands there.
bool LastOffset(long long p, long long centre, long long a, long long n, long long& offset) {
    long long lo = p == 0 ? -a : p - centre;            // first offset that reaches p
    long long hi = p == n - 1 ? a : p - centre;         // last offset that reaches p
    lo = std::max(lo, -a);
    hi = std::min(hi, a);
    if (lo > hi) return false;
    offset = hi;
    return true;
}

} // namespace

void Newspaper(TRaster& raster, int dotSize) {
    if (raster.Empty() || dotSize <= 0) return;
    const int w = raster.Width(), h = raster.Height();
    const long long a = dotSize, s = 2 * a;
    const TRaster copy = raster;
    // The stamp writes through clamped coordinates, so writes past an edge land on the edge
    // pixel and the last of them wins; only those last writes are made, per column and row.
    std::vector<int> cols, rows;
    std::vector<long long> colOffset, rowOffset;
    // Grid row past the bottom with no earlier sampling row: sample the last row.
    const std::uint8_t* sampleRow = copy.Row(h - 1);
    long long y = 0;
    while (y < h - 1) {
        y += s;
        ReportProgress(int(RoundEven(double(y) * 100.0 / double(h - 1))));
        if (y < h) sampleRow = copy.Row(int(y));
        rows.clear();
        rowOffset.clear();
        for (long long py = std::clamp<long long>(y - a, 0, h - 1); py <= std::clamp<long long>(y + a, 0, h - 1); ++py) {
            long long j;
            if (LastOffset(py, y, a, h, j)) {
                rows.push_back(int(py));
                rowOffset.push_back(std::llabs(j));
            }
        }
        long long x = 0;
        while (x < w - 1) {
            x += s;
            // A grid column past the last column samples the last column.
            const std::uint8_t* p = sampleRow + std::size_t(std::min<long long>(x, w - 1)) * 3;
            int ink[3], k;
            RgbToCmyk(p[0], p[1], p[2], ink[0], ink[1], ink[2], k);
            cols.clear();
            colOffset.clear();
            for (long long px = std::clamp<long long>(x - a, 0, w - 1); px <= std::clamp<long long>(x + a, 0, w - 1); ++px) {
                long long i;
                if (LastOffset(px, x, a, w, i)) {
                    cols.push_back(int(px));
                    colOffset.push_back(std::llabs(i));
                }
            }
            for (std::size_t ci = 0; ci < cols.size(); ++ci)
                for (std::size_t ri = 0; ri < rows.size(); ++ri) {
                    const long long weight = 4 * a - colOffset[ci] - rowOffset[ri];
                    const int kk = ClampByte(RoundEven(double(weight * k) / double(2 * a)));
                    std::uint8_t* d = raster.Pixel(cols[ci], rows[ri]);
                    for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(std::max(0, 255 - ink[c] - kk));
                }
        }
    }
}

void CanvasTexture(TRaster& raster, int relief, int size) {
    if (raster.Empty() || size <= 0) return;
    const int w = raster.Width(), h = raster.Height();
    const float l = float(relief) / 255.0f;
    const float o = 1.2f - float(relief) / 255.0f;
    long long n = 0, m = 0;
    // Random(v) for a v the relief makes negative draws as Random(0).
    auto draw = [](long long v) -> long long { return Random(std::uint32_t(std::clamp<long long>(v, 0, 0xFFFFFFFFLL))); };
    for (int y = 0; y < h; ++y) {
        const std::uint32_t u = Random(255), v = Random(255);
        ReportProgress(RowProgress(y, h));
        if (v > 230) ++n;
        if (u > 230) ++m;
        if ((y + n) % size != 0) continue;
        std::uint8_t* row = raster.Row(y);
        // First x >= 0 with (m + x) mod size = 0.
        for (long long x = (size - m % size) % size; x < w; x += size) {
            std::uint8_t* p = row + std::size_t(x) * 3;
            int hue, sat, val;
            RgbToHsv(p[0], p[1], p[2], hue, sat, val);
            const long long s2 = draw(RoundEvenF(l * float(sat))) + RoundEvenF(o * float(sat));
            const long long v2 = draw(RoundEvenF(l * float(val))) + RoundEvenF(o * float(val));
            // Saturation and value can come out up to 1.2 times their input; they are limited
            // to 0..255 before the conversion back (rather than wrapping round to dark).
            int r, g, b;
            HsvToRgb(hue, ClampByte(s2), ClampByte(v2), r, g, b);
            p[0] = std::uint8_t(ClampByte(r));
            p[1] = std::uint8_t(ClampByte(g));
            p[2] = std::uint8_t(ClampByte(b));
        }
    }
}

void MaskMandelbrot(TRaster& raster, int threshold) {
    if (raster.Empty()) return;
    const int w = raster.Width(), h = raster.Height();
    ParallelRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = raster.Row(y);
            const double ci = 2.5 * y / h - 1.25;
            for (int x = 0; x < w; ++x) {
                const double cr = 3.25 * x / w - 2.0;
                double zr = 0.0, zi = 0.0;
                int count = 0;
                for (;;) {
                    const double nr = zr * zr - zi * zi + cr;
                    zi = 2.0 * zr * zi + ci;
                    zr = nr;
                    ++count;
                    if (zr * zr + zi * zi >= 4.0 || count > 64) break;
                }
                // The mask is white (transparent, no change) where threshold < count.
                if (count <= threshold) std::memset(row + std::size_t(x) * 3, 0, 3);
            }
        }
    }, (long long)w * 16);
}

} // namespace lumivra
