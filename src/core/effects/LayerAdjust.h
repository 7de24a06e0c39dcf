#pragma once
// Adjustments of a whole layer (colour and alpha): auto transparency, border auto-crop,
// palette reduction, and reading the colour table of a picture file.
#include <string>
#include <string_view>
#include <vector>

#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// The reference colour: corner (0, 0) compared with (0, 1); when they differ in all three
// bytes, (W-1, 0) with (W-1, 1); then (W-1, H-1) with (W-1, H-2); then (0, H-1) with
// (0, H-2). The corner of the last pair compared is the reference. Neighbours outside the
// layer (a layer one pixel high) are the corner itself.
TColor AutoTransparencyReference(const TRaster& colour);
// Every pixel equal to the reference in all three bytes gets alpha 0; any other pixel whose
// three bytes agree in their top three bits (byte div 32) gets alpha 255 - its blue byte
// and turns black; the rest keep colour and alpha.
void AutoTransparency(TLayerBitmap& bitmap);

// The smallest rectangle holding every pixel whose colour differs from `background` (right
// and bottom exclusive); an empty rectangle when there is none.
TRect AutoCropRect(const TRaster& colour, TColor background);
// Crops the layer to that rectangle; a layer of the background colour only is kept whole.
// Returns whether anything was cut.
bool AutoCrop(TLayerBitmap& bitmap, TColor background);

// The number of colours typed into the "Convert to palette" box: 0 for an empty text, one
// longer than 10 characters, or one holding anything but digits and "."; otherwise its
// integer value (a text with "." in it is refused with the conversion error, like every
// number field of the program).
int PaletteCountFromText(std::string_view text);
// Reduces the layer's colours to at most `colours` (held to 256) with libimagequant, no
// dithering; alpha is kept. Fewer than 2 colours leave the layer unchanged (there is no
// palette of 0 or 1 colours to reduce to). Returns whether the layer changed.
bool ConvertToPalette(TLayerBitmap& bitmap, int colours);

// The colour table stored in a picture file: PNG (PLTE), GIF (the global table, else the
// first local one) and BMP (1, 4 and 8 bits a pixel). Files without one, other formats,
// missing or damaged files give an empty table. At most 256 entries.
std::vector<TColor> ReadFilePalette(const std::string& path);

} // namespace lumivra
