// GIMP pictures (XCF, the ".xcf" extension the file associations register), our own reader.
//
// Reads 8-bit RGB, grey and indexed pictures (every file version up to 64-bit offsets) with
// their layers: name, offsets, opacity, visibility and the legacy GIMP modes that have a
// counterpart among ours (others read as Normal). Tiles are plain, run-length or zlib
// compressed. A layer mask is multiplied into the layer's alpha. As for Photoshop files, the
// bottom layer is widened to the canvas. Higher precisions are refused with a message.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// Side of a tile in pixels; tiles at the right and bottom edge may be smaller.
constexpr int kTile = 64;
// Bounds the pointer list, which has no count in the file and ends only at a zero.
constexpr int kMaxLayers = 10000;

// The property numbers that are acted on. Any other property is passed over by its stored length.
enum : std::uint32_t {
    kPropEnd = 0, kPropColormap = 1, kPropOpacity = 6, kPropMode = 7, kPropVisible = 8, kPropOffsets = 15,
    kPropCompression = 17, kPropFloatOpacity = 33
};

class TXcfReader : public TByteReader {
public:
    TXcfReader(const std::uint8_t* d, std::size_t n, bool wide) : TByteReader(d, n, "GIMP file"), FWide(wide) {}
    std::uint64_t Pointer() { return FWide ? (std::uint64_t(U32BE()) << 32) | U32BE() : U32BE(); }

private:
    // Set once from the file version: pointers take eight bytes from version 11 on, four before
    // that. A wrong choice would misplace everything read after the first pointer.
    bool FWide;
};

// The case labels are the file's numbers, the results are our blend mode numbers. The two scales
// are unrelated: 9 stays 9, but 10 becomes 8.
int ModeOfGimp(std::uint32_t mode) {
    switch (mode) {
    case 3: return 4;    // multiply
    case 4: return 11;   // screen
    case 5: return 14;   // overlay (legacy)
    case 6: return 2;    // difference
    case 7: return 1;    // addition
    case 9: return 9;    // darken only
    case 10: return 8;   // lighten only
    case 11: return 34;  // hue
    case 12: return 35;  // saturation
    case 13: return 36;  // colour
    case 14: return 37;  // value
    case 16: return 18;  // dodge
    case 17: return 19;  // burn
    case 18: return 15;  // hard light
    case 19: return 16;  // soft light
    default: return 0;
    }
}

// What the picture's own properties say and every layer needs. Compression is 0 for plain, 1 for
// run-length and 2 for zlib tiles. Colormap holds red, green, blue triples and starts zeroed, so
// an index past the stored colours reads as black.
struct TImageInfo {
    int Compression = 0;
    std::uint8_t Colormap[256 * 3] = {};
    int Colours = 0;
};

