// PNG through libpng. libpng reports errors through a callback, which throws; the structs
// are released by a guard on the way out.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

[[noreturn]] void PngError(png_structp, png_const_charp message) {
    throw EDecodeError(std::string("damaged PNG file (") + message + ")");
}
void PngWarning(png_structp, png_const_charp) {}

[[noreturn]] void PngWriteError(png_structp, png_const_charp message) {
    throw ELumivraError(std::string("cannot write PNG: ") + message);
}

struct TMemorySource {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<TMemorySource*>(png_get_io_ptr(png));
    if (src->Size - src->Pos < length) png_error(png, "file ends early");
    std::memcpy(out, src->Data + src->Pos, length);
    src->Pos += length;
}

struct TReadGuard {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TReadGuard() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
};

struct TWriteGuard {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TWriteGuard() { png_destroy_write_struct(&Png, Info ? &Info : nullptr); }
};

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

} // namespace

TDecoded DecodePng(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) throw EDecodeError("not a PNG file (wrong signature)");
    TReadGuard g;
    g.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (!g.Png) throw ELumivraError("out of memory");
    g.Info = png_create_info_struct(g.Png);
    if (!g.Info) throw ELumivraError("out of memory");
    TMemorySource src{data, size, 0};
    png_set_read_fn(g.Png, &src, &ReadFromMemory);
    // libpng's own default limit; ours (TPixelBudget below) is lower and says why.
    png_set_user_limits(g.Png, 1000000, 1000000);
    png_set_chunk_malloc_max(g.Png, 64u << 20);
    // Checksums of ancillary chunks only warn; critical ones still fail.
    png_set_crc_action(g.Png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_read_info(g.Png, g.Info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(g.Png, g.Info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
    TPixelBudget budget;
    budget.Take(w, h);

    TDecoded out;
    png_charp iccName = nullptr;
    int compression = 0;
    png_bytep icc = nullptr;
    png_uint_32 iccLength = 0;
    if (png_get_iCCP(g.Png, g.Info, &iccName, &compression, &icc, &iccLength) && icc && iccLength)
        out.IccProfile.assign(icc, icc + iccLength);

    png_set_strip_16(g.Png);
    png_set_packing(g.Png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(g.Png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(g.Png);
    if (png_get_valid(g.Png, g.Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(g.Png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(g.Png);
    png_set_bgr(g.Png);
    // Opaque colour without interlacing is read row by row straight into the raster; the
    // rest through a row of blue, green, red, alpha.
    const bool opaque = !png_get_valid(g.Png, g.Info, PNG_INFO_tRNS) && !(colourType & PNG_COLOR_MASK_ALPHA);
    if (!opaque) png_set_filler(g.Png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(g.Png);
    png_read_update_info(g.Png, g.Info);
    const std::size_t pixelBytes = opaque ? 3 : 4;
    if (png_get_rowbytes(g.Png, g.Info) != std::size_t(w) * pixelBytes)
        throw EDecodeError("damaged PNG file (unexpected row layout)");

    TPictureImage image;
    image.Bitmap.SetSize(int(w), int(h));
    std::uint8_t* c = image.Bitmap.Colour.Data();
    std::uint8_t* a = image.Bitmap.Alpha.Data();
    if (opaque) {
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < h; ++y) png_read_row(g.Png, image.Bitmap.Colour.Row(int(y)), nullptr);
    } else {
        auto split = [&](const std::uint8_t* s, png_uint_32 y) {
            std::uint8_t* dc = c + std::size_t(y) * w * 3;
            std::uint8_t* da = a + std::size_t(y) * w;
            for (png_uint_32 x = 0; x < w; ++x) {
                dc[3 * x] = s[4 * x], dc[3 * x + 1] = s[4 * x + 1], dc[3 * x + 2] = s[4 * x + 2];
                da[x] = s[4 * x + 3];
            }
        };
        if (passes == 1) {
            std::vector<std::uint8_t> row(std::size_t(w) * 4);
            for (png_uint_32 y = 0; y < h; ++y) {
                png_read_row(g.Png, row.data(), nullptr);
                split(row.data(), y);
            }
        } else {
            std::vector<std::uint8_t> buffer(std::size_t(w) * h * 4);
            std::vector<png_bytep> rows(h);
            for (png_uint_32 y = 0; y < h; ++y) rows[y] = buffer.data() + std::size_t(y) * w * 4;
            png_read_image(g.Png, rows.data());
            for (png_uint_32 y = 0; y < h; ++y) split(rows[y], y);
        }
    }
    out.Images.push_back(std::move(image));
    return out;
}

TBytes EncodePng(const TLayerBitmap& source, const TWriteOptions& options) {
    if (source.Empty()) throw ELumivraError("cannot write an empty picture");
    const TProfiledPicture profiled(source, options.IccProfile);
    const TLayerBitmap& bitmap = profiled.Bitmap();
    TWriteGuard g;
    g.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngWriteError, &PngWarning);
    if (!g.Png) throw ELumivraError("out of memory");
    g.Info = png_create_info_struct(g.Png);
    if (!g.Info) throw ELumivraError("out of memory");
    TBytes out;
    png_set_write_fn(g.Png, &out, &WriteToVector, &FlushNothing);
    png_set_compression_level(g.Png, std::clamp(options.PngCompression, 0, 9));
    int filter = PNG_FILTER_PAETH;
    if (options.PngFilter == TPngRowFilter::None) filter = PNG_FILTER_NONE;
    else if (options.PngFilter == TPngRowFilter::Sub) filter = PNG_FILTER_SUB;
    png_set_filter(g.Png, PNG_FILTER_TYPE_BASE, filter);

    const int w = bitmap.Width(), h = bitmap.Height();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::vector<std::uint8_t> buffer;
    std::size_t rowBytes = 0;
    if (options.PngColours >= 2) {
        // Palette: the bit depth is the smallest PNG depth (1, 2, 4, 8) that holds the count.
        const TPalettedImage p = ReducePalette(bitmap, options.PngColours, true);
        const int count = std::max(p.Count(), 1);
        const int depth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
        png_set_IHDR(g.Png, g.Info, png_uint_32(w), png_uint_32(h), depth, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        std::vector<png_color> palette(std::size_t(p.Count()));
        std::vector<png_byte> trans(std::size_t(p.Count()));
        int lastTransparent = -1;
        for (int i = 0; i < p.Count(); ++i) {
            palette[std::size_t(i)] = {p.PaletteBGRA[4 * i + 2], p.PaletteBGRA[4 * i + 1], p.PaletteBGRA[4 * i]};
            trans[std::size_t(i)] = p.PaletteBGRA[4 * i + 3];
            if (trans[std::size_t(i)] != 255) lastTransparent = i;
        }
        png_set_PLTE(g.Png, g.Info, palette.data(), p.Count());
        if (lastTransparent >= 0) png_set_tRNS(g.Png, g.Info, trans.data(), lastTransparent + 1, nullptr);
        rowBytes = (std::size_t(w) * depth + 7) / 8;
        buffer.assign(rowBytes * h, 0);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = buffer.data() + rowBytes * y;
            const std::uint8_t* idx = p.Indices.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                const int bitPos = x * depth;
                row[bitPos >> 3] |= std::uint8_t(idx[x] << (8 - depth - (bitPos & 7)));
            }
        }
    } else {
        const bool alpha = HasTransparency(bitmap);
        png_set_IHDR(g.Png, g.Info, png_uint_32(w), png_uint_32(h), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_set_bgr(g.Png);
        if (alpha) {
            rowBytes = std::size_t(w) * 4;
            buffer.resize(rowBytes * h);
            const std::uint8_t* c = bitmap.Colour.Data();
            const std::uint8_t* a = bitmap.Alpha.Data();
            for (std::size_t i = 0; i < n; ++i) {
                buffer[4 * i] = c[3 * i];
                buffer[4 * i + 1] = c[3 * i + 1];
                buffer[4 * i + 2] = c[3 * i + 2];
                buffer[4 * i + 3] = a[i];
            }
        } else {
            rowBytes = bitmap.Colour.Stride();
        }
    }
    if (!profiled.Profile().empty()) {
        // libpng checks the profile against the picture; a doubt is a warning, not a failure.
        png_set_benign_errors(g.Png, 1);
        png_set_iCCP(g.Png, g.Info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, profiled.Profile().data(),
                     png_uint_32(profiled.Profile().size()));
    }
    png_write_info(g.Png, g.Info);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = buffer.empty() ? bitmap.Colour.Row(y) : buffer.data() + rowBytes * y;
        png_write_row(g.Png, const_cast<png_bytep>(row));
    }
    png_write_end(g.Png, g.Info);
    return out;
}

} // namespace lumivra::io
