#pragma once
// The system clipboard for pictures, and the conversions between the core's rasters and
// QImage that the picture dialogs share.
//
// A picture goes to the clipboard twice: as PNG with its alpha ("image/png"), which this
// program reads back exactly, and as a plain opaque image (flattened over white) for
// programs that take only bitmaps. Reading prefers the PNG and falls back to any image the
// clipboard offers.
#include <QImage>

#include <optional>

#include "core/pixels/Raster.h"

namespace lumivra {

// Colour with alpha (QImage::Format_ARGB32, not premultiplied).
QImage LayerToImage(const TLayerBitmap& bitmap);
// Opaque copies.
QImage RasterToImage(const TRaster& raster);
QImage MaskToImage(const TByteMap& mask);  // grey levels
// Any QImage to a layer's pixels; a null image gives an empty bitmap. Sizes the program
// cannot hold throw ESizeError.
TLayerBitmap ImageToLayer(const QImage& image);

void PutPictureOnClipboard(const TLayerBitmap& bitmap);
// The picture the clipboard holds, or nothing (no picture, or one that cannot be read).
std::optional<TLayerBitmap> PictureFromClipboard();

} // namespace lumivra