// Reads the level of a hierarchy into w x h pixels of bpp bytes.
std::vector<std::uint8_t> ReadPixels(TXcfReader& r, std::uint64_t hierarchy, int w, int h, int wantBpp,
                                     const TImageInfo& info) {
    // The pointers are offsets from the start of the file. The hierarchy leads to a level, the
    // level to its tiles; only the first level pointer is followed. The reader is left somewhere
    // in the tile data, so callers must have read what they need from their own record before.
    r.Seek(std::size_t(hierarchy));
    const std::uint32_t hw = r.U32BE(), hh = r.U32BE(), bpp = r.U32BE();
    // The buffers are sized from these numbers and the caller steps through the result by wantBpp,
    // so a hierarchy that disagrees with the layer is refused.
    if (int(hw) != w || int(hh) != h || int(bpp) != wantBpp) throw EDecodeError("damaged GIMP file (tile hierarchy)");
    const std::uint64_t level = r.Pointer();
    r.Seek(std::size_t(level));
    if (int(r.U32BE()) != w || int(r.U32BE()) != h) throw EDecodeError("damaged GIMP file (tile level)");
    // Rounded up, so that a partial tile counts: a width of 100 needs (100 + 63) / 64 = 2 tiles.
    const int tilesX = (w + kTile - 1) / kTile, tilesY = (h + kTile - 1) / kTile;
    std::vector<std::uint64_t> tiles;
    // All pointers are collected first, because reading a tile moves the reader away from the
    // list.
    for (int i = 0; i < tilesX * tilesY; ++i) tiles.push_back(r.Pointer());
    std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * bpp);
    // One buffer with room for a full tile, reused for each; a smaller tile fills only its
    // beginning.
    std::vector<std::uint8_t> tile(std::size_t(kTile) * kTile * bpp);
    for (int t = 0; t < tilesX * tilesY; ++t) {
        const int tx = t % tilesX, ty = t / tilesX;
        // Cuts edge tiles to the picture: with a width of 100 the second tile is 36 pixels wide.
        const int tw = std::min(kTile, w - tx * kTile), th = std::min(kTile, h - ty * kTile);
        const std::size_t n = std::size_t(tw) * std::size_t(th);
        if (tiles[std::size_t(t)] == 0 || tiles[std::size_t(t)] >= r.Size()) throw EDecodeError("damaged GIMP file (tile pointer)");
        r.Seek(std::size_t(tiles[std::size_t(t)]));
        if (info.Compression == 0) {
            std::memcpy(tile.data(), r.Take(n * bpp), n * bpp);
        } else if (info.Compression == 1) {
            // Run-length: each channel of the tile on its own.
            for (std::uint32_t c = 0; c < bpp; ++c) {
                std::size_t k = 0;
                while (k < n) {
                    int op = r.U8();
                    std::size_t count;
                    // From 128 up the run is a list of separate bytes, 256 - op of them: 250 means
                    // 6. Below that a single byte is repeated op + 1 times: 4 means 5. The codes
                    // 128 and 127 announce a 16-bit count for runs that do not fit.
                    if (op >= 128) {
                        count = op == 128 ? r.U16BE() : std::size_t(256 - op);
                        // A run may not go beyond the tile; this also keeps the writes inside the
                        // buffer.
                        if (count > n - k) throw EDecodeError("damaged GIMP file (tile data)");
                        const std::uint8_t* p = r.Take(count);
                        // The channels come one after the other but are stored interleaved, hence
                        // the step of bpp.
                        for (std::size_t i = 0; i < count; ++i) tile[(k + i) * bpp + c] = p[i];
                    } else {
                        count = op == 127 ? r.U16BE() : std::size_t(op + 1);
                        if (count > n - k) throw EDecodeError("damaged GIMP file (tile data)");
                        const std::uint8_t v = r.U8();
                        for (std::size_t i = 0; i < count; ++i) tile[(k + i) * bpp + c] = v;
                    }
                    k += count;
                }
            }
        } else {
            // Goes in as the room in the buffer and comes back as the number of bytes unpacked.
            uLongf length = uLongf(n * bpp);
            // The packed length is not read from anywhere, so all the rest of the file is offered.
            // zlib stops by itself at the end of the stream and ignores what follows.
            const std::size_t available = r.Size() - r.Pos();
            if (uncompress(tile.data(), &length, r.Take(available), uLong(available)) != Z_OK && length != n * bpp)
                throw EDecodeError("damaged GIMP file (zlib tile)");
            if (length != n * bpp) throw EDecodeError("damaged GIMP file (zlib tile)");
        }
        // The tile is packed at its own width tw while the picture has rows of w pixels, so each
        // row is copied separately.
        for (int y = 0; y < th; ++y)
            std::memcpy(pixels.data() + (std::size_t(ty * kTile + y) * std::size_t(w) + std::size_t(tx * kTile)) * bpp,
                        tile.data() + std::size_t(y) * std::size_t(tw) * bpp, std::size_t(tw) * bpp);
    }
    return pixels;
}

} // namespace

