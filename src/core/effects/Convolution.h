#pragma once
// 3 x 3 convolution of a 24-bit raster with an integer kernel and a divisor, and the four
// fixed kernels of the Filters menu.
#include <array>

#include "core/pixels/Raster.h"

namespace lumivra {

// Nine weights, rows top to bottom, each row left to right, and the divisor.
struct TKernel3x3 {
    std::array<int, 9> K{};
    int Divisor = 1;
};

// "Emboss": rows (-1,-1,-1), (0,1,0), (1,1,1), divisor 1.
inline constexpr TKernel3x3 kEmbossKernel{{-1, -1, -1, 0, 1, 0, 1, 1, 1}, 1};
// "Edge Detection": rows (-1,1,-1), (-1,0,1), (1,-1,1), divisor 1.
inline constexpr TKernel3x3 kEdgeKernel{{-1, 1, -1, -1, 0, 1, 1, -1, 1}, 1};
// "Blur": the cross, divisor 5.
inline constexpr TKernel3x3 kBlurKernel{{0, 1, 0, 1, 1, 1, 0, 1, 0}, 5};
// "Blur More": nine ones, divisor 9.
inline constexpr TKernel3x3 kBlurMoreKernel{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9};

// Each channel of each pixel becomes clamp(trunc(sum of weight * neighbour / divisor)) to
// 0..255, where the neighbours outside the raster repeat the border pixels. The sum is an
// integer and the division truncates toward zero. A divisor of 0 counts as 1. Rows are
// spread over the cores; the bytes do not depend on how.
void Convolve3x3(TRaster& raster, const TKernel3x3& kernel);

} // namespace lumivra
