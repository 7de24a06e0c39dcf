/*
 * Encodes a picture as a GIF, JPEG or PNG file for the web and finds what that costs in bytes and
 * in colour. MakeWebPreview drives the path: EncodeForWeb turns the settings into writer options
 * and encodes, the bytes go into a scratch file, and that file is measured, decoded again and
 * compared with the source. WebSizeGauge and WebSizeText turn a measured size into a bar and a
 * label. The functions share no changing state and meet only in the values they pass and in the
 * scratch file, which must be written before it is measured or read.
 */
#include "core/io/WebSave.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/Errors.h"
#include "core/io/PictureFormats.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

const int kWebSizeLimits[8] = {10, 20, 40, 50, 100, 200, 500, 1000};

// The index is clamped before the shift, so 9 gives 256 like 7, and -1 gives 2 like 0.
int WebColourCount(int index) { return 1 << (std::clamp(index, 0, 7) + 1); }

const char* WebExtension(TWebFormat format) {
    switch (format) {
    case TWebFormat::Gif: return ".gif";
    case TWebFormat::Jpeg: return ".jpg";
    case TWebFormat::Png: break;
    }
    return ".png";
}

// Starts from default options and takes only the profile and the EXIF data from base; anything
// else set in base is dropped. Only the chosen format's fields are filled, with numbers clamped to
// their ranges.
TWriteOptions WebWriteOptions(const TWebSaveSettings& s, const TWriteOptions& base) {
    TWriteOptions o;
    o.IccProfile = base.IccProfile;
    o.Exif = base.Exif;
    switch (s.Format) {
    case TWebFormat::Gif:
        o.GifColours = WebColourCount(s.GifColoursIndex);
        o.GifTransparent = s.GifTransparent;
        o.GifInterlaced = s.GifInterlaced;
        break;
    case TWebFormat::Jpeg:
        o.JpegColourSpace = s.JpegColourSpace;
        o.JpegOptimizeHuffman = s.JpegHuffman;
        o.JpegProgressive = s.JpegProgressive;
        o.JpegQuality = std::clamp(s.JpegQuality, 1, 100);
        o.JpegSmoothing = std::clamp(s.JpegSmoothing, 0, 100);
        break;
    case TWebFormat::Png:
        if (s.Png8) {
            o.PngColours = WebColourCount(s.PngColoursIndex);
            o.PngFilter = s.PngFilter;
            // "Compression" asks for more effort the higher it stands: 0 is the standard
            // deflate level (6), 1-3 level 7, 4-6 level 8, 7-9 the strongest (9). A file
            // never grows when the slider moves up.
            o.PngCompression = 6 + (std::clamp(s.PngCompression, 0, 9) + 2) / 3;
        } else {
            o.PngColours = 0;  // true colour
        }
        break;
    }
    return o;
}

std::vector<std::uint8_t> EncodeForWeb(const TLayerBitmap& picture, const TWebSaveSettings& settings,
                                       const TWriteOptions& base) {
    const TWriteOptions options = WebWriteOptions(settings, base);
    const std::string name = std::string("web") + WebExtension(settings.Format);
    if (settings.Format == TWebFormat::Png && !settings.Png8 && !settings.PngAlpha) {
        // PNG-24 without "Alpha-Channel": three samples a pixel, the colour as it is stored.
        TLayerBitmap opaque;
        opaque.Colour = picture.Colour;
        // Only the alpha is replaced. Nothing is blended with a background, so the colours stored
        // under transparent pixels become visible in the file.
        opaque.Alpha = TByteMap(picture.Width(), picture.Height(), 255);
        return EncodePicture(name, SingleImage(std::move(opaque)), options);
    }
    return EncodePicture(name, {TPictureImage{picture, 0}}, options);
}

long long MeasureFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