TDecoded DecodeXcf(const std::uint8_t* data, std::size_t size) {
    // 26 bytes cover the signature (9), the version (4), a zero byte and the three numbers read
    // below.
    if (size < 26 || std::memcmp(data, "gimp xcf ", 9) != 0) throw EDecodeError("not a GIMP file (wrong signature)");
    int version = 0;
    if (std::memcmp(data + 9, "file", 4) != 0) {
        if (data[9] != 'v') throw EDecodeError("not a GIMP file (unknown version)");
        // "v011" gives 11; the oldest form, "file", stays at 0.
        version = (data[10] - '0') * 100 + (data[11] - '0') * 10 + (data[12] - '0');
    }
    if (data[13] != 0) throw EDecodeError("not a GIMP file (unknown version)");
    TXcfReader r(data, size, version >= 11);
    r.Seek(14);
    const std::uint32_t width = r.U32BE(), height = r.U32BE(), baseType = r.U32BE();
    if (baseType > 2) throw EDecodeError("damaged GIMP file (colour type)");
    // The precision field exists only from version 4 on, so it must not be read from older files.
    // Its numbering differs from version 7 on, hence the two tests.
    if (version >= 4) {
        const std::uint32_t precision = r.U32BE();
        const bool eightBit = version >= 7 ? (precision == 100 || precision == 150) : precision == 0;
        if (!eightBit) throw EDecodeError("GIMP pictures of more than 8 bits a channel are not supported");
    }
    TPixelBudget budget;
    budget.Take(width, height);
    TImageInfo info;
    for (;;) {
        const std::uint32_t type = r.U32BE(), length = r.U32BE();
        if (type == kPropEnd) break;
        // Whatever a branch reads of the property, the reader goes on at end. Unknown properties
        // and surplus bytes are skipped this way.
        const std::size_t end = r.Pos() + length;
        if (!r.Has(length)) r.Truncated();
        if (type == kPropCompression && length >= 1) {
            info.Compression = r.U8();
            if (info.Compression > 2) throw EDecodeError("GIMP pictures with this compression are not supported");
        } else if (type == kPropColormap && length >= 4) {
            // Capped at the 256 entries that Colormap can hold.
            info.Colours = int(std::min<std::uint32_t>(r.U32BE(), 256));
            std::memcpy(info.Colormap, r.Take(std::size_t(info.Colours) * 3), std::size_t(info.Colours) * 3);
        }
        r.Seek(end);
    }
    std::vector<std::uint64_t> layerPointers;
    for (;;) {
        const std::uint64_t p = r.Pointer();
        if (p == 0) break;
        if (int(layerPointers.size()) == kMaxLayers) throw EDecodeError("damaged GIMP file (too many layers)");
        layerPointers.push_back(p);
    }
    // Filled from the bottom up, so front() is the bottom layer, which is what the widening at the
    // end relies on.
    std::vector<TPictureImage> layers;
    // The file lists the top layer first.
    for (auto it = layerPointers.rbegin(); it != layerPointers.rend(); ++it) {
        r.Seek(std::size_t(*it));
        const std::uint32_t w = r.U32BE(), h = r.U32BE(), type = r.U32BE();
        const std::uint32_t nameLength = r.U32BE();
        const std::uint8_t* name = r.Take(nameLength);
        TPictureLayer layer;
        // The stored length counts the closing zero byte, which is dropped: "Sky" is stored with
        // length 4. A length of 0 gives an empty name.
        layer.Name.assign(reinterpret_cast<const char*>(name), nameLength > 0 ? nameLength - 1 : 0);
        for (;;) {
            const std::uint32_t prop = r.U32BE(), length = r.U32BE();
            if (prop == kPropEnd) break;
            if (!r.Has(length)) r.Truncated();
            const std::size_t end = r.Pos() + length;
            // Both opacity properties write the same field, so the one that comes later in the
            // file wins.
            if (prop == kPropOpacity && length >= 4) layer.Opacity = int(std::min<std::uint32_t>(r.U32BE(), 255));
            else if (prop == kPropFloatOpacity && length >= 4) {
                const std::uint32_t bits = r.U32BE();
                float f;
                // The four bytes are put together as an integer and then copied bit by bit into
                // the float. 0.5 becomes int(127.5 + 0.5) = 128; negative values and NaN fail both
                // comparisons and give 0.
                std::memcpy(&f, &bits, 4);
                layer.Opacity = f >= 1 ? 255 : f > 0 ? int(f * 255 + 0.5f) : 0;
            } else if (prop == kPropVisible && length >= 4) layer.Visible = r.U32BE() != 0;
            else if (prop == kPropMode && length >= 4) layer.BlendMode = ModeOfGimp(r.U32BE());
            else if (prop == kPropOffsets && length >= 8) {
                // Signed, as a layer may begin to the left of the canvas or above it.
                layer.Left = r.S32BE();
                layer.Top = r.S32BE();
            }
            r.Seek(end);
        }
        // Both pointers are read now, because ReadPixels moves the reader away from the layer
        // record.
        const std::uint64_t hierarchy = r.Pointer();
        const std::uint64_t maskPointer = r.Pointer();
        if (type > 5) throw EDecodeError("damaged GIMP file (layer type)");
        // Each layer is charged before ReadPixels allocates memory for it.
        budget.Take(w, h);
        // The types come in pairs, without and with alpha: RGB (3, 4 bytes), grey (1, 2) and
        // indexed (1, 2). Odd types have the alpha as their last byte, which the loop below uses.
        const int bpp = (type == 0 ? 3 : type == 1 ? 4 : type == 2 || type == 4 ? 1 : 2);
        const std::vector<std::uint8_t> px = ReadPixels(r, hierarchy, int(w), int(h), bpp, info);
        TPictureImage image;
        image.Bitmap.SetSize(int(w), int(h));
        std::uint8_t* c = image.Bitmap.Colour.Data();
        std::uint8_t* a = image.Bitmap.Alpha.Data();
        const std::size_t n = std::size_t(w) * h;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = px.data() + i * std::size_t(bpp);
            if (type <= 1) {
                // The file stores red first, the bitmap blue first.
                c[3 * i] = p[2], c[3 * i + 1] = p[1], c[3 * i + 2] = p[0];
            } else if (type <= 3) {
                c[3 * i] = c[3 * i + 1] = c[3 * i + 2] = p[0];
            } else {
                const int k = std::min(int(p[0]), 255);
                c[3 * i] = info.Colormap[3 * k + 2], c[3 * i + 1] = info.Colormap[3 * k + 1], c[3 * i + 2] = info.Colormap[3 * k];
            }
            a[i] = (type & 1) ? p[bpp - 1] : 255;
        }
        if (maskPointer) {
            // A channel: size, name, properties, then its hierarchy of one byte a pixel.
            r.Seek(std::size_t(maskPointer));
            const std::uint32_t mw = r.U32BE(), mh = r.U32BE();
            r.Skip(r.U32BE());
            for (;;) {
                const std::uint32_t prop = r.U32BE(), length = r.U32BE();
                if (prop == kPropEnd) break;
                r.Skip(length);
            }
            const std::uint64_t maskHierarchy = r.Pointer();
            // A mask of another size than its layer is ignored, and the layer keeps its own alpha.
            if (mw == w && mh == h) {
                budget.TakePixels(std::int64_t(n));
                const std::vector<std::uint8_t> mask = ReadPixels(r, maskHierarchy, int(w), int(h), 1, info);
                // Multiplies with rounding: alpha 200 under mask 128 gives (25600 + 127) / 255 =
                // 100. A mask of 255 leaves the alpha unchanged, 0 clears it.
                for (std::size_t i = 0; i < n; ++i) a[i] = std::uint8_t((a[i] * mask[i] + 127) / 255);
            }
        }
        image.Layer = layer;
        layers.push_back(std::move(image));
    }
    if (layers.empty()) throw EDecodeError("the GIMP file holds no layer");
    // The bottom layer spans the canvas, so that the picture keeps the file's size.
    TPictureImage& bottom = layers.front();
    // A bottom layer that already fits the canvas exactly is kept as it is.
    if (bottom.Layer->Left != 0 || bottom.Layer->Top != 0 || bottom.Bitmap.Width() != int(width) ||
        bottom.Bitmap.Height() != int(height)) {
        // White with alpha 0, so the parts that the layer does not cover stay transparent.
        TLayerBitmap canvas(int(width), int(height), clWhite, 0);
        for (int y = 0; y < bottom.Bitmap.Height(); ++y)
            for (int x = 0; x < bottom.Bitmap.Width(); ++x) {
                const int cx = bottom.Layer->Left + x, cy = bottom.Layer->Top + y;
                // Pixels outside the canvas are cut off: with Left = -10, x = 3 lands at -7 and is
                // dropped.
                if (cx < 0 || cy < 0 || cx >= int(width) || cy >= int(height)) continue;
                std::memcpy(canvas.Colour.Pixel(cx, cy), bottom.Bitmap.Colour.Pixel(x, y), 3);
                canvas.Alpha.Set(cx, cy, bottom.Bitmap.Alpha.Get(x, y));
            }
        bottom.Bitmap = std::move(canvas);
        // The pixels now lie at their canvas position; keeping the offsets would shift them a
        // second time.
        bottom.Layer->Left = bottom.Layer->Top = 0;
    }
    TDecoded out;
    out.Images = std::move(layers);
    return out;
}

} // namespace lumivra::io
