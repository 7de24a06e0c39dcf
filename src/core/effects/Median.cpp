/*
 * Replaces each byte of a raster by the value of a chosen rank in the window around it, one
 * channel at a time. MedianFilter turns the percentage into a rank and copies a channel into a
 * padded plane, so the inner loops need no border tests and may overwrite the raster while reading
 * the copy. MedianRows then handles a band of rows with histograms of its own, finding the upper
 * four bits of the result in 16 coarse bins and the lower four in the 16 fine bins below the
 * chosen one.
 */
#include "core/effects/Median.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/effects/EffectThreads.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

struct TPlane {
    int Width = 0, Height = 0;  // padded size
    std::vector<std::uint8_t> Data;
    const std::uint8_t* Row(int y) const { return Data.data() + std::size_t(y) * std::size_t(Width); }
};

// Channel c of the raster with `left`/`right` columns and `top`/`bottom` rows of repeated
// border pixels around it.
TPlane PaddedChannel(const TRaster& r, int c, int left, int right, int top, int bottom) {
    TPlane p;
    p.Width = r.Width() + left + right;
    p.Height = r.Height() + top + bottom;
    p.Data.resize(std::size_t(p.Width) * std::size_t(p.Height));
    for (int y = 0; y < p.Height; ++y) {
        const std::uint8_t* s = r.Row(std::clamp(y - top, 0, r.Height() - 1));
        std::uint8_t* d = p.Data.data() + std::size_t(y) * std::size_t(p.Width);
        const int W = r.Width();
        for (int x = 0; x < left; ++x) d[x] = s[c];
        for (int x = 0; x < W; ++x) d[left + x] = s[3 * x + c];
        for (int x = 0; x < right; ++x) d[left + W + x] = s[3 * (W - 1) + c];
    }
    return p;
}

// Counts for one padded column over the h rows of the window. Coarse[v >> 4] is the sum of the 16
// Fine bins that share those upper bits, so both must change together. Sixteen bits suffice even
// for a whole window: 255 * 255 = 65025.
struct TColumnHist {
    std::array<std::uint16_t, 16> Coarse;
    std::array<std::uint16_t, 256> Fine;
};

// Rows first..last-1 of channel c: output pixel (x, y) looks at padded columns x..x+w-1 and
// rows y..y+h-1.
void MedianRows(const TPlane& p, TRaster& out, int c, int w, int h, int rank, int first, int last) {
    const int W = out.Width();
    const int PW = p.Width;
    std::vector<TColumnHist> cols(static_cast<std::size_t>(PW));
    for (auto& col : cols) {
        col.Coarse.fill(0);
        col.Fine.fill(0);
    }
    auto add = [&](int y, int sign) {
        const std::uint8_t* s = p.Row(y);
        for (int j = 0; j < PW; ++j) {
            const std::size_t v = s[j];
            TColumnHist& col = cols[std::size_t(j)];
            col.Coarse[v >> 4] = std::uint16_t(col.Coarse[v >> 4] + sign);
            col.Fine[v] = std::uint16_t(col.Fine[v] + sign);
        }
    };
    // Each band builds its first window from scratch, so its result does not depend on where the
    // bands are split.
    for (int y = first; y < first + h; ++y) add(y, 1);

    std::array<std::uint16_t, 16> kc{};
    std::array<std::uint16_t, 256> kf{};
    std::array<int, 16> synced{};  // window start column each fine block of kf matches; -1: none
    for (int y = first; y < last; ++y) {
        if (y > first) {
            add(y - 1, -1);
            add(y + h - 1, 1);
        }
        kc.fill(0);
        for (int j = 0; j < w; ++j)
            for (int b = 0; b < 16; ++b) kc[std::size_t(b)] = std::uint16_t(kc[std::size_t(b)] + cols[std::size_t(j)].Coarse[std::size_t(b)]);
        // The column histograms have just moved down a row, so no fine block carried over from the
        // row above is valid.
        synced.fill(-1);
        std::uint8_t* o = out.Row(y) + c;
        for (int x = 0; x < W; ++x) {
            if (x > 0) {
                const auto& gone = cols[std::size_t(x - 1)].Coarse;
                const auto& come = cols[std::size_t(x + w - 1)].Coarse;
                for (int b = 0; b < 16; ++b) kc[std::size_t(b)] = std::uint16_t(kc[std::size_t(b)] - gone[std::size_t(b)] + come[std::size_t(b)]);
            }
            // Afterwards sum counts the values below coarse bin b. The window holds more than rank
            // values, so bin 15 needs no test. With rank 4, kc[0] = 3 and kc[1] = 4, the search
            // stops at b = 1 with sum = 3.
            int sum = 0, b = 0;
            for (; b < 15; ++b) {
                if (sum + kc[std::size_t(b)] > rank) break;
                sum += kc[std::size_t(b)];
            }
            std::uint16_t* f = kf.data() + 16 * b;
            int& at = synced[std::size_t(b)];
            // Once the old and new windows share no column, adding up w columns is cheaper than
            // sliding. With w = 5 and at = 10, x = 12 slides twice (columns 10 and 11 out, 15 and
            // 16 in), while x = 15 rebuilds from 15..19.
            if (at < 0 || x - at >= w) {
                std::fill(f, f + 16, std::uint16_t(0));
                for (int j = x; j < x + w; ++j) {
                    const std::uint16_t* cf = cols[std::size_t(j)].Fine.data() + 16 * b;
                    for (int i = 0; i < 16; ++i) f[i] = std::uint16_t(f[i] + cf[i]);
                }
            } else {
                for (int s = at + 1; s <= x; ++s) {
                    const std::uint16_t* gone = cols[std::size_t(s - 1)].Fine.data() + 16 * b;
                    const std::uint16_t* come = cols[std::size_t(s + w - 1)].Fine.data() + 16 * b;
                    for (int i = 0; i < 16; ++i) f[i] = std::uint16_t(f[i] - gone[i] + come[i]);
                }
            }
            at = x;
            // Continues from the coarse sum, so f[i] is measured against the same rank. In the
            // example above, f[0] = 1 and f[1] = 2 give i = 1 and the result 17.
            int i = 0;
            for (; i < 15; ++i) {
                if (sum + f[i] > rank) break;
                sum += f[i];
            }
            o[3 * x] = std::uint8_t(16 * b + i);
        }
    }
}

} // namespace

void MedianFilter(TRaster& raster, int windowWidth, int windowHeight, double percent) {
    if (raster.Empty()) return;
    const int w = std::clamp(windowWidth, 1, 255), h = std::clamp(windowHeight, 1, 255);
    if (w == 1 && h == 1) return;
    // A 3 x 3 window at 50 percent gives 8 * 0.5 = 4, the middle of nine; 2 x 2 gives 1.5, cut to
    // 1. The clamp keeps the rank within 0..w * h - 1.
    const int rank = int((double(w) * h - 1) * std::clamp(percent, 0.0, 100.0) / 100.0);
    const int left = w / 2, right = w - 1 - left, top = h / 2, bottom = h - 1 - top;
    ReportProgress(0);
    for (int c = 0; c < 3; ++c) {
        // The plane must be taken before the bands start, since they write this channel back into
        // the same raster.
        const TPlane p = PaddedChannel(raster, c, left, right, top, bottom);
        ParallelRows(
            raster.Height(), [&](int first, int last) { MedianRows(p, raster, c, w, h, rank, first, last); },
            std::int64_t(raster.Width()) * 200);
        ReportProgress((c + 1) * 33);
    }
    ReportProgress(100);
}

} // namespace lumivra
