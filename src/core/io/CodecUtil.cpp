// Shared pieces of the codecs: byte reading, the pixel budget, palette reduction and
// colour profiles.
#include <lcms2.h>
#include <libimagequant.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/io/Codecs.h"

namespace lumivra::io {

// Each thread has its own limits, so a change made through the reference affects only charges made
// on that thread.
TDecodeLimits& DecodeLimits() {
    thread_local TDecodeLimits limits;
    return limits;
}

// Charges four bytes a pixel plus the caller's scratch space; a negative scratch counts as none.
// For 1000 x 500 with 4 scratch bytes that is 500000 * 8 = 4000000 bytes.
void TPixelBudget::Take(std::int64_t w, std::int64_t h, std::int64_t scratchPerPixel) {
    if (w <= 0 || h <= 0) throw EDecodeError("impossible picture size " + std::to_string(w) + " x " + std::to_string(h));
    CheckRasterSize(w, h);
    Charge(w * h * (4 + std::max<std::int64_t>(scratchPerPixel, 0)));
}

void TPixelBudget::TakePixels(std::int64_t n) {
    // The count is capped before it is multiplied, so a huge n cannot overflow; zero and negative
    // counts cost nothing.
    if (n > 0) Charge(std::min(n, kMaxPictureBytes) * 4);
}

// Charges add up over the life of the budget, and one that throws stays counted. Reaching the
// limit exactly is still allowed.
void TPixelBudget::Charge(std::int64_t bytes) {
    FUsed += std::min(bytes, kMaxPictureBytes * 4);  // no overflow, whatever is asked
    const std::int64_t limit = DecodeLimits().MaxBytes;
    if (FUsed > limit) {
        constexpr std::int64_t kMiB = std::int64_t(1) << 20;
        // The need is rounded up so the message makes sense: one byte over a 256 MiB limit reads
        // as 257 against 256.
        throw ESizeError("the picture is too large: reading it needs " + std::to_string((FUsed + kMiB - 1) / kMiB) +
                         " MiB, more than the " + std::to_string(limit / kMiB) + " MiB a picture may take");
    }
}

void TByteReader::Seek(std::size_t pos) {
    // A position equal to the size is valid and means the end of the data.
    if (pos > FSize) Truncated();
    FPos = pos;
}

void TByteReader::Truncated() const { throw EDecodeError(std::string("truncated ") + FWhat); }

std::uint8_t TByteReader::U8() {
    if (!Has(1)) Truncated();
    return FData[FPos++];
}

std::uint16_t TByteReader::U16LE() {
    // The check comes before any access and before FPos moves, so a failed read leaves the
    // position where it was. The other readers do the same.
    if (!Has(2)) Truncated();
    const std::uint16_t v = std::uint16_t(FData[FPos] | (FData[FPos + 1] << 8));
    FPos += 2;
    return v;
}

std::uint32_t TByteReader::U32LE() {
    if (!Has(4)) Truncated();
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    const std::uint32_t v = std::uint32_t(FData[FPos]) | (std::uint32_t(FData[FPos + 1]) << 8) |
                            (std::uint32_t(FData[FPos + 2]) << 16) | (std::uint32_t(FData[FPos + 3]) << 24);
    FPos += 4;
    return v;
}

// Returns a pointer into the reader's own data, not a copy, so it is valid only as long as that
// data is.
const std::uint8_t* TByteReader::Take(std::size_t n) {
    if (!Has(n)) Truncated();
    const std::uint8_t* p = FData + FPos;
    FPos += n;
    return p;
}

std::uint16_t TByteReader::U16BE() {
    if (!Has(2)) Truncated();
    const std::uint16_t v = std::uint16_t((FData[FPos] << 8) | FData[FPos + 1]);
    FPos += 2;
    return v;
}

std::uint32_t TByteReader::U32BE() {
    if (!Has(4)) Truncated();
    const std::uint32_t v = (std::uint32_t(FData[FPos]) << 24) | (std::uint32_t(FData[FPos + 1]) << 16) |
                            (std::uint32_t(FData[FPos + 2]) << 8) | std::uint32_t(FData[FPos + 3]);
    FPos += 4;
    return v;
}

void PutU16BE(TBytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void PutU32BE(TBytes& out, std::uint32_t v) {
    // Counts down to put the highest byte first: 0x01020304 is appended as 01 02 03 04.
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Numbers colours in order of first appearance. On false the outputs are left partly filled and
// must not be used. maxColours may be at most 256, because an index is stored in one byte.
bool ExactPalette(const TRaster& raster, int maxColours, std::vector<std::uint8_t>& indices,
                  std::vector<std::uint8_t>& paletteBGR) {
    const std::size_t n = std::size_t(raster.Width()) * std::size_t(raster.Height());
    indices.assign(n, 0);
    paletteBGR.clear();
    std::unordered_map<std::uint32_t, int> seen;
    const std::uint8_t* c = raster.Data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t key = std::uint32_t(c[3 * i]) | (std::uint32_t(c[3 * i + 1]) << 8) |
                                  (std::uint32_t(c[3 * i + 2]) << 16);
        auto it = seen.find(key);
        if (it == seen.end()) {
            if (int(seen.size()) == maxColours) return false;
            // The size is taken before the insertion, so the new index equals the position of the
            // three bytes appended to the palette next.
            it = seen.emplace(key, int(seen.size())).first;
            paletteBGR.insert(paletteBGR.end(), c + 3 * i, c + 3 * i + 3);
        }
        indices[i] = std::uint8_t(it->second);
    }
    return true;
}

void PutU16LE(TBytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void PutU32LE(TBytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

bool HasTransparency(const TLayerBitmap& bitmap) {
    const std::uint8_t* a = bitmap.Alpha.Data();
    const std::size_t n = bitmap.Alpha.SizeBytes();
    // Blocks of 64 bytes ANDed together (vectorised), then the tail byte by byte.
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        // ANDing keeps any cleared bit, so the result is 255 only when all 64 values are; a single
        // 254 makes it 254.
        std::uint8_t all = 255;
        for (std::size_t k = 0; k < 64; ++k) all &= a[i + k];
        if (all != 255) return true;
    }
    for (; i < n; ++i)
        if (a[i] != 255) return true;
    return false;
}

namespace {

struct TLiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// Packs a pixel as B, G, R, A from the low byte up. Without keepAlpha the alpha is fixed at 255,
// so pixels that differ only in alpha count as one colour.
std::uint32_t PixelKey(const TLayerBitmap& b, std::size_t i, bool keepAlpha) {
    const std::uint8_t* p = b.Colour.Data() + i * 3;
    const std::uint32_t a = keepAlpha ? b.Alpha.Data()[i] : 255;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (a << 24);
}

} // namespace

// Tries the cheapest way first: a fixed black and white pair for two colours, then an exact
// palette, and libimagequant only when there are too many distinct colours. The clamp to 256 keeps
// every index within a byte.
TPalettedImage ReducePalette(const TLayerBitmap& bitmap, int colours, bool keepAlpha) {
    colours = std::clamp(colours, 2, 256);
    TPalettedImage out;
    out.Width = bitmap.Width();
    out.Height = bitmap.Height();
    const std::size_t n = std::size_t(out.Width) * std::size_t(out.Height);
    out.Indices.assign(n, 0);

    if (colours == 2) {
        // Black and white by brightness, no dithering.
        out.PaletteBGRA = {0, 0, 0, 255, 255, 255, 255, 255};
        const std::uint8_t* c = bitmap.Colour.Data();
        for (std::size_t i = 0; i < n; ++i) {
            // The weights add up to 1000, so the result stays within 0 to 255. Pure green gives
            // 587 * 255 / 1000 = 149 and turns white; pure red gives 76 and turns black.
            const int lum = (299 * c[3 * i + 2] + 587 * c[3 * i + 1] + 114 * c[3 * i]) / 1000;
            out.Indices[i] = lum >= 128 ? 1 : 0;
        }
        return out;
    }

    // Few enough distinct colours: an exact palette.
    {
        std::unordered_map<std::uint32_t, int> seen;
        bool fits = true;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t key = PixelKey(bitmap, i, keepAlpha);
            auto it = seen.find(key);
            if (it == seen.end()) {
                // The limit is tested only when a new colour turns up, so a picture with exactly
                // the allowed number still fits.
                if (int(seen.size()) == colours) {
                    fits = false;
                    break;
                }
                it = seen.emplace(key, int(seen.size())).first;
                for (int k = 0; k < 4; ++k) out.PaletteBGRA.push_back(std::uint8_t(key >> (8 * k)));
            }
            out.Indices[i] = std::uint8_t(it->second);
        }
        if (fits) return out;
        // Entries gathered before the limit was hit must go, since the quantised palette is
        // appended below. The indices need no reset, as remapping overwrites them.
        out.PaletteBGRA.clear();
    }

    // libimagequant takes RGBA, so blue and red change places. It reads this buffer without
    // copying it, so rgba has to outlive image; being declared first, it is destroyed later.
    std::vector<std::uint8_t> rgba(n * 4);
    const std::uint8_t* c = bitmap.Colour.Data();
    const std::uint8_t* a = bitmap.Alpha.Data();
    for (std::size_t i = 0; i < n; ++i) {
        rgba[4 * i] = c[3 * i + 2];
        rgba[4 * i + 1] = c[3 * i + 1];
        rgba[4 * i + 2] = c[3 * i];
        rgba[4 * i + 3] = keepAlpha ? a[i] : 255;
    }
    std::unique_ptr<liq_attr, TLiqDeleter> attr(liq_attr_create());
    if (!attr) throw ELumivraError("colour reduction failed: out of memory");
    liq_set_max_colors(attr.get(), colours);
    liq_set_speed(attr.get(), 4);
    std::unique_ptr<liq_image, TLiqDeleter> image(
        liq_image_create_rgba(attr.get(), rgba.data(), out.Width, out.Height, 0));
    if (!image) throw ELumivraError("colour reduction failed: the picture is too large");
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw)
        throw ELumivraError("colour reduction failed");
    std::unique_ptr<liq_result, TLiqDeleter> result(raw);
    // With dithering off, pixels of the same colour get the same index. This has to be set before
    // remapping to have an effect.
    liq_set_dithering_level(result.get(), 0.0f);
    if (liq_write_remapped_image(result.get(), image.get(), out.Indices.data(), out.Indices.size()) != LIQ_OK)
        throw ELumivraError("colour reduction failed");
    // Read after remapping, because libimagequant may still adjust the palette during that step.
    // The palette belongs to result and must be copied out before it is destroyed.
    const liq_palette* pal = liq_get_palette(result.get());
    for (unsigned i = 0; i < pal->count; ++i) {
        out.PaletteBGRA.push_back(pal->entries[i].b);
        out.PaletteBGRA.push_back(pal->entries[i].g);
        out.PaletteBGRA.push_back(pal->entries[i].r);
        out.PaletteBGRA.push_back(pal->entries[i].a);
    }
    return out;
}

namespace {

// Little CMS profiles and transforms are both plain void pointers, so separate deleter types are
// what pairs each handle with its own release call.
struct TProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TTransformCloser {
    void operator()(void* p) const { cmsDeleteTransform(p); }
};

// Drops the library's messages; the callers notice failure by the null handles they get back.
void SilenceLcms(cmsContext, cmsUInt32Number, const char*) {}

} // namespace

// Converts the pixels to sRGB in place. A profile that cannot be opened, or whose colour space is
// neither RGB nor grey, leaves the raster as it was.
void ApplyIccProfile(TRaster& raster, const TBytes& profile) {
    if (profile.empty() || raster.Empty()) return;
    cmsSetLogErrorHandler(&SilenceLcms);
    std::unique_ptr<void, TProfileCloser> in(cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size())));
    if (!in) return;
    char description[256] = {};
    cmsGetProfileInfoASCII(in.get(), cmsInfoDescription, "en", "US", description, sizeof description);
    if (std::strstr(description, "sRGB")) return;  // already what the program works in
    std::unique_ptr<void, TProfileCloser> srgb(cmsCreate_sRGBProfile());
    const cmsColorSpaceSignature space = cmsGetColorSpace(in.get());
    if (space == cmsSigRgbData) {
        // Source and destination can be the same row because both formats take three bytes a
        // pixel.
        std::unique_ptr<void, TTransformCloser> t(
            cmsCreateTransform(in.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
        if (!t) return;
        for (int y = 0; y < raster.Height(); ++y)
            cmsDoTransform(t.get(), raster.Row(y), raster.Row(y), cmsUInt32Number(raster.Width()));
    } else if (space == cmsSigGrayData) {
        std::unique_ptr<void, TTransformCloser> t(
            cmsCreateTransform(in.get(), TYPE_GRAY_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
        if (!t) return;
        // Grey input is one byte a pixel but output is three, so converting within the row would
        // overwrite pixels not yet read. The first byte of each pixel is taken as its grey value.
        std::vector<std::uint8_t> grey(std::size_t(raster.Width()));
        for (int y = 0; y < raster.Height(); ++y) {
            std::uint8_t* row = raster.Row(y);
            for (int x = 0; x < raster.Width(); ++x) grey[std::size_t(x)] = row[3 * x];
            cmsDoTransform(t.get(), grey.data(), row, cmsUInt32Number(raster.Width()));
        }
    }
}

// Goes the opposite way to ApplyIccProfile, from sRGB into the given profile. Each early return
// leaves FProfile unassigned, so a profile is recorded only when the pixels agree with it.
TProfiledPicture::TProfiledPicture(const TLayerBitmap& bitmap, const TBytes& profile) : FSource(bitmap) {
    if (profile.empty() || bitmap.Empty()) return;
    cmsSetLogErrorHandler(&SilenceLcms);
    std::unique_ptr<void, TProfileCloser> out(cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size())));
    if (!out || cmsGetColorSpace(out.get()) != cmsSigRgbData) return;
    char description[256] = {};
    cmsGetProfileInfoASCII(out.get(), cmsInfoDescription, "en", "US", description, sizeof description);
    if (!std::strstr(description, "sRGB")) {
        std::unique_ptr<void, TProfileCloser> srgb(cmsCreate_sRGBProfile());
        std::unique_ptr<void, TTransformCloser> t(
            cmsCreateTransform(srgb.get(), TYPE_BGR_8, out.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
        if (!t) return;  // a profile that cannot take colours is not embedded
        // The conversion works on a separate bitmap and changes only its colour rows, not its
        // alpha. For an sRGB profile this is skipped, as the source pixels already match.
        FConverted = std::make_unique<TLayerBitmap>(bitmap);
        for (int y = 0; y < FConverted->Height(); ++y)
            cmsDoTransform(t.get(), FConverted->Colour.Row(y), FConverted->Colour.Row(y),
                           cmsUInt32Number(FConverted->Width()));
    }
    FProfile = profile;
}

// Creates a transform only for a readable CMYK profile; otherwise it returns without one. The
// profiles are closed on return, which is fine because a Little CMS transform does not need them
// once created.
TCmykTransform::TCmykTransform(const TBytes& profile, bool inverted) {
    if (profile.empty()) return;
    cmsSetLogErrorHandler(&SilenceLcms);
    std::unique_ptr<void, TProfileCloser> in(cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size())));
    if (!in || cmsGetColorSpace(in.get()) != cmsSigCmykData) return;
    std::unique_ptr<void, TProfileCloser> srgb(cmsCreate_sRGBProfile());
    // The reversed format reads 255 as no ink and 0 as full ink, the plain one the other way
    // round.
    FTransform = cmsCreateTransform(in.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb.get(), TYPE_BGR_8,
                                    INTENT_PERCEPTUAL, 0);
}

TCmykTransform::~TCmykTransform() {
    if (FTransform) cmsDeleteTransform(FTransform);
}

// Needs the transform to exist. Reads four bytes a pixel and writes three, so a width of 100 takes
// 400 bytes in and 300 out.
void TCmykTransform::Row(const std::uint8_t* cmyk, std::uint8_t* bgr, int width) const {
    cmsDoTransform(FTransform, cmyk, bgr, cmsUInt32Number(width));
}

} // namespace lumivra::io
