#pragma once
// Three-byte pixels between the raster's order (blue, green, red) and the files' (red, green,
// blue): the same swap either way.
#include <cstdint>

namespace lumivra {

// dst[3i..3i+2] = src[3i+2], src[3i+1], src[3i] for i < n. src and dst must not overlap.
void SwapRedBlue(const std::uint8_t* src, std::uint8_t* dst, int n);

} // namespace lumivra
