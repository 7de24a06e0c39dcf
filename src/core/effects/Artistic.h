#pragma once
// Artistic and texture effects of the effects library, plus two routines other subsystems
// use: the texture overlay (layer effects) and the 3 x 3 sharpening kernel (brush).
//
// Every routine works in place on a 24-bit raster of any size from 1 x 1 up and never reads
// or writes outside it, whatever its integer parameters (the filter dialog passes 1..255).
// An empty raster is left alone. Spray, canvas and glass draw from the shared generator
// (core/pixels/Random.h) and therefore run on the calling thread only.
#include "core/pixels/Raster.h"

namespace lumivra {

// --- routines for other subsystems ---------------------------------------------------------

// Tiles texture over a copy of base, each tile the texture stretched (nearest pixel) to
// round(width * scale / 100) x round(height * scale / 100) pixels starting at (0, 0), then
// blends: every byte of base = round((opacity / 100) * tiled + (1 - opacity / 100) * base).
// opacity and scale are percentages (the layer effects pass 1..100 and 10..200). A tile
// size that would round to 0 (or a scale that is not a number) counts as one pixel; an
// empty texture leaves base unchanged.
void TextureOverlay(TRaster& base, const TRaster& texture, double opacity, double scale);

// One 3 x 3 sharpening pass: per byte, (16 * centre - the eight neighbours) div 8, clamped
// to 0..255, with the edge pixels repeated outwards. A uniform raster is unchanged.
void SharpenKernel(TRaster& raster);

// --- artistic effects ----------------------------------------------------------------------

// Blocks of n x n pixels take the colour of their top-left pixel. n <= 1 changes nothing.
void Mosaic(TRaster& raster, int blockSize);

// Triangular pattern of held pixels along each row; sizes below 5 count as 5.
void Triangles(TRaster& raster, int size);

// Every pixel, column by column, takes a random neighbour within the amount (shared
// generator, progress per column). Amount 1 (or less) changes nothing but still draws.
void Spray(TRaster& raster, int amount);

// Outline drawing: blackens pixels along the boundaries between the colours of a fixed
// 256-colour palette. passes <= 0 changes nothing.
void Trace(TRaster& raster, int passes);

// Gaussian blur with the radius, then black and white by the largest byte against the
// threshold (row progress). A radius <= 0 skips the blur.
void Gravure(TRaster& raster, int blurRadius, int threshold);

// Halftone dots on a grid of 2 * dotSize pixels (progress per grid row). dotSize <= 0 and
// rasters one pixel wide or high are left unchanged. The newspaper dialog's first value
// ("Thresold") has no role in the result; the dispatcher accepts it and passes only the size.
void Newspaper(TRaster& raster, int dotSize);

// Canvas texture: brightens or darkens points of a drifting grid of the given size with
// random relief (shared generator, row progress). size <= 0 changes nothing.
void CanvasTexture(TRaster& raster, int relief, int size);

// Glass tiles of the given size (at least 3) in the blurred picture's colours, with a light
// and a dark edge; each tile is left out (broken) with the given percentage.
void Glass(TRaster& raster, int brokenPercent, int tileSize);

// Blackens every pixel whose Mandelbrot escape count (1..65) is at most threshold.
void MaskMandelbrot(TRaster& raster, int threshold);

} // namespace lumivra
