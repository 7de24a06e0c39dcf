/*
 * Grows and contracts selection masks in place and builds masks from colours. Both size changes
 * rest on Dilate, which runs the one-dimensional DilateLine over rows and then columns;
 * contraction inverts the mask before and after it.
 */
#include "core/pixels/MaskOps.h"

#include <algorithm>
#include <cstdlib>

namespace lumivra {

namespace {

// out[i] = 255 when any of in[i-n..i+n] (clipped) is set, with a running count.
void DilateLine(const std::uint8_t* in, std::size_t stride, int len, int n, std::uint8_t* out, std::size_t outStride) {
    int count = 0;
    // Window [i-n, i+n]; start with [0, n-1] counted.
    for (int j = 0; j < std::min(n, len); ++j) count += in[std::size_t(j) * stride] != 0;
    for (int i = 0; i < len; ++i) {
        const int add = i + n;
        if (add < len) count += in[std::size_t(add) * stride] != 0;
        // The pixel that has just left the window. With n = 1 and only index 2 of 4 set, the count
        // is 0, 1, 1, 1, so the output is 0, 255, 255, 255.
        const int drop = i - n - 1;
        if (drop >= 0) count -= in[std::size_t(drop) * stride] != 0;
        out[std::size_t(i) * outStride] = count > 0 ? 255 : 0;
    }
}

void Dilate(TByteMap& mask, int n) {
    const int w = mask.Width(), h = mask.Height();
    // DilateLine still reads entries behind the one it writes, so it can't work in place. Rows go
    // into tmp and columns come back, which together cover the full square.
    TByteMap tmp(w, h);
    for (int y = 0; y < h; ++y) DilateLine(mask.Row(y), 1, w, n, tmp.Row(y), 1);
    for (int x = 0; x < w; ++x) DilateLine(tmp.Data() + x, std::size_t(w), h, n, mask.Data() + x, std::size_t(w));
}

void Invert(TByteMap& mask) {
    std::uint8_t* p = mask.Data();
    for (std::size_t i = 0; i < mask.SizeBytes(); ++i) p[i] = p[i] ? 0 : 255;
}

} // namespace

void GrowMask(TByteMap& mask, int n) {
    if (mask.Empty()) return;
    Dilate(mask, std::max(n, 0));
}

void ContractMask(TByteMap& mask, int n) {
    if (mask.Empty()) return;
    // Contracting the selection is growing the unselected part.
    Invert(mask);
    Dilate(mask, std::max(n, 0));
    Invert(mask);
}

TByteMap ColorRangeMask(const TRaster& picture, const std::vector<TColor>& colours, int range) {
    TByteMap out(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* p = picture.Row(y);
        std::uint8_t* o = out.Row(y);
        for (int x = 0; x < picture.Width(); ++x, p += 3) {
            for (TColor c : colours) {
                const int d = std::abs(p[2] - GetRValue(c)) + std::abs(p[1] - GetGValue(c)) + std::abs(p[0] - GetBValue(c));
                // The comparison is strict: range 1 accepts exact matches only, and range 0
                // selects nothing. Unmatched pixels keep the 0 that the new map starts with.
                if (d < range) {
                    o[x] = 255;
                    break;
                }
            }
        }
    }
    return out;
}

} // namespace lumivra
