#pragma once
// Codecs behind PictureIO: each decoder reads a whole file held in memory, each encoder
// produces the bytes of a whole file (or streams them, see Write* below). Decoders throw EDecodeError with the problem alone;
// ReadPicture puts the file name in front.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/io/ByteSink.h"
#include "core/io/PictureIO.h"

namespace lumivra::io {

using TBytes = std::vector<std::uint8_t>;

class EDecodeError : public ELumivraError {
public:
    using ELumivraError::ELumivraError;
};

// What a decoder found: the images and the colour profile embedded in the file, if any
// (applied by the caller; empty when the decoder applied it itself or none was there).
struct TDecoded {
    std::vector<TPictureImage> Images;
    TBytes IccProfile;
};

// The program's size limit for reading pictures, one for every codec: each image goes
// through CheckRasterSize (core/pixels/Raster.h: at most 65535 pixels a side and 2^28 pixels,
// a layer of 1 GiB at most), and reading one file may take at most kMaxPictureBytes (2 GiB)
// for its pixels: every image it holds at 4 bytes a pixel plus the working buffers of the
// decoder or its library. TPixelBudget checks both from the header, before anything is
// allocated. A decompression bomb cannot inflate past the size its header declares, so it
// meets the same check. Fuzz targets lower MaxBytes.
constexpr std::int64_t kMaxPictureBytes = std::int64_t(1) << 31;
struct TDecodeLimits {
    std::int64_t MaxBytes = kMaxPictureBytes;
};
TDecodeLimits& DecodeLimits();

// Tracks the bytes a decoder allocates for one file. Each call checks before the caller
// allocates, so a hostile header is refused before any memory is taken.
class TPixelBudget {
public:
    // An image of w x h (4 bytes a pixel) plus scratchPerPixel bytes a pixel of buffers the
    // decoder or its library holds besides it. Throws EDecodeError/ESizeError when w x h is
    // impossible or the file's total goes past the limit.
    void Take(std::int64_t w, std::int64_t h, std::int64_t scratchPerPixel = 0);
    // Counts pixels that are decoded but not kept (parts of frames outside the picture).
    void TakePixels(std::int64_t n);
    // A working buffer of the decoder's own (a row, a strip) of the given size.
    void TakeBytes(std::int64_t bytes) {
        if (bytes > 0) Charge(bytes);
    }
    std::int64_t UsedBytes() const { return FUsed; }

private:
    void Charge(std::int64_t bytes);
    std::int64_t FUsed = 0;
};

// Reads little- and big-endian numbers from a byte range, throwing EDecodeError("truncated
// ...") when the data ends.
class TByteReader {
public:
    TByteReader(const std::uint8_t* data, std::size_t size, const char* what)
        : FData(data), FSize(size), FWhat(what) {}
    std::size_t Size() const { return FSize; }
    std::size_t Pos() const { return FPos; }
    void Seek(std::size_t pos);
    void Skip(std::size_t n) { Seek(FPos + n); }
    bool Has(std::size_t n) const { return FPos <= FSize && FSize - FPos >= n; }
    std::uint8_t U8();
    std::uint16_t U16LE();
    std::uint32_t U32LE();
    std::int32_t S32LE() { return std::int32_t(U32LE()); }
    std::uint16_t U16BE();
    std::uint32_t U32BE();
    std::int32_t S32BE() { return std::int32_t(U32BE()); }
    const std::uint8_t* Take(std::size_t n);
    [[noreturn]] void Truncated() const;

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
    const char* FWhat;
};

void PutU16LE(TBytes& out, std::uint32_t v);
void PutU32LE(TBytes& out, std::uint32_t v);
void PutU16BE(TBytes& out, std::uint32_t v);
void PutU32BE(TBytes& out, std::uint32_t v);

// An exact palette of at most maxColours opaque colours (blue, green, red triples) and one
// index per pixel; false when the picture has more colours.
bool ExactPalette(const TRaster& raster, int maxColours, std::vector<std::uint8_t>& indices,
                  std::vector<std::uint8_t>& paletteBGR);

bool HasTransparency(const TLayerBitmap& bitmap);

// Palette reduction (no dithering). Gives one palette index per pixel and the palette as
// blue, green, red, alpha quads. Two colours give black and white. With keepAlpha off the
// palette is opaque.
struct TPalettedImage {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Indices;
    std::vector<std::uint8_t> PaletteBGRA;  // 4 bytes per entry
    int Count() const { return int(PaletteBGRA.size() / 4); }
};
TPalettedImage ReducePalette(const TLayerBitmap& bitmap, int colours, bool keepAlpha);

// Colour profiles: converts the colour in place from the embedded profile to sRGB. Profiles
// that cannot be read, or that do not fit the pixels, are ignored.
void ApplyIccProfile(TRaster& raster, const TBytes& profile);

// Writing with a colour profile (TWriteOptions::IccProfile): the pixels the program holds are
// sRGB, so an RGB profile is embedded and the colours converted to it; a profile describing
// sRGB is embedded as it is (reading skipped it too). Profiles that cannot be read or are
// not RGB profiles (grey, CMYK: the pixels were converted from them when read) are dropped:
// Profile is then empty and Bitmap the picture unchanged.
class TProfiledPicture {
public:
    TProfiledPicture(const TLayerBitmap& bitmap, const TBytes& profile);
    const TLayerBitmap& Bitmap() const { return FConverted ? *FConverted : FSource; }
    const TBytes& Profile() const { return FProfile; }

private:
    const TLayerBitmap& FSource;
    std::unique_ptr<TLayerBitmap> FConverted;
    TBytes FProfile;
};

// Converts rows of CMYK samples to sRGB through an embedded CMYK profile. Empty (Valid()
// false) when the profile cannot be read or is not a CMYK profile.
class TCmykTransform {
public:
    // inverted: samples are stored 255 - ink, as Adobe writes them.
    TCmykTransform(const TBytes& profile, bool inverted);
    ~TCmykTransform();
    TCmykTransform(const TCmykTransform&) = delete;
    TCmykTransform& operator=(const TCmykTransform&) = delete;
    bool Valid() const { return FTransform != nullptr; }
    // cmyk: width x 4 bytes; bgr: width x 3 bytes.
    void Row(const std::uint8_t* cmyk, std::uint8_t* bgr, int width) const;

private:
    void* FTransform = nullptr;
};

// Decoders.
TDecoded DecodePng(const std::uint8_t* data, std::size_t size);
TDecoded DecodeJpeg(const std::uint8_t* data, std::size_t size);
TDecoded DecodeBmp(const std::uint8_t* data, std::size_t size);
TDecoded DecodeGif(const std::uint8_t* data, std::size_t size);
TDecoded DecodeTiff(const std::uint8_t* data, std::size_t size);
TDecoded DecodeIco(const std::uint8_t* data, std::size_t size);
TDecoded DecodeJpeg2000(const std::uint8_t* data, std::size_t size);
TDecoded DecodeWebp(const std::uint8_t* data, std::size_t size);
TDecoded DecodePcx(const std::uint8_t* data, std::size_t size);
TDecoded DecodeDcx(const std::uint8_t* data, std::size_t size);
TDecoded DecodeTga(const std::uint8_t* data, std::size_t size);
TDecoded DecodePnm(const std::uint8_t* data, std::size_t size);
TDecoded DecodeWbmp(const std::uint8_t* data, std::size_t size);
TDecoded DecodePsd(const std::uint8_t* data, std::size_t size);
TDecoded DecodeRaw(const std::uint8_t* data, std::size_t size);
TDecoded DecodeDicom(const std::uint8_t* data, std::size_t size);
TDecoded DecodeWmf(const std::uint8_t* data, std::size_t size);
TDecoded DecodeEmf(const std::uint8_t* data, std::size_t size);
// A Windows metafile as an SVG document (libwmf's SVG device), for drawing it at any size.
std::string WmfToSvg(const std::uint8_t* data, std::size_t size);
TDecoded DecodeVideo(const std::uint8_t* data, std::size_t size);
TDecoded DecodeXcf(const std::uint8_t* data, std::size_t size);

// The largest embedded preview of a camera RAW file, decoded (JPEG or bitmap previews), for
// the picture browser; throws EDecodeError when the file has none.
TPictureImage DecodeRawThumbnail(const std::uint8_t* data, std::size_t size);

// The BMP pixel data of a DIB (header and following data, no file header) as icons hold it.
// heightIsDoubled: the header's height counts the colour rows and the AND mask rows.
TPictureImage DecodeDib(const std::uint8_t* data, std::size_t size, bool iconEntry, TPixelBudget& budget);

// Encoders. The three most used formats stream into a sink (a file being written, or memory:
// Encode* collects the bytes of Write* in a vector).
void WritePng(const TLayerBitmap& bitmap, const TWriteOptions& options, TByteSink& out);
void WriteJpeg(const TLayerBitmap& bitmap, const TWriteOptions& options, TByteSink& out);
void WriteBmp(const TLayerBitmap& bitmap, const TWriteOptions& options, TByteSink& out);
TBytes EncodePng(const TLayerBitmap& bitmap, const TWriteOptions& options);
TBytes EncodeJpeg(const TLayerBitmap& bitmap, const TWriteOptions& options);
TBytes EncodeBmp(const TLayerBitmap& bitmap, const TWriteOptions& options);
TBytes EncodeGif(const std::vector<TPictureImage>& images, const TWriteOptions& options);
TBytes EncodeTiff(const std::vector<TPictureImage>& images, const TWriteOptions& options);
TBytes EncodeIco(const std::vector<TPictureImage>& images, const TWriteOptions& options, bool cursor);
TBytes EncodeJpeg2000(const TLayerBitmap& bitmap, const TWriteOptions& options, bool codestream);
TBytes EncodeWebp(const TLayerBitmap& bitmap, const TWriteOptions& options);
TBytes EncodePcx(const TLayerBitmap& bitmap);
// One page per image.
TBytes EncodeDcx(const std::vector<TPictureImage>& images);
// RLE-compressed true colour, with alpha when any pixel is not opaque.
TBytes EncodeTga(const TLayerBitmap& bitmap);
// ext picks the kind: ".pbm" black and white, ".pgm" grey, ".ppm" colour, ".pxm" the
// smallest of the three that keeps the picture. Raw (binary) samples.
TBytes EncodePnm(const TLayerBitmap& bitmap, const std::string& ext);
TBytes EncodeWbmp(const TLayerBitmap& bitmap);
// Layered 8-bit RGB Photoshop file. images: an optional first image without Layer (the
// merged picture; recognised when the next image has a Layer), then the layers bottom first.
TBytes EncodePsd(const std::vector<TPictureImage>& images);

} // namespace lumivra::io
