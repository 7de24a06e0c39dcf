#pragma once
// Reading and writing picture files. This is the one place where the editor, the batch runner
// and the command line turn files into layers and layers into files.
//
// The format is chosen by the file name's extension (any letter case). Multi-image formats
// (icon, GIF, TIFF, animated WebP) give one TPictureImage per image, in file order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"

namespace lumivra {

// How an image of a layered file sits in its picture: the layer's name, offset, flags and
// blend mode (an index of the layer blend modes, 0 = Normal).
struct TPictureLayer {
    std::string Name;
    int Left = 0;
    int Top = 0;
    bool Visible = true;
    int Opacity = 255;  // 0..255
    int BlendMode = 0;
};

// One image of a file: colour plus alpha (255 opaque) and, for animation frames, the delay
// before the next frame in milliseconds (0 for still pictures).
//
// Files whose images are layers or pages of one picture (Photoshop layers, multi-page PCX,
// DICOM and video frames) give every image a Layer; the editor opens each as a layer with
// those properties. Writers of layered files read Layer from the images they are given (an
// image without one counts as a plain layer named by its position).
struct TPictureImage {
    TLayerBitmap Bitmap;
    int DelayMs = 0;
    std::optional<TPictureLayer> Layer = std::nullopt;
    // A remark of the reader about the file as a whole, carried by the first image (a video
    // tells how many of its frames were taken); empty for most files.
    std::string Note = {};
};

enum class TJpegColourSpace { RGB, Grey, YCbCr, CMYK, YCbCrK };
enum class TPngRowFilter { None, Sub, Paeth };

// Encoder settings. Every field has the value a plain "Save" uses.
struct TWriteOptions {
    // JPEG
    int JpegQuality = 80;                 // 1..100
    int JpegSmoothing = 0;                // 0..100
    TJpegColourSpace JpegColourSpace = TJpegColourSpace::YCbCr;
    bool JpegOptimizeHuffman = true;
    bool JpegProgressive = false;
    // PNG: 0 writes true colour (with alpha when any pixel is not opaque); 2..256 writes a
    // palette of that many colours, bit depth 1, 2, 4 or 8 as the count needs.
    int PngColours = 0;
    TPngRowFilter PngFilter = TPngRowFilter::Paeth;
    // zlib level 0..9. 4: with the Paeth filter, about 2 % larger than libvips's default file
    // and 9 % larger than level 6, for a quarter of level 6's time.
    int PngCompression = 4;
    // GIF
    int GifColours = 256;                 // 2..256
    bool GifTransparent = true;           // pixels with alpha below 128 become transparent
    bool GifInterlaced = false;
    int GifDelayMs = -1;                  // >= 0 overrides every image's own DelayMs
    // Frames of one size: later frames store only the rectangle and the pixels that change
    // (the rest transparent), clearing what must disappear through the disposal.
    bool GifOptimize = true;
    // Icon and cursor: bits per pixel of each image (1, 4, 8, 24 or 32); images without an
    // entry are written with 32 bits.
    std::vector<int> IconDepths;
    // BMP: write the OS/2 variant (12-byte header, 24 bits) instead of the Windows one.
    bool BmpOs2 = false;
    // WebP
    int WebpQuality = 80;                 // 1..100
    bool WebpLossless = false;
    // What the file the picture came from held besides its pixels, written back by the JPEG,
    // PNG, TIFF and WebP writers (a document opened from a file keeps them here):
    // the embedded colour profile (the pixels are converted from sRGB to it; see
    // io::TProfiledPicture) and the EXIF data as a TIFF-structured block ("II*" or "MM*"),
    // written with exiv2 with the orientation, the pixel size and the thumbnail made true
    // for the picture written (core/io/Metadata.h).
    std::vector<std::uint8_t> IccProfile;
    std::vector<std::uint8_t> Exif;
};

// Reads every image of the file (format chosen by extension, any letter case).
// Throws ELumivraError with a clear message for unknown formats, damaged or oversize files.
std::vector<TPictureImage> ReadPicture(const std::string& path);

// One image in a vector, moved in (a braced list {TPictureImage{...}} copies the picture).
std::vector<TPictureImage> SingleImage(TLayerBitmap bitmap);

// Writes one image (or several for icon, GIF, TIFF) to a temporary name, then renames.
void WritePicture(const std::string& path, const std::vector<TPictureImage>& images,
                  const TWriteOptions& options = {});

} // namespace lumivra
