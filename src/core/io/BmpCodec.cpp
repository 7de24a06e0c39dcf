// Windows and OS/2 bitmaps, our own codec: 1, 4, 8, 16, 24 and 32 bits per pixel, RLE4 and
// RLE8, bit fields, embedded JPEG/PNG; and the DIBs inside icon and cursor files.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// Converts between BMP or DIB bytes and a layer bitmap. For reading, the header is parsed into one
// struct first, and the body decoder then takes the palette, the pixels and, for icons, the AND
// mask from the same reader, so each step relies on the position the previous one left. A whole
// file and a bare DIB share that path and differ in whether a pixel offset is known. Rows are
// mapped from file order to top-first raster order in one place. Writing goes the other way: it
// produces 24-bit rows, or 32-bit ones when transparency must be kept, and hands them to a sink in
// blocks.
constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                        kBiAlphaBitfields = 6;

// One colour channel packed into a pixel word. Shift is the position of the mask's lowest set bit
// and Max the largest value the shifted channel can take, so channels of differing widths can all
// be scaled to 0..255.
struct TChannelMask {
    std::uint32_t Mask = 0;
    int Shift = 0;
    std::uint32_t Max = 0;
    explicit TChannelMask(std::uint32_t mask = 0) : Mask(mask) {
        if (mask) {
            Shift = std::countr_zero(mask);
            Max = mask >> Shift;
        }
    }
    std::uint8_t Get(std::uint32_t pixel) const {
        // An absent channel reads as 0, which also keeps the division below away from a Max of 0.
        if (!Mask) return 0;
        const std::uint32_t v = (pixel & Mask) >> Shift;
        // Scales with rounding: for the five-bit mask 0x7C00 Max is 31, so a value of 16 gives (16
        // * 255 + 15) / 31 = 132 and 31 gives 255. The product is formed in 64 bits because a wide
        // mask times 255 does not fit in 32.
        return std::uint8_t((std::uint64_t(v) * 255 + Max / 2) / Max);
    }
};

struct TDibHeader {
    std::uint32_t HeaderSize = 0;
    // Height keeps its sign, as a negative one means rows stored top first. With 64 bits, even the
    // lowest 32-bit height can be negated without overflow.
    std::int64_t Width = 0, Height = 0;
    int Bits = 0;
    // Stays at this default when the header is too short to hold a compression field.
    std::uint32_t Compression = kBiRgb;
    std::uint32_t ImageSize = 0;
    std::uint32_t ColoursUsed = 0;
    std::uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    bool Core = false;                       // OS/2 1.x header: 3-byte palette entries
    // Set for header sizes 16 and 64, where compression codes 3 and 4 have other meanings than in
    // a Windows header.
    bool Os2v2 = false;
};

// Reads the DIB header at r's position; r is left after the header and any bit fields.
TDibHeader ReadDibHeader(TByteReader& r) {
    TDibHeader h;
    // Remembered so that the reader can later be placed by the stated header size, however many of
    // its fields were read.
    const std::size_t start = r.Pos();
    h.HeaderSize = r.U32LE();
    if (h.HeaderSize == 12) {
        h.Core = true;
        h.Width = r.U16LE();
        h.Height = std::int16_t(r.U16LE());
        r.U16LE();
        h.Bits = r.U16LE();
    } else if (h.HeaderSize >= 16 && h.HeaderSize <= 124) {
        h.Os2v2 = h.HeaderSize == 16 || h.HeaderSize == 64;
        h.Width = r.S32LE();
        h.Height = r.S32LE();
        r.U16LE();
        h.Bits = r.U16LE();
        // Each size test is the offset at which that field ends, so a shortened header yields just
        // the fields it holds in full. A 24-byte header, for example, supplies compression and
        // image size but leaves ColoursUsed at 0.
        if (h.HeaderSize >= 20) h.Compression = r.U32LE();
        if (h.HeaderSize >= 24) h.ImageSize = r.U32LE();
        if (h.HeaderSize >= 32) r.Skip(8);
        if (h.HeaderSize >= 36) h.ColoursUsed = r.U32LE();
        if (h.HeaderSize >= 40) r.Skip(4);
        if (h.Os2v2 && h.Compression == 3) throw EDecodeError("OS/2 Huffman-compressed bitmaps are not supported");
        if (h.Os2v2 && h.Compression == 4) throw EDecodeError("OS/2 RLE24 bitmaps are not supported");
        // Longer Windows headers carry the masks inside, from offset 40: three end at byte 52, and
        // the alpha mask ends at byte 56.
        if (!h.Os2v2 && h.HeaderSize >= 52) {
            for (int i = 0; i < (h.HeaderSize >= 56 ? 4 : 3); ++i) h.Masks[i] = r.U32LE();
        }
        // Passes over fields that were not read, such as colour space data, so that the palette or
        // the masks come next.
        r.Seek(start + h.HeaderSize);
        // With the plain 40-byte header the masks are not part of the header size but follow it,
        // and must be consumed here or they would be taken for palette or pixel data.
        if (!h.Os2v2 && h.HeaderSize == 40 && (h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields)) {
            for (int i = 0; i < (h.Compression == kBiAlphaBitfields ? 4 : 3); ++i) h.Masks[i] = r.U32LE();
        }
    } else {
        throw EDecodeError("damaged BMP file (unknown header size " + std::to_string(h.HeaderSize) + ")");
    }
    if (h.Width <= 0 || h.Height == 0) throw EDecodeError("damaged BMP file (impossible size)");
    switch (h.Bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    case 0:
        // A depth of 0 is accepted just for embedded JPEG or PNG data, which carries its own
        // depth.
        if (h.Compression == kBiJpeg || h.Compression == kBiPng) break;
        [[fallthrough]];
    default: throw EDecodeError("damaged BMP file (" + std::to_string(h.Bits) + " bits per pixel)");
    }
    return h;
}

