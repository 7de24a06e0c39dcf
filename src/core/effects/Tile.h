#pragma once
// Tile: the current layer repeated a number of times across and down, optionally made
// seamless first. The tile dialog and `lumivra-cli tile` both run these.
#include <string>

#include "core/pixels/Raster.h"

namespace lumivra {

class TPicSheet;

// An integer as the user typed it: blanks before it are ignored, an optional sign, then
// decimal digits within the 32-bit range. Anything else (an empty text, "2,5", "2 ")
// throws EConvertError "'text' is not a valid integer value".
int TextToInteger(const std::string& text);

// The depth the seamless step uses for a w x h layer: min(w, h) div 4, taken as a byte.
int TileSeamlessDepth(int width, int height);

// A bitmap of (across W) x (down H) holding src in every cell, colour and alpha. Counts
// below 1 throw ELumivraError; a result too large to hold throws ESizeError.
TLayerBitmap TileBitmap(const TLayerBitmap& src, int across, int down);

// Replaces the layer by its tiling; with seamless, the seamless effect runs on its colour
// first. All or nothing: on an error the layer is as it was.
void TileLayer(TLayerBitmap& layer, int across, int down, bool seamless);

// Tiles the document's current layer and reports the change (a new picture size empties the
// selection), then updates the caption. Records nothing: the command has done that.
void TileCommand(TPicSheet& doc, int across, int down, bool seamless);

} // namespace lumivra
