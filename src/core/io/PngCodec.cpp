// PNG through libpng. libpng reports errors through a callback, which throws; the structs
// are released by a guard on the way out.
#include <png.h>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"
#include "core/pixels/ChannelOrder.h"
#include "core/pixels/ThreadPool.h"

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

void WriteToSink(png_structp png, png_bytep data, png_size_t length) {
    static_cast<TByteSink*>(png_get_io_ptr(png))->Write(data, length);
}
void FlushNothing(png_structp) {}


// PNG's Paeth predictor: of the left (a), upper (b) and upper-left (c) bytes, the one nearest
// to a + b - c, ties going to a, then b.
inline int PaethPredictor(int a, int b, int c) {
    const int p = b - c, q = a - c;
    const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = (p + q) < 0 ? -(p + q) : p + q;
    return (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
}

// True-colour rows are filtered and deflated here rather than by libpng, in bands on the
// shared thread pool, the way parallel gzip works: every band is compressed as raw deflate
// data primed with the 32 KiB of filtered bytes before it (so matches reach back across the
// band edge as they would in one stream) and ended on a byte boundary with a sync flush, the
// last one with the final block; the bands' data joined, between the zlib header and the
// Adler-32 of the whole, make one ordinary zlib stream. The bands are fixed by the picture's
// size, not by the number of threads, so the file is the same bytes on any machine. Each row
// uses the one filter asked for, as libpng does when given a single filter.
class TParallelIdat {
public:
    TParallelIdat(const TLayerBitmap& bitmap, bool alpha, TPngRowFilter filter, int level)
        : FBitmap(bitmap), FAlpha(alpha), FFilter(filter), FLevel(std::clamp(level, 0, 9)),
          FPixel(alpha ? 4 : 3), FRowBytes(std::size_t(bitmap.Width()) * FPixel) {
        FBandRows = int(std::max<std::size_t>(1, kBandBytes / (FRowBytes + 1)));
        FBands = (bitmap.Height() + FBandRows - 1) / FBandRows;
        FDictRows = int(std::min<std::size_t>(std::size_t(FBandRows), (kWindow + FRowBytes) / (FRowBytes + 1)));
    }

    // Writes the IDAT chunks through libpng's chunk writer.
    void Write(png_structp png) {
        const int flevel = FLevel < 2 ? 0 : FLevel < 6 ? 1 : FLevel == 6 ? 2 : 3;
        std::uint8_t header[2] = {0x78, std::uint8_t(flevel << 6)};
        header[1] = std::uint8_t(header[1] + (31 - (header[0] * 256 + header[1]) % 31) % 31);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), header, 2);
        uLong adler = adler32(0L, Z_NULL, 0);
        // Rounds of a few bands at a time keep only their compressed bytes in memory.
        const int round = std::max(1, ParallelThreadCount()) * 4;
        std::vector<TBand> bands;
        for (int first = 0; first < FBands; first += round) {
            const int count = std::min(round, FBands - first);
            bands.assign(std::size_t(count), TBand{});
            ParallelFor(count, std::int64_t(FBandRows) * std::int64_t(FRowBytes) * 8, [&](int b0, int b1) {
                for (int b = b0; b < b1; ++b) Compress(first + b, bands[std::size_t(b)]);
            });
            for (const TBand& band : bands) {
                if (!band.Error.empty()) throw ELumivraError("cannot write PNG: " + band.Error);
                if (!band.Data.empty())
                    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), band.Data.data(), band.Data.size());
                adler = adler32_combine(adler, band.Adler, z_off_t(band.Length));
            }
        }
        const std::uint8_t trailer[4] = {std::uint8_t(adler >> 24), std::uint8_t(adler >> 16), std::uint8_t(adler >> 8),
                                         std::uint8_t(adler)};
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), trailer, 4);
    }