// Decodes the pixels of a DIB whose header has been read. r stands at the palette.
// pixelsAt: offset of the pixel data in r, or 0 for "right after the palette".
TPictureImage DecodeDibBody(TByteReader& r, const std::uint8_t* base, const TDibHeader& h, std::size_t pixelsAt,
                            bool iconEntry, TPixelBudget& budget) {
    // An embedded picture is a complete JPEG or PNG stream, so the matching decoder gets
    // everything from the pixel offset on. The size of the result comes from that stream, and no
    // palette or row flipping applies.
    if (h.Compression == kBiJpeg || h.Compression == kBiPng) {
        const std::size_t at = pixelsAt ? pixelsAt : r.Pos();
        // Must come before the subtraction below, since r.Size() - at is unsigned and would wrap
        // round for an offset past the end.
        if (at > r.Size()) throw EDecodeError("truncated BMP file");
        TDecoded d = h.Compression == kBiPng ? DecodePng(base + at, r.Size() - at) : DecodeJpeg(base + at, r.Size() - at);
        budget.Take(d.Images.at(0).Bitmap.Width(), d.Images.at(0).Bitmap.Height());
        return std::move(d.Images.at(0));
    }
    const bool rle = h.Compression == kBiRle8 || h.Compression == kBiRle4;
    if (h.Compression == kBiRle8 && h.Bits != 8) throw EDecodeError("damaged BMP file (RLE8 needs 8 bits per pixel)");
    if (h.Compression == kBiRle4 && h.Bits != 4) throw EDecodeError("damaged BMP file (RLE4 needs 4 bits per pixel)");
    if (h.Compression != kBiRgb && !rle && h.Compression != kBiBitfields && h.Compression != kBiAlphaBitfields)
        throw EDecodeError("unsupported BMP compression " + std::to_string(h.Compression));

    const std::int64_t w = h.Width;
    std::int64_t rows = h.Height < 0 ? -h.Height : h.Height;
    const bool topDown = h.Height < 0;
    // An icon's height counts the colour rows and the AND mask rows together: a 32 x 32 icon
    // states 64. A stated height of 1 becomes 0 and is refused below.
    if (iconEntry) rows /= 2;
    if (rows <= 0) throw EDecodeError("damaged icon (impossible size)");
    if (rle && topDown) throw EDecodeError("damaged BMP file (top-down RLE)");
    // Charged before SetSize, so the stated dimensions are counted before memory is allocated for
    // them.
    budget.Take(w, rows);

    // Palette.
    std::vector<std::array<std::uint8_t, 3>> palette;  // blue, green, red
    if (h.Bits <= 8) {
        // A count of 0 means the full palette for the depth, 256 entries at 8 bits. Larger counts
        // are cut to that number, as no pixel index can reach further.
        std::uint32_t count = h.ColoursUsed ? h.ColoursUsed : (1u << h.Bits);
        count = std::min<std::uint32_t>(count, 1u << h.Bits);
        const int entry = h.Core ? 3 : 4;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!r.Has(std::size_t(entry))) break;  // short palettes happen; missing entries are black
            const std::uint8_t* p = r.Take(std::size_t(entry));
            palette.push_back({p[0], p[1], p[2]});
        }
        // Filled up to the full 2, 16 or 256 entries, so that every index a pixel can hold is
        // valid and the lookups below need no check.
        palette.resize(std::size_t(1) << h.Bits, {0, 0, 0});
    }
    if (pixelsAt) {
        // An offset before the reader's position would have header or palette bytes decoded as
        // pixels.
        if (pixelsAt < r.Pos() || pixelsAt > r.Size()) throw EDecodeError("damaged BMP file (pixel data outside the file)");
        r.Seek(pixelsAt);
    }

    TPictureImage image;
    TLayerBitmap& bm = image.Bitmap;
    bm.SetSize(int(w), int(rows));
    // Maps a row in file order to a raster row: with 4 bottom-up rows, file row 0 lands on raster
    // row 3. The RLE output, the plain pixels and the icon mask all go through it, so they stay
    // aligned.
    auto rowOf = [&](std::int64_t fileRow) { return int(topDown ? fileRow : rows - 1 - fileRow); };

    if (rle) {
        const std::uint8_t* pal0 = palette[0].data();
        // RLE data may skip pixels by a delta or an early end of line or bitmap. Those keep
        // palette entry 0, laid down here.
        bm.Colour.Fill(RGB(pal0[2], pal0[1], pal0[0]));
        std::int64_t x = 0, y = 0;
        // Writes one pixel at the current place in file coordinates. Pixels outside the picture
        // are dropped but x still advances, so an overlong run neither writes out of bounds nor
        // spills into the next row.
        auto put = [&](int index) {
            if (x < w && y < rows) {
                const auto& c = palette[std::size_t(index)];
                std::uint8_t* p = bm.Colour.Pixel(int(x), rowOf(y));
                p[0] = c[0], p[1] = c[1], p[2] = c[2];
            }
            ++x;
        };
        const bool four = h.Compression == kBiRle4;
        // Ends at the end-of-bitmap code or once y has passed the last row, so data without that
        // final code is accepted too.
        while (y < rows) {
            if (!r.Has(2)) throw EDecodeError("truncated BMP file");
            const int count = r.U8(), value = r.U8();
            if (count > 0) {
                // A run repeats one byte. In RLE4 its two nibbles alternate, high one first: count
                // 5 with value 0x12 gives 1, 2, 1, 2, 1.
                for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            } else if (value == 0) {
                x = 0, ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                // A delta moves right and onward in file order from the current place; x is not
                // reset.
                x += r.U8();
                y += r.U8();
            } else {
                // Values from 3 up announce that many literal pixels. Five RLE4 pixels take 3
                // bytes, and the odd length is followed by one padding byte, skipped below to stay
                // on a 16-bit boundary.
                const int bytes = four ? (value + 1) / 2 : value;
                const std::uint8_t* p = r.Take(std::size_t(bytes));
                for (int i = 0; i < value; ++i) put(four ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
                if (bytes & 1) r.Skip(1);
            }
        }
        return image;
    }

    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits need 15 bytes and occupy
    // (120 + 31) / 32 * 4 = 16.
    const std::size_t stride = std::size_t(((w * h.Bits + 31) / 32) * 4);
    if (!r.Has(stride * std::size_t(rows))) throw EDecodeError(iconEntry ? "truncated icon" : "truncated BMP file");
    const std::uint8_t* pixels = r.Take(stride * std::size_t(rows));

    TChannelMask red, green, blue, alpha;
    if (h.Bits == 16 || h.Bits == 32) {
        if (h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields || h.Masks[0] | h.Masks[1] | h.Masks[2]) {
            red = TChannelMask(h.Masks[0]), green = TChannelMask(h.Masks[1]), blue = TChannelMask(h.Masks[2]);
            alpha = TChannelMask(h.Masks[3]);
            // Masks in a long header do not count for uncompressed 16-bit data, which is fixed at
            // five bits a channel.
            if (h.Compression == kBiRgb && h.Bits == 16) {
                red = TChannelMask(0x7C00), green = TChannelMask(0x03E0), blue = TChannelMask(0x001F);
            }
        } else if (h.Bits == 16) {
            red = TChannelMask(0x7C00), green = TChannelMask(0x03E0), blue = TChannelMask(0x001F);
        } else {
            red = TChannelMask(0xFF0000), green = TChannelMask(0xFF00), blue = TChannelMask(0xFF);
            alpha = TChannelMask(0xFF000000u);  // used only when some pixel has a non-zero value
        }
    }
    bool anyAlpha = false;
    for (std::int64_t fy = 0; fy < rows; ++fy) {
        const std::uint8_t* src = pixels + stride * std::size_t(fy);
        const int y = rowOf(fy);
        std::uint8_t* dst = bm.Colour.Row(y);
        std::uint8_t* a = bm.Alpha.Row(y);
        if (h.Bits == 24) {  // rows hold blue, green, red as the raster does
            std::memcpy(dst, src, 3 * std::size_t(w));
            continue;
        }
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint8_t* p = dst + 3 * x;
            switch (h.Bits) {
            case 1: case 4: case 8: {
                const std::int64_t bit = x * h.Bits;
                // Pixels are packed from the high bits down. At 4 bits, x = 2 starts at bit 8 and
                // is shifted by 4, giving the high nibble of byte 1; x = 3 is shifted by 0 and
                // gives the low one.
                const int index = (src[bit >> 3] >> (8 - h.Bits - (bit & 7))) & ((1 << h.Bits) - 1);
                const auto& c = palette[std::size_t(index)];
                p[0] = c[0], p[1] = c[1], p[2] = c[2];
                break;
            }
            case 24:
                p[0] = src[3 * x], p[1] = src[3 * x + 1], p[2] = src[3 * x + 2];
                break;
            default: {
                const std::uint32_t v = h.Bits == 16 ? std::uint32_t(src[2 * x] | (src[2 * x + 1] << 8))
                                                     : std::uint32_t(src[4 * x]) | (std::uint32_t(src[4 * x + 1]) << 8) |
                                                           (std::uint32_t(src[4 * x + 2]) << 16) |
                                                           (std::uint32_t(src[4 * x + 3]) << 24);
                p[0] = blue.Get(v), p[1] = green.Get(v), p[2] = red.Get(v);
                if (alpha.Mask) {
                    a[x] = alpha.Get(v);
                    // Gathered over the whole picture, because whether the alpha channel is in use
                    // can be decided only after the last row.
                    anyAlpha |= a[x] != 0;
                }
            }
            }
        }
    }
    // An alpha channel of all zeros means the writer did not use it.
    if (alpha.Mask && !anyAlpha) bm.Alpha.FillBytes(255);

    // The mask is consulted only if no pixel brought an alpha value of its own. It follows the
    // colour rows directly, so the reader already stands at it, and an icon cut off before it
    // still decodes without it.
    if (iconEntry && !anyAlpha) {
        // The AND mask: 1 = transparent.
        const std::size_t maskStride = std::size_t(((w + 31) / 32) * 4);
        if (r.Has(maskStride * std::size_t(rows))) {
            const std::uint8_t* mask = r.Take(maskStride * std::size_t(rows));
            for (std::int64_t fy = 0; fy < rows; ++fy) {
                const std::uint8_t* m = mask + maskStride * std::size_t(fy);
                std::uint8_t* a = bm.Alpha.Row(rowOf(fy));
                for (std::int64_t x = 0; x < w; ++x)
                    if ((m[x >> 3] >> (7 - (x & 7))) & 1) a[x] = 0;
            }
        }
    }
    return image;
}

} // namespace