TRaster WebLosses(const TLayerBitmap& source, const TLayerBitmap& result) {
    // One index runs through the buffers of both pictures below, so different sizes would read
    // past the smaller one.
    if (source.Width() != result.Width() || source.Height() != result.Height())
        throw ELumivraError("the web file does not hold a picture of the source's size");
    TRaster d(source.Width(), source.Height());
    const std::size_t n = std::size_t(source.Width()) * std::size_t(source.Height());
    const std::uint8_t* s = source.Colour.Data();
    const std::uint8_t* v = result.Colour.Data();
    const std::uint8_t* sa = source.Alpha.Data();
    const std::uint8_t* va = result.Alpha.Data();
    std::uint8_t* out = d.Data();
    for (std::size_t i = 0; i < n; ++i) {
        if (sa[i] == 0 && va[i] == 0) continue;  // invisible in both: nothing is lost
        // The bytes are widened to int before subtracting, so 10 against 250 gives 240 rather than
        // a wrapped value.
        for (int c = 0; c < 3; ++c) out[3 * i + c] = std::uint8_t(std::abs(int(s[3 * i + c]) - int(v[3 * i + c])));
    }
    return d;
}

namespace {

// The scratch file is a scratch file: written in place, without the care of a real save.
void WriteScratch(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A failed open skips the write and ends in the same error below. The stream closes the file
    // on return, before MakeWebPreview measures it.
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw ELumivraError(path + ": cannot write the preview file (" + std::strerror(errno) + ")");
}

} // namespace

TWebPreview MakeWebPreview(const TLayerBitmap& picture, const TWebSaveSettings& settings, const std::string& scratchPath,
                           const TWriteOptions& base) {
    if (picture.Empty()) throw ELumivraError("there is no picture to save");
    TWebPreview p;
    p.Bytes = EncodeForWeb(picture, settings, base);
    WriteScratch(scratchPath, p.Bytes);
    p.Size = MeasureFile(scratchPath);
    // The result is decoded from the file rather than from p.Bytes, so the preview shows what the
    // written file really holds. Only its first image is used.
    const std::vector<std::uint8_t> back = ReadWholeFile(scratchPath);
    std::vector<TPictureImage> images = DecodePicture(scratchPath, back.data(), back.size());
    if (images.empty()) throw ELumivraError(scratchPath + ": the preview file holds no picture");
    p.Result = std::move(images[0].Bitmap);
    p.Losses = WebLosses(picture, p.Result);
    return p;
}

std::string WebSizeText(long long size) {
    char text[64];
    // The division drops the remainder, so the switch comes at exactly 11264 bytes. 5000 bytes
    // read "4.88 Kb"; 20479 bytes read "19 Kb", as whole kilobytes are cut, not rounded.
    if (size / 1024 < 11)
        std::snprintf(text, sizeof text, "%0.2f Kb", double(size) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%lld Kb", size / 1024);
    return text;
}

TWebGauge WebSizeGauge(long long size, int limitKb, int width) {
    TWebGauge g;
    // An unmeasured size or a bar without width returns the empty gauge, which also keeps width
    // from dividing by zero further down. The limit is raised to 1 for the same reason.
    if (size < 0 || width <= 0) return g;
    limitKb = std::max(limitKb, 1);
    const long long c = RoundEven(double(size) / 1024.0 / limitKb * width);
    g.Text = WebSizeText(size);
    // The rounded length is compared, not the size: with a limit of 100 and a width of 200, 102500
    // bytes still round to 200 and count as within the limit.
    if (c > width) {
        g.PastLimit = true;
        g.Length = width;
        g.Colour = RGB(255, 0, 0);
        return g;
    }
    // The bar runs from green to red as it fills: 20480 bytes with a limit of 100 and a width of
    // 200 give a length of 40, so x is 51 and the colour is red 51, green 204.
    const double x = double(c) * 255.0 / width;
    g.Length = int(c);
    g.Colour = RGB(std::uint8_t(ClampByte(RoundEven(x))), std::uint8_t(ClampByte(RoundEven(255.0 - x))), 0);
    return g;
}

} // namespace lumivra
