#pragma once
// Save for Web: the encoder settings of the three web formats (GIF, JPEG, PNG), one preview
// round trip (encode into the scratch file, measure it, decode it back, the per-pixel losses)
// and the size gauge. The editor's window and `lumivra-cli web-save` both run this.
#include <cstdint>
#include <string>
#include <vector>

#include "core/io/PictureIO.h"
#include "core/pixels/Colour.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// In the order of the format list ("GIF Image", "JPEG Image", "PNG Image").
enum class TWebFormat { Gif = 0, Jpeg = 1, Png = 2 };

// The window's controls as values; the defaults are the window's.
struct TWebSaveSettings {
    TWebFormat Format = TWebFormat::Png;
    // GIF
    int GifColoursIndex = 7;  // index of the colour list: 2^(index + 1) colours
    bool GifTransparent = false;
    bool GifInterlaced = false;
    // JPEG
    int JpegQuality = 80;     // 1..100
    int JpegSmoothing = 0;    // 0..100
    TJpegColourSpace JpegColourSpace = TJpegColourSpace::YCbCr;
    bool JpegHuffman = true;  // optimised Huffman tables
    bool JpegProgressive = true;
    // PNG
    bool Png8 = true;         // "PNG-8" (a palette) or "PNG-24" (true colour)
    int PngColoursIndex = 7;  // PNG-8: 2^(index + 1) colours
    bool PngAlpha = false;    // PNG-24: keep the alpha channel
    int PngCompression = 0;   // PNG-8: 0..9, see WebWriteOptions
    TPngRowFilter PngFilter = TPngRowFilter::Paeth;  // PNG-8
    // The size limit of the gauge, in kilobytes.
    int LimitKb = 100;
};

// The eight colour counts of the GIF and PNG-8 lists (index 0..7 -> 2..256) and the eight
// limits of the limit list.
int WebColourCount(int index);
extern const int kWebSizeLimits[8];

// ".gif", ".jpg", ".png".
const char* WebExtension(TWebFormat format);

// The encoder settings of a preview. base carries what the picture's file held besides its
// pixels (colour profile, EXIF), which the JPEG and PNG files keep.
TWriteOptions WebWriteOptions(const TWebSaveSettings& settings, const TWriteOptions& base = {});

// The bytes of the web file for the picture (PNG-24 without "Alpha-Channel" is written
// opaque; the other formats take the alpha as their encoders do).
std::vector<std::uint8_t> EncodeForWeb(const TLayerBitmap& picture, const TWebSaveSettings& settings,
                                       const TWriteOptions& base = {});

// One preview: the encoded bytes, the scratch file's size (-1 when it cannot be measured),
// the picture decoded back from the scratch file and the losses.
struct TWebPreview {
    std::vector<std::uint8_t> Bytes;
    long long Size = -1;
    TLayerBitmap Result;
    TRaster Losses;
};

// Encodes the picture into scratchPath (overwritten), measures the file and decodes it
// back. Errors of the encoder, the scratch file or the decoder raise ELumivraError.
TWebPreview MakeWebPreview(const TLayerBitmap& picture, const TWebSaveSettings& settings, const std::string& scratchPath,
                           const TWriteOptions& base = {});

// The size of a file in bytes; -1 when it is missing or is a folder.
long long MeasureFile(const std::string& path);

// |source - result| for each colour byte, no amplification: identical pixels are black.
// A pixel that neither picture shows (alpha 0 in both) has no loss. Sizes must match.
TRaster WebLosses(const TLayerBitmap& source, const TLayerBitmap& result);

// The size gauge: a bar of Length pixels (0..width, all of it when past the limit) in Colour
// from (0, 0), and the Text written over it. size -1 (not measured): no bar and no text.
struct TWebGauge {
    int Length = 0;
    bool PastLimit = false;
    TColor Colour = 0;   // 0x00BBGGRR
    std::string Text;
};
TWebGauge WebSizeGauge(long long size, int limitKb, int width);
// "4.88 Kb" below 11 kilobytes, "20 Kb" from there on.
std::string WebSizeText(long long size);

} // namespace lumivra
