#pragma once
// Compositing the layers of a picture for display and for saving.
//
// CompositeRect is what a canvas widget calls to redraw: it fills a caller's buffer of
// 32-bit words with the composite of a rectangle of the picture over a background colour.
// Each word is 0xFFRRGGBB (opaque alpha in the high byte); in memory on a little-endian
// machine that is the bytes blue, green, red, 255, i.e. the layout of Qt's
// QImage::Format_RGB32 and Format_ARGB32(_Premultiplied), so a QImage can wrap the buffer
// directly.
//
// Layers are composited bottom to top over the background: hidden layers are skipped, each
// layer at its offset, each pixel blended with the layer's mode and mixed with weight
// min(opacity, pixel alpha). The result of a pixel depends on nothing but that pixel, so a
// widget may composite any part (visible area, dirty rectangles) on its own; the work is
// spread over the machine's cores, with identical results.
#include <cstddef>
#include <cstdint>

#include "core/picture/LayerStack.h"
#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"

namespace lumivra {

// What shows through transparent pixels: a plain colour, or the photo-like checkerboard of
// light grey and white squares of CheckerCell picture pixels (fixed to the picture, the
// square at 0, 0 light grey), as photo editors show transparency.
struct TCompositeBackground {
    TColor Colour = 0;
    bool Checker = false;
};
constexpr int kCheckerCell = 8;
constexpr std::uint32_t kCheckerLight = 0xFFFFFFFFu;  // white
constexpr std::uint32_t kCheckerDark = 0xFFCCCCCCu;   // light grey

// The extent the picture occupies on the canvas: from (0, 0) to the farthest right and
// bottom edge of any layer (at least layer 0's size). Parts of layers moved to negative
// offsets lie outside it.
TRect PictureExtent(const TLayerStack& layers);

// Composites area (picture pixels; the parts outside the picture's extent show the
// background too) into dst. dst points at the word for (area.Left, area.Top); dstStride is
// the distance between rows in words (at least area.Width()). background is a TColor
// (0x00BBGGRR).
void CompositeRect(const TLayerStack& layers, const TRect& area, std::uint32_t* dst,
                   std::ptrdiff_t dstStride, TColor background);
void CompositeRect(const TLayerStack& layers, const TRect& area, std::uint32_t* dst,
                   std::ptrdiff_t dstStride, const TCompositeBackground& background);

// The composite as a 24-bit-plus-alpha bitmap of the picture's size (layer 0's size), what
// a single-image file receives: FlattenVisible, the same picture "Flattern image" makes, so
// a file shows what the picture shows (a hidden layer 0 is left out, its opacity limits its
// alpha).
TLayerBitmap FlattenForSaving(const TLayerStack& layers);

// Sets how many threads CompositeRect may use (0 = the machine's cores, the default): the
// limit of the shared pool (ParallelThreadLimit), which every parallel loop keeps to.
void SetCompositeThreads(int threads);

} // namespace lumivra