private:
    static constexpr std::size_t kBandBytes = std::size_t(1) << 20;
    static constexpr std::size_t kWindow = 32768;

    struct TBand {
        std::vector<std::uint8_t> Data;
        uLong Adler = 0;
        std::size_t Length = 0;
        std::string Error;
    };

    // Row y as PNG stores it: red, green, blue(, alpha).
    void RawRow(int y, std::uint8_t* out) const {
        const std::uint8_t* c = FBitmap.Colour.Row(y);
        const int w = FBitmap.Width();
        if (FAlpha) {
            const std::uint8_t* a = FBitmap.Alpha.Row(y);
            for (int x = 0; x < w; ++x, c += 3, out += 4) out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = a[x];
        } else {
            SwapRedBlue(c, out, w);
        }
    }

    // Filters row y (raw) against the row above (prior, or null for the first row) into out,
    // which takes the filter byte and then the row.
    void FilterRow(const std::uint8_t* raw, const std::uint8_t* prior, std::uint8_t* out) const {
        const std::size_t n = FRowBytes, bpp = FPixel;
        std::uint8_t* o = out + 1;
        switch (FFilter) {
        case TPngRowFilter::None:
            out[0] = 0;
            std::memcpy(o, raw, n);
            break;
        case TPngRowFilter::Sub:
            out[0] = 1;
            for (std::size_t i = 0; i < bpp; ++i) o[i] = raw[i];
            for (std::size_t i = bpp; i < n; ++i) o[i] = std::uint8_t(raw[i] - raw[i - bpp]);
            break;
        case TPngRowFilter::Paeth:
            out[0] = 4;
            if (!prior) {  // above the first row is zero: Paeth takes the left neighbour
                for (std::size_t i = 0; i < bpp; ++i) o[i] = raw[i];
                for (std::size_t i = bpp; i < n; ++i) o[i] = std::uint8_t(raw[i] - raw[i - bpp]);
                break;
            }
            for (std::size_t i = 0; i < bpp; ++i) o[i] = std::uint8_t(raw[i] - prior[i]);
            for (std::size_t i = bpp; i < n; ++i) {
                o[i] = std::uint8_t(raw[i] - PaethPredictor(raw[i - bpp], prior[i], prior[i - bpp]));
            }
            break;
        }
    }

    void Compress(int band, TBand& out) const {
        const int h = FBitmap.Height();
        const int y0 = band * FBandRows, y1 = std::min(h, y0 + FBandRows);
        const int d0 = std::max(0, y0 - FDictRows);  // rows filtered only to prime the window
        const std::size_t line = FRowBytes + 1;
        std::vector<std::uint8_t> filtered(std::size_t(y1 - d0) * line);
        std::vector<std::uint8_t> raw[2] = {std::vector<std::uint8_t>(FRowBytes), std::vector<std::uint8_t>(FRowBytes)};
        bool havePrior = false;
        if (d0 > 0) {
            RawRow(d0 - 1, raw[1].data());
            havePrior = true;
        }
        for (int y = d0; y < y1; ++y) {
            std::vector<std::uint8_t>& cur = raw[(y - d0) & 1];
            const std::vector<std::uint8_t>& prev = raw[(y - d0 + 1) & 1];
            RawRow(y, cur.data());
            FilterRow(cur.data(), havePrior ? prev.data() : nullptr, filtered.data() + std::size_t(y - d0) * line);
            havePrior = true;
        }
        const std::uint8_t* own = filtered.data() + std::size_t(y0 - d0) * line;
        const std::size_t ownBytes = std::size_t(y1 - y0) * line;
        out.Length = ownBytes;
        out.Adler = adler32(adler32(0L, Z_NULL, 0), own, uInt(ownBytes));

        z_stream z{};
        // libpng's own choice: filtered rows compress best with the filtered strategy.
        const int strategy = FFilter == TPngRowFilter::None ? Z_DEFAULT_STRATEGY : Z_FILTERED;
        if (deflateInit2(&z, FLevel, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
            out.Error = "out of memory";
            return;
        }
        const std::size_t dict = std::min<std::size_t>(kWindow, std::size_t(y0 - d0) * line);
        if (dict > 0) deflateSetDictionary(&z, own - dict, uInt(dict));
        const bool last = y1 == h;
        out.Data.resize(deflateBound(&z, uLong(ownBytes)) + 16);
        z.next_in = const_cast<Bytef*>(own);
        z.avail_in = uInt(ownBytes);
        z.next_out = out.Data.data();
        z.avail_out = uInt(out.Data.size());
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if ((last && rc != Z_STREAM_END) || (!last && rc != Z_OK) || z.avail_in != 0) out.Error = "compression failed";
        out.Data.resize(out.Data.size() - z.avail_out);
        deflateEnd(&z);
    }

    const TLayerBitmap& FBitmap;
    const bool FAlpha;
    const TPngRowFilter FFilter;
    const int FLevel;
    const std::size_t FPixel;
    const std::size_t FRowBytes;
    int FBandRows = 1;
    int FBands = 0;
    int FDictRows = 0;
};

// The most common PNG, 8-bit RGB or RGBA without interlacing or a transparent colour, is
// read without libpng's row loop: the IDAT data are inflated in one go with libdeflate
// (several times faster than zlib's streaming inflate) into a block that becomes the
// colour plane itself, and unfiltered in place row by row (each row moves a few bytes
// towards the block's start, never over bytes still to be read). Anything unexpected (a
// chunk's checksum, data longer or shorter than the picture, a bad filter byte) gives
// false, and the caller reads the file with libpng, which reports it as it always has.
class TFastPngReader {
public:
    TFastPngReader(const std::uint8_t* data, std::size_t size, std::uint32_t w, std::uint32_t h, bool alpha)
        : FData(data), FSize(size), FW(w), FH(h), FAlpha(alpha), FBpp(alpha ? 4 : 3), FRowBytes(std::size_t(w) * FBpp) {}

