#pragma once
// Resampling of rasters and layers with the twelve filters the editor offers, in the order
// its lists show them by position: none, triangle, Hermite, bell, B-spline, Lanczos 3,
// Mitchell, nearest, linear, fast linear, bilinear, bicubic.
//
// The filters are separable: weights are computed once per output column and row, then each
// row and each column is a short weighted sum in fixed point. Downscaling widens the filter
// so every source pixel contributes (area filtering); "none", "nearest", "fast linear" and
// "bilinear" sample at points instead, which is faster and sharper.
#include "core/pixels/Raster.h"

namespace lumivra {

enum class TResampleFilter {
    None,
    Triangle,
    Hermite,
    Bell,
    BSpline,
    Lanczos3,
    Mitchell,
    Nearest,
    Linear,
    FastLinear,
    Bilinear,
    Bicubic,
};
constexpr int kResampleFilterCount = 12;

// The filter at a list position (0..11); positions outside give None.
TResampleFilter ResampleFilterAt(int index);

// Resamples src to w x h into dst (dst may be src). w or h of 0 or less empties dst.
void Resample(const TRaster& src, TRaster& dst, int w, int h, TResampleFilter filter);
void Resample(const TByteMap& src, TByteMap& dst, int w, int h, TResampleFilter filter);
// Colour and alpha alike.
void Resample(const TLayerBitmap& src, TLayerBitmap& dst, int w, int h, TResampleFilter filter);

// A small picture of a large layer (navigator, layer rows, previews). The area filters first
// average the layer over k x k blocks, k the largest whole factor that keeps the averaged
// layer at least twice the thumbnail's size both ways (partial blocks at the right and bottom
// edges average what they hold), then resample that with the filter; the point filters
// resample directly. Looks the same as Resample at thumbnail size, at a fraction of the time.
void ResampleThumbnail(const TLayerBitmap& src, TLayerBitmap& dst, int w, int h, TResampleFilter filter);
// The averaging step on its own: k x k blocks (k >= 1) of src into dst.
void BoxReduce(const TLayerBitmap& src, TLayerBitmap& dst, int k);

} // namespace lumivra
