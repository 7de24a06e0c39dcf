#pragma once
// Histograms of a raster's channels: how many pixels have each of the 256 levels of red,
// green, blue or grey.
#include <array>
#include <cstdint>

#include "core/pixels/Raster.h"

namespace lumivra {

enum class THistogramChannel { Red, Green, Blue, Gray };

using THistogram = std::array<std::uint32_t, 256>;

// The grey level of a colour: luminance with the ITU-R BT.601 weights (0.299 red, 0.587
// green, 0.114 blue), rounded to the nearest level.
inline std::uint8_t GrayLevel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint8_t((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// Counts the levels of one channel over every pixel of the raster (an empty raster gives
// all zeros). Rasters hold at most 2^28 pixels, so the counts cannot overflow.
THistogram CountHistogram(const TRaster& raster, THistogramChannel channel);

} // namespace lumivra