TPictureImage DecodeDib(const std::uint8_t* data, std::size_t size, bool iconEntry, TPixelBudget& budget) {
    // There is no file header here and so no pixel offset: passing 0 below makes the pixels follow
    // the palette. The budget belongs to the caller.
    TByteReader r(data, size, iconEntry ? "icon" : "BMP file");
    const TDibHeader h = ReadDibHeader(r);
    return DecodeDibBody(r, data, h, 0, iconEntry, budget);
}

TDecoded DecodeBmp(const std::uint8_t* data, std::size_t size) {
    if (size < 14 || data[0] != 'B' || data[1] != 'M') throw EDecodeError("not a BMP file (wrong signature)");
    TByteReader r(data, size, "BMP file");
    // The pixel offset is the last field of the 14-byte file header, at byte 10. Reading it leaves
    // the reader at the DIB header; 26 below is those 14 bytes plus the smallest header of 12.
    r.Skip(10);
    const std::uint32_t offset = r.U32LE();
    const TDibHeader h = ReadDibHeader(r);
    TPixelBudget budget;
    TDecoded out;
    // A zero or impossible offset is common in old files: the pixels then follow the palette.
    out.Images.push_back(DecodeDibBody(r, data, h, offset >= 26 && offset < size ? offset : 0, false, budget));
    return out;
}