    bool Read(TLayerBitmap& out) {
        std::vector<std::uint8_t> compressed;
        if (!CollectIdat(compressed)) return false;
        const std::size_t filteredBytes = std::size_t(FH) * (FRowBytes + 1);
        TPixelBytes block(filteredBytes);
        libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
        if (!inflater) throw std::bad_alloc();
        std::size_t produced = 0;
        const libdeflate_result rc = libdeflate_zlib_decompress(inflater, compressed.data(), compressed.size(),
                                                                block.data(), filteredBytes, &produced);
        libdeflate_free_decompressor(inflater);
        if (rc != LIBDEFLATE_SUCCESS || produced != filteredBytes) return false;
        compressed = {};
        TByteMap alpha(int(FW), int(FH), 255);
        if (!Unfilter(block.data(), alpha)) return false;
        TRaster colour;
        if (!colour.Adopt(int(FW), int(FH), std::move(block))) return false;
        out.Colour = std::move(colour);
        out.Alpha = std::move(alpha);
        return true;
    }

private:
    static std::uint32_t U32(const std::uint8_t* p) {
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }

    // The IDAT payloads, joined; false when they are not one checked run of chunks.
    bool CollectIdat(std::vector<std::uint8_t>& out) const {
        std::size_t pos = 8;
        bool seen = false, ended = false;
        std::size_t total = 0;
        std::vector<std::pair<std::size_t, std::size_t>> parts;
        while (pos + 12 <= FSize) {
            const std::uint32_t length = U32(FData + pos);
            if (length > FSize - pos - 12) return false;
            const std::uint8_t* type = FData + pos + 4;
            const bool idat = std::memcmp(type, "IDAT", 4) == 0;
            if (idat) {
                if (ended) return false;
                if (crc32(0, type, uInt(length + 4)) != U32(FData + pos + 8 + length)) return false;
                parts.emplace_back(pos + 8, length);
                total += length;
                seen = true;
            } else if (seen) {
                ended = true;
            }
            if (std::memcmp(type, "IEND", 4) == 0) break;
            pos += 12 + std::size_t(length);
        }
        if (!seen) return false;
        out.resize(total);
        std::size_t at = 0;
        for (const auto& [start, length] : parts) {
            std::memcpy(out.data() + at, FData + start, length);
            at += length;
        }
        return true;
    }

