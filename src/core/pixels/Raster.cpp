/*
 * Validates raster sizes and fills a raster with one colour.
 */
#include "core/pixels/Raster.h"

#include <string>

#include "core/Errors.h"

namespace lumivra {

void CheckRasterSize(std::int64_t w, std::int64_t h) {
    // Testing the sides first keeps the 64-bit product from overflowing. 65535 x 4096 passes,
    // 65535 x 4097 exceeds the pixel limit.
    if (w <= 0 || h <= 0 || w > kMaxRasterSide || h > kMaxRasterSide || w * h > kMaxRasterPixels) {
        throw ESizeError("The picture size " + std::to_string(w) + " x " + std::to_string(h) +
                         " is too large or invalid.");
    }
}

void TRaster::Fill(TColor c) {
    if (Empty()) return;
    const std::uint8_t b = GetBValue(c), g = GetGValue(c), r = GetRValue(c);
    if (b == g && g == r) {
        // With three equal bytes the whole plane is one repeated value.
        FillBytes(b);
        return;
    }
    std::uint8_t* row0 = Row(0);
    for (int x = 0; x < FWidth; ++x) {
        row0[x * 3] = b;
        row0[x * 3 + 1] = g;
        row0[x * 3 + 2] = r;
    }
    // Rows have no padding, so copying Stride() bytes reproduces the first one exactly.
    for (int y = 1; y < FHeight; ++y) std::memcpy(Row(y), row0, Stride());
}

} // namespace lumivra
