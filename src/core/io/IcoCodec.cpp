// Windows icons and cursors, our own codec: every image of the directory, stored as a DIB
// (with its AND mask) or as a PNG.
#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"
#include "core/pixels/RasterOps.h"

namespace lumivra::io {

namespace {

// Reads icon and cursor files into a list of pictures and writes such a list back. Decoding walks
// the 16-byte directory entries and picks the PNG or DIB decoder from each image's first eight
// bytes, with one pixel budget shared by the whole file. Encoding first turns every picture into a
// complete DIB with its mask, because the directory stands before the images and needs their sizes
// and offsets. PNG images are read but not written.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

TDecoded DecodeIco(const std::uint8_t* data, std::size_t size) {
    TByteReader r(data, size, "icon file");
    if (size < 6) throw EDecodeError("not an icon file (too short)");
    const std::uint16_t reserved = r.U16LE(), type = r.U16LE(), count = r.U16LE();
    if (reserved != 0 || (type != 1 && type != 2)) throw EDecodeError("not an icon or cursor file (wrong signature)");
    if (count == 0) throw EDecodeError("the icon file holds no image");
    TPixelBudget budget;
    TDecoded out;
    for (int i = 0; i < count; ++i) {
        // Each entry is found from its index, since the image decoders do not move this reader: 6
        // header bytes plus 16 per entry puts entry 2 at byte 38.
        r.Seek(6 + std::size_t(i) * 16);
        // The skipped bytes hold the entry's own size and depth fields or a cursor's hot spot. The
        // pixel size comes from the image data, and the hot spot is not kept.
        r.Skip(8);
        const std::uint32_t length = r.U32LE(), offset = r.U32LE();
        // The length is compared with size - offset, which cannot wrap because a larger offset was
        // ruled out just before. With size 1000 and offset 900, a length of 200 exceeds the 100
        // bytes left, and the whole file is refused.
        if (offset > size || length > size - offset || length < 12)
            throw EDecodeError("damaged icon file (image " + std::to_string(i) + " lies outside the file)");
        const std::uint8_t* entry = data + offset;
        if (length >= 8 && std::memcmp(entry, kPngSignature, 8) == 0) {
            TDecoded png = DecodePng(entry, length);
            TPictureImage& image = png.Images.at(0);
            budget.Take(image.Bitmap.Width(), image.Bitmap.Height());
            // The profile belongs to this image alone, while the result has one profile for all
            // its images, so it is used here and not passed on.
            ApplyIccProfile(image.Bitmap.Colour, png.IccProfile);
            out.Images.push_back(std::move(image));
        } else {
            out.Images.push_back(DecodeDib(entry, length, true, budget));
        }
    }
    return out;
}

namespace {

// Appends the one-bit mask, bottom row first, each row padded to whole 32-bit words: a width of 48
// gives (48 + 31) / 32 = 2 words, or 8 bytes.
void PutMask(TBytes& out, const TLayerBitmap& b) {
    const int w = b.Width();
    const std::size_t stride = std::size_t(((w + 31) / 32) * 4);
    for (int y = b.Height() - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        const std::uint8_t* a = b.Alpha.Row(y);
        // A set bit marks a transparent pixel, the leftmost in the highest bit: x = 10 sets 0x80
        // >> 2 = 0x20 in byte 1.
        for (int x = 0; x < w; ++x)
            if (a[x] < 128) row[std::size_t(x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
        out.insert(out.end(), row.begin(), row.end());
    }
}

// Relies on the caller having limited depth to 1, 4, 8, 24 or 32; the palette size and the bit
// packing hold for no other values.
TBytes EncodeIconImage(const TLayerBitmap& b, int depth) {
    const int w = b.Width(), h = b.Height();
    TBytes out;
    PutU32LE(out, 40);
    PutU32LE(out, std::uint32_t(w));
    // The header counts the colour rows and the mask rows together, so a 32-pixel icon states 64.
    PutU32LE(out, std::uint32_t(h * 2));
    PutU16LE(out, 1);
    PutU16LE(out, std::uint32_t(depth));
    PutU32LE(out, 0);
    const std::size_t stride = std::size_t(((w * depth + 31) / 32) * 4);
    const std::size_t maskStride = std::size_t(((w + 31) / 32) * 4);
    PutU32LE(out, std::uint32_t((stride + maskStride) * std::size_t(h)));
    PutU32LE(out, 0);
    PutU32LE(out, 0);
    const int paletteSize = depth <= 8 ? 1 << depth : 0;
    PutU32LE(out, std::uint32_t(paletteSize));
    PutU32LE(out, 0);
    if (depth <= 8) {
        // A one-bit image of at most two colours keeps them; others become black and white.
        const TPalettedImage p = depth == 1 && CountColours(b.Colour) <= 2 ? ReducePalette(b, 4, false)
                                                                            : ReducePalette(b, paletteSize, false);
        // The header has announced paletteSize entries and the pixels follow directly, so unused
        // entries are filled with black to keep the rows in place.
        for (int i = 0; i < paletteSize; ++i) {
            if (i < p.Count()) out.insert(out.end(), {p.PaletteBGRA[4 * i], p.PaletteBGRA[4 * i + 1], p.PaletteBGRA[4 * i + 2], 0});
            else out.insert(out.end(), {0, 0, 0, 0});
        }
        for (int y = h - 1; y >= 0; --y) {
            std::vector<std::uint8_t> row(stride, 0);
            for (int x = 0; x < w; ++x) {
                const int bit = x * depth;
                // Leftmost pixels take the high bits: at depth 4, x = 3 starts at bit 12, so its
                // index goes unshifted into the low half of byte 1.
                row[std::size_t(bit >> 3)] |=
                    std::uint8_t(p.Indices[std::size_t(y) * w + x] << (8 - depth - (bit & 7)));
            }
            out.insert(out.end(), row.begin(), row.end());
        }
    } else {
        for (int y = h - 1; y >= 0; --y) {
            const std::size_t start = out.size();
            const std::uint8_t* c = b.Colour.Row(y);
            const std::uint8_t* a = b.Alpha.Row(y);
            for (int x = 0; x < w; ++x) {
                out.insert(out.end(), {c[3 * x], c[3 * x + 1], c[3 * x + 2]});
                if (depth == 32) out.push_back(a[x]);
            }
            out.resize(start + stride, 0);
        }
    }
    PutMask(out, b);
    return out;
}

} // namespace

TBytes EncodeIco(const std::vector<TPictureImage>& images, const TWriteOptions& options, bool cursor) {
    if (images.empty()) throw ELumivraError("there is no picture to save");
    if (images.size() > 0xFFFF) throw ELumivraError("an icon file holds at most 65535 images");
    std::vector<TBytes> entries;
    std::vector<int> depths;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const TLayerBitmap& b = images[i].Bitmap;
        if (b.Width() > 256 || b.Height() > 256)
            throw ELumivraError("icon images can be at most 256 x 256 pixels (image " + std::to_string(i) + " is " +
                                std::to_string(b.Width()) + " x " + std::to_string(b.Height()) + ")");
        // Depths match pictures by position; pictures past the end of the list get 32 bits.
        int depth = i < options.IconDepths.size() ? options.IconDepths[i] : 32;
        if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
            throw ELumivraError("icon images have 1, 4, 8, 24 or 32 bits per pixel, not " + std::to_string(depth));
        depths.push_back(depth);
        entries.push_back(EncodeIconImage(b, depth));
    }
    TBytes out;
    PutU16LE(out, 0);
    PutU16LE(out, cursor ? 2 : 1);
    PutU16LE(out, std::uint32_t(images.size()));
    // The first image follows the directory, at byte 54 for three images. Offsets then add up the
    // entry sizes, so the last loop must write the entries in this same order.
    std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const TLayerBitmap& b = images[i].Bitmap;
        out.push_back(std::uint8_t(b.Width() & 0xFF));  // 256 is written as 0
        out.push_back(std::uint8_t(b.Height() & 0xFF));
        // The colour count is 2 or 16; 256 does not fit the byte, so 8 bits and more write 0.
        out.push_back(std::uint8_t(depths[i] <= 4 ? 1 << depths[i] : 0));
        out.push_back(0);
        PutU16LE(out, cursor ? 0 : 1);  // cursor: hot spot x; icon: planes
        PutU16LE(out, cursor ? 0 : std::uint32_t(depths[i]));  // cursor: hot spot y
        PutU32LE(out, std::uint32_t(entries[i].size()));
        PutU32LE(out, offset);
        offset += std::uint32_t(entries[i].size());
    }
    for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

} // namespace lumivra::io