    // Rows in block: a filter byte, then the row. Unfiltered colour rows go to the block's
    // start (blue, green, red), alpha to the alpha plane.
    bool Unfilter(std::uint8_t* block, TByteMap& alpha) const {
        const std::size_t rb = FRowBytes, bpp = FBpp, line = rb + 1;
        std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(rb), std::vector<std::uint8_t>(rb)};
        const std::size_t outStride = std::size_t(FW) * 3;
        for (std::uint32_t y = 0; y < FH; ++y) {
            const std::uint8_t* src = block + std::size_t(y) * line;
            const int type = src[0];
            if (type > 4) return false;
            const std::uint8_t* in = src + 1;
            std::uint8_t* raw = rows[y & 1].data();
            const std::uint8_t* prior = y > 0 ? rows[(y + 1) & 1].data() : nullptr;
            switch (type) {
            case 0: std::memcpy(raw, in, rb); break;
            case 1:
                for (std::size_t i = 0; i < bpp; ++i) raw[i] = in[i];
                for (std::size_t i = bpp; i < rb; ++i) raw[i] = std::uint8_t(in[i] + raw[i - bpp]);
                break;
            case 2:
                if (!prior) std::memcpy(raw, in, rb);
                else
                    for (std::size_t i = 0; i < rb; ++i) raw[i] = std::uint8_t(in[i] + prior[i]);
                break;
            case 3:
                if (!prior) {
                    for (std::size_t i = 0; i < bpp; ++i) raw[i] = in[i];
                    for (std::size_t i = bpp; i < rb; ++i) raw[i] = std::uint8_t(in[i] + (raw[i - bpp] >> 1));
                } else {
                    for (std::size_t i = 0; i < bpp; ++i) raw[i] = std::uint8_t(in[i] + (prior[i] >> 1));
                    for (std::size_t i = bpp; i < rb; ++i)
                        raw[i] = std::uint8_t(in[i] + ((int(raw[i - bpp]) + int(prior[i])) >> 1));
                }
                break;
            case 4:
                if (!prior) {  // above the first row is zero: Paeth takes the left neighbour
                    for (std::size_t i = 0; i < bpp; ++i) raw[i] = in[i];
                    for (std::size_t i = bpp; i < rb; ++i) raw[i] = std::uint8_t(in[i] + raw[i - bpp]);
                } else {
                    for (std::size_t i = 0; i < bpp; ++i) raw[i] = std::uint8_t(in[i] + prior[i]);
                    for (std::size_t i = bpp; i < rb; ++i) {
                        raw[i] = std::uint8_t(in[i] + PaethPredictor(raw[i - bpp], prior[i], prior[i - bpp]));
                    }
                }
                break;
            }
            // Row y's place starts before its filtered bytes do, and they are read already.
            std::uint8_t* dst = block + std::size_t(y) * outStride;
            if (FAlpha) {
                std::uint8_t* a = alpha.Row(int(y));
                for (std::uint32_t x = 0; x < FW; ++x) {
                    dst[3 * x] = raw[4 * x + 2], dst[3 * x + 1] = raw[4 * x + 1], dst[3 * x + 2] = raw[4 * x];
                    a[x] = raw[4 * x + 3];
                }
            } else {
                SwapRedBlue(raw, dst, int(FW));
            }
        }
        return true;
    }

    const std::uint8_t* FData;
    std::size_t FSize;
    std::uint32_t FW, FH;
    bool FAlpha;
    std::size_t FBpp, FRowBytes;
};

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

    // 8-bit RGB(A), not interlaced, no transparent colour: the quick way, when it works.
    if (depth == 8 && interlace == PNG_INTERLACE_NONE && !png_get_valid(g.Png, g.Info, PNG_INFO_tRNS) &&
        (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA)) {
        // Its buffers beyond the picture's 4 bytes a pixel: the filter bytes, RGBA rows' fourth
        // byte while they wait in the block, and the joined compressed data. Near the size
        // limit the file is left to the slower way, which needs less.
        const bool rgba = colourType == PNG_COLOR_TYPE_RGB_ALPHA;
        const std::int64_t extra = std::int64_t(h) + (rgba ? std::int64_t(w) * h : 0) + std::int64_t(size);
        TPictureImage image;
        if (budget.UsedBytes() + extra <= DecodeLimits().MaxBytes && (budget.TakeBytes(extra), true) &&
            TFastPngReader(data, size, w, h, rgba).Read(image.Bitmap)) {
            out.Images.push_back(std::move(image));
            return out;
        }
    }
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

void WritePng(const TLayerBitmap& source, const TWriteOptions& options, TByteSink& out) {
    if (source.Empty()) throw ELumivraError("cannot write an empty picture");
    const TProfiledPicture profiled(source, options.IccProfile);
    const TLayerBitmap& bitmap = profiled.Bitmap();
    TWriteGuard g;
    g.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngWriteError, &PngWarning);
    if (!g.Png) throw ELumivraError("out of memory");
    g.Info = png_create_info_struct(g.Png);
    if (!g.Info) throw ELumivraError("out of memory");
    png_set_write_fn(g.Png, &out, &WriteToSink, &FlushNothing);
    png_set_compression_level(g.Png, std::clamp(options.PngCompression, 0, 9));
    int filter = PNG_FILTER_PAETH;
    if (options.PngFilter == TPngRowFilter::None) filter = PNG_FILTER_NONE;
    else if (options.PngFilter == TPngRowFilter::Sub) filter = PNG_FILTER_SUB;
    png_set_filter(g.Png, PNG_FILTER_TYPE_BASE, filter);  // for palette rows; true colour rows filter below

    const int w = bitmap.Width(), h = bitmap.Height();
    std::vector<std::uint8_t> buffer;  // palette rows, packed
    std::size_t rowBytes = 0;
    bool alpha = false;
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
        alpha = HasTransparency(bitmap);
        png_set_IHDR(g.Png, g.Info, png_uint_32(w), png_uint_32(h), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    }
    if (!profiled.Profile().empty()) {
        // libpng checks the profile against the picture; a doubt is a warning, not a failure.
        png_set_benign_errors(g.Png, 1);
        png_set_iCCP(g.Png, g.Info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, profiled.Profile().data(),
                     png_uint_32(profiled.Profile().size()));
    }
    png_write_info(g.Png, g.Info);
    if (buffer.empty()) {
        TParallelIdat(bitmap, alpha, options.PngFilter, options.PngCompression).Write(g.Png);
        png_write_chunk(g.Png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        return;
    }
    for (int y = 0; y < h; ++y) png_write_row(g.Png, buffer.data() + rowBytes * y);
    png_write_end(g.Png, g.Info);
}

TBytes EncodePng(const TLayerBitmap& bitmap, const TWriteOptions& options) {
    TBytes bytes;
    TMemorySink sink(bytes);
    WritePng(bitmap, options, sink);
    return bytes;
}

} // namespace lumivra::io