void WriteBmp(const TLayerBitmap& bitmap, const TWriteOptions& options, TByteSink& out) {
    if (bitmap.Empty()) throw ELumivraError("cannot write an empty picture");
    const int w = bitmap.Width(), h = bitmap.Height();
    // The OS/2 form has no alpha, so transparency is dropped there. Otherwise 32 bits are spent
    // only on a picture that needs them.
    const bool alpha = !options.BmpOs2 && HasTransparency(bitmap);
    const int bits = alpha ? 32 : 24;
    const std::size_t stride = std::size_t(((std::int64_t(w) * bits + 31) / 32) * 4);
    // The 108-byte header has room for an alpha mask, unlike the 40-byte one.
    const std::uint32_t headerSize = options.BmpOs2 ? 12 : alpha ? 108 : 40;
    const std::uint64_t imageSize = std::uint64_t(stride) * std::uint64_t(h);
    const std::uint64_t fileSize = 14 + headerSize + imageSize;
    // The file header stores the size in 32 bits. Like the other checks it comes before the first
    // write, so a refused picture leaves the sink untouched.
    if (fileSize > 0xFFFFFFFFull) throw ELumivraError("the picture is too large for a BMP file");
    if (options.BmpOs2 && (w > 0xFFFF || h > 0xFFFF)) throw ELumivraError("the picture is too large for an OS/2 bitmap");

    TBytes header;
    header.push_back('B');
    header.push_back('M');
    PutU32LE(header, std::uint32_t(fileSize));
    PutU32LE(header, 0);
    // No palette is written, so the pixels start right after the headers: at byte 26, 54 or 122.
    PutU32LE(header, 14 + headerSize);
    PutU32LE(header, headerSize);
    if (options.BmpOs2) {
        PutU16LE(header, std::uint32_t(w));
        PutU16LE(header, std::uint32_t(h));
        PutU16LE(header, 1);
        PutU16LE(header, 24);
    } else {
        PutU32LE(header, std::uint32_t(w));
        // The positive height declares the rows bottom first, matching the order of the loop
        // below.
        PutU32LE(header, std::uint32_t(h));
        PutU16LE(header, 1);
        PutU16LE(header, std::uint32_t(bits));
        PutU32LE(header, alpha ? kBiBitfields : kBiRgb);
        PutU32LE(header, std::uint32_t(imageSize));
        PutU32LE(header, 2835);  // 72 dots per inch
        PutU32LE(header, 2835);
        PutU32LE(header, 0);
        PutU32LE(header, 0);
        if (alpha) {
            PutU32LE(header, 0x00FF0000);
            PutU32LE(header, 0x0000FF00);
            PutU32LE(header, 0x000000FF);
            PutU32LE(header, 0xFF000000u);
            PutU32LE(header, 0x73524742);  // 'sRGB'
            header.insert(header.end(), 48, 0);  // end points and gamma, unused for sRGB
        }
    }
    out.Write(header.data(), header.size());
    // Rows bottom first, in blocks of about 1 MiB so the sink sees few large writes.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, (std::size_t(1) << 20) / stride);
    std::vector<std::uint8_t> block(rowsPerBlock * stride, 0);
    for (int top = h - 1; top >= 0;) {
        // The last block may be shorter: 800 rows at 349 a block go out as 349, 349 and 102.
        const int n = int(std::min<std::size_t>(rowsPerBlock, std::size_t(top) + 1));
        for (int i = 0; i < n; ++i) {
            const int y = top - i;
            std::uint8_t* dst = block.data() + std::size_t(i) * stride;
            const std::uint8_t* c = bitmap.Colour.Row(y);
            if (alpha) {
                const std::uint8_t* a = bitmap.Alpha.Row(y);
                for (int x = 0; x < w; ++x) {
                    dst[4 * x] = c[3 * x];
                    dst[4 * x + 1] = c[3 * x + 1];
                    dst[4 * x + 2] = c[3 * x + 2];
                    dst[4 * x + 3] = a[x];
                }
            } else {
                std::memcpy(dst, c, 3 * std::size_t(w));  // the padding bytes stay 0
            }
        }
        out.Write(block.data(), std::size_t(n) * stride);
        top -= n;
    }
}

TBytes EncodeBmp(const TLayerBitmap& bitmap, const TWriteOptions& options) {
    TBytes bytes;
    TMemorySink sink(bytes);
    WriteBmp(bitmap, options, sink);
    return bytes;
}

} // namespace lumivra::io
