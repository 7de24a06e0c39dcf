// Photoshop (PSD), our own codec.
//
// Reading: 8- and 16-bit RGB, greyscale and indexed files, channels raw, run-length (PackBits)
// or zip compressed (with or without prediction). The layers become images with a Layer:
// name (the Unicode name when the file has one), position, opacity, visibility and the blend
// modes that have a counterpart among ours (others read as Normal). A layer mask is applied
// to the layer's alpha, so the picture looks as it did; the mask itself is not kept. Group
// markers and empty layers are skipped. The bottom layer is widened to the whole canvas when
// it is smaller, so the picture keeps the file's size. Files without layer data give their
// merged image as one layer named "Background".
//
// Writing: 8-bit RGB with one layer per image (alpha channel, name, position, opacity,
// visibility, blend mode) and the merged picture, every channel PackBits compressed.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// Both directions use this limit: DecodePsd refuses a larger canvas, EncodePsd a larger picture or
// layer. It also keeps a packed row's length within 16 bits, see PackChannel.
constexpr int kMaxPsdSide = 30000;
constexpr int kModeGrey = 1, kModeIndexed = 2, kModeRgb = 3;

// Photoshop blend keys and the nearest of our modes (layer blend mode indexes).
struct TBlendKey {
    // Four characters with trailing spaces where the name is shorter. Both directions handle
    // exactly four bytes, so a shorter string here would be read past its end.
    const char* Key;
    int Mode;
};
// Each mode number occurs once, so a mode in this table survives writing and reading back. A mode
// that is missing here is written as "norm" and comes back as 0.
constexpr TBlendKey kBlendKeys[] = {
    {"norm", 0},  {"lddg", 1},  {"diff", 2},  {"mul ", 4},  {"lite", 8},  {"dark", 9},  {"scrn", 11},
    {"smud", 13}, {"over", 14}, {"hLit", 15}, {"sLit", 16}, {"div ", 18}, {"idiv", 19}, {"lbrn", 28},
    {"hue ", 34}, {"sat ", 35}, {"colr", 36}, {"lum ", 37},
};

// Compares four raw bytes of the file, which have no terminating zero. An unknown key is not an
// error; it gives mode 0, the same as "norm".
int ModeOfKey(const std::uint8_t* key) {
    for (const auto& k : kBlendKeys)
        if (std::memcmp(k.Key, key, 4) == 0) return k.Mode;
    return 0;
}

const char* KeyOfMode(int mode) {
    for (const auto& k : kBlendKeys)
        if (k.Mode == mode) return k.Key;
    return "norm";
}

// Adds signed 16-bit reading to the byte reader. The format uses it where a negative number
// carries meaning: the layer count and the channel ids.
class TBeReader : public TByteReader {
public:
    using TByteReader::TByteReader;
    // The cast reinterprets the upper half of the range as negative: 0xFFFF becomes -1, the id of
    // the alpha channel, and 0xFFFE becomes -2, the id of the mask.
    std::int16_t S16() { return std::int16_t(U16BE()); }
};

// Expands PackBits data into exactly n bytes; false when the data runs out or overflows.
bool UnpackBits(const std::uint8_t* p, std::size_t size, std::uint8_t* out, std::size_t n) {
    std::size_t i = 0, k = 0;
    while (k < n) {
        if (i >= size) return false;
        // The control byte is signed: 0 to 127 announces that many plus one literal bytes, -1 to
        // -127 repeats the next byte, and -128 does nothing and is skipped.
        const int c = std::int8_t(p[i++]);
        if (c >= 0) {
            const std::size_t len = std::size_t(c) + 1;
            if (size - i < len || n - k < len) return false;
            std::memcpy(out + k, p + i, len);
            i += len;
            k += len;
        } else if (c != -128) {
            // A control byte of -3 (0xFD) gives 1 + 3 = 4 copies of the next byte.
            const std::size_t len = std::size_t(1 - c);
            if (i >= size || n - k < len) return false;
            std::memset(out + k, p[i++], len);
            k += len;
        }
    }
    return true;
}

// Appends to out without clearing it, so PackChannel can collect all rows in one buffer. Runs and
// literals both stop at 128 bytes, the most that one control byte can express.
void PackBits(const std::uint8_t* p, std::size_t n, TBytes& out) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && p[i + run] == p[i]) ++run;
        if (run >= 2) {
            // The count is stored as a negative byte: a run of 4 gives 253, which UnpackBits reads
            // as -3 and expands to 4 again. The longest run, 128, gives 129, so the no-operation
            // value 128 is not produced.
            out.push_back(std::uint8_t(257 - run));
            out.push_back(p[i]);
            i += run;
            continue;
        }
        // The byte at i is known to differ from its successor, so a literal starts with one byte.
        // It grows until the next two bytes are equal, which leaves that pair to start a run:
        // "abcc" becomes a literal "ab" and a run of two "c".
        std::size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && p[i + lit] == p[i + lit + 1])) ++lit;
        out.push_back(std::uint8_t(lit - 1));
        out.insert(out.end(), p + i, p + i + lit);
        i += lit;
    }
}

// Decodes one channel (its compression word and data) into w x h 8-bit samples.
void DecodeChannel(const std::uint8_t* p, std::size_t size, int w, int h, int depth, std::vector<std::uint8_t>& out) {
    if (size < 2) throw EDecodeError("truncated Photoshop file (channel data)");
    const int compression = p[0] << 8 | p[1];
    p += 2;
    size -= 2;
    // Some writers (ImageMagick) store layers of another depth than the header's: the
    // channel's own length tells 8-bit from 16-bit samples where it can.
    int bytes = depth / 8;
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    // Only raw data is judged by its length. A 10 x 10 channel under a 16-bit header has 200
    // bytes; if exactly 100 are present, the samples are taken as 8-bit. Any other length keeps
    // the header's depth and has to pass the size test below.
    if (compression == 0 && size != pixels * std::size_t(bytes) && (size == pixels || size == 2 * pixels))
        bytes = int(size / pixels);
    std::size_t rowBytes = std::size_t(w) * std::size_t(bytes);
    std::size_t total = rowBytes * std::size_t(h);
    std::vector<std::uint8_t> samples;
    switch (compression) {
    case 0:
        if (size < total) throw EDecodeError("truncated Photoshop file (channel data)");
        samples.assign(p, p + total);
        break;
    case 1: {
        // The table holds one 16-bit length for each row. Dividing size instead of doubling h
        // keeps the comparison free of overflow, and the loop below may then read the table
        // unchecked.
        if (size / 2 < std::size_t(h)) throw EDecodeError("truncated Photoshop file (row lengths)");
        // Every row needs at least two bytes per 128 samples: refuse before allocating.
        if (size < std::size_t(h) * (2 + 2 * ((rowBytes + 127) / 128)))
            throw EDecodeError("truncated Photoshop file (channel data)");
        samples.resize(total);
        std::size_t pos = 2 * std::size_t(h);
        for (int y = 0; y < h; ++y) {
            const std::size_t len = std::size_t(p[2 * y] << 8 | p[2 * y + 1]);
            // Here pos never exceeds size, so the subtraction cannot wrap. Each row must expand to
            // exactly rowBytes from its own slice; a row cannot borrow bytes from the next one.
            if (size - pos < len || !UnpackBits(p + pos, len, samples.data() + std::size_t(y) * rowBytes, rowBytes))
                throw EDecodeError("damaged Photoshop file (compressed row)");
            pos += len;
        }
        break;
    }
    case 2:
    case 3: {
        // The sample width of zipped data is not known yet, so the buffer has room for the wider
        // case, two bytes a pixel. The length that comes out decides between 8 and 16 bits,
        // whatever the header says.
        samples.resize(2 * pixels);
        uLongf length = uLongf(samples.size());
        const int rc = uncompress(samples.data(), &length, p, uLong(size));
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (length != pixels && length != 2 * pixels))
            throw EDecodeError("damaged Photoshop file (zip-compressed channel)");
        // Z_BUF_ERROR is accepted only with a completely filled buffer, which means the stream
        // held more than two bytes a pixel. The surplus is dropped.
        if (rc == Z_BUF_ERROR && length != 2 * pixels) throw EDecodeError("damaged Photoshop file (zip-compressed channel)");
        bytes = int(length / pixels);
        rowBytes = std::size_t(w) * std::size_t(bytes);
        total = rowBytes * std::size_t(h);
        samples.resize(total);
        // Prediction stores each sample as the difference to its left neighbour. The sum is
        // rebuilt from left to right within a row, because each step needs the finished value
        // before it. The first sample of a row is stored as it is.
        if (compression == 3) {
            for (int y = 0; y < h; ++y) {
                std::uint8_t* row = samples.data() + std::size_t(y) * rowBytes;
                if (bytes == 1) {
                    for (std::size_t x = 1; x < rowBytes; ++x) row[x] = std::uint8_t(row[x] + row[x - 1]);
                } else {
                    for (int x = 1; x < w; ++x) {
                        // 16-bit samples are added as whole big-endian numbers, so the carry
                        // reaches the high byte: 0x00F0 + 0x0020 gives 0x0110. The mask lets the
                        // sum wrap at 65536, as differences do that stand for a decrease.
                        const int v = ((row[2 * x] << 8 | row[2 * x + 1]) + (row[2 * x - 2] << 8 | row[2 * x - 1])) & 0xFFFF;
                        row[2 * x] = std::uint8_t(v >> 8);
                        row[2 * x + 1] = std::uint8_t(v);
                    }
                }
            }
        }
        break;
    }
    default:
        throw EDecodeError("damaged Photoshop file (unknown compression " + std::to_string(compression) + ")");
    }
    out.resize(std::size_t(w) * std::size_t(h));
    if (bytes == 1) {
        out = std::move(samples);
    } else {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const unsigned v = unsigned(samples[2 * i] << 8 | samples[2 * i + 1]);
            // Scales with rounding instead of keeping the high byte: 65535 becomes 255 and 32768
            // becomes 128. The largest product, 65535 * 255, fits in 32 bits.
            out[i] = std::uint8_t((v * 255 + 32767) / 65535);
        }
    }
}

// File-wide values that the layer and merged paths both need. Width and Height are the canvas; a
// layer brings its own size.
struct THeader {
    int Channels = 0, Width = 0, Height = 0, Depth = 0, Mode = 0;
    // Stored plane by plane, not as triples: 256 red values, then 256 green, then 256 blue. Filled
    // for indexed pictures only.
    std::uint8_t Palette[768] = {};
};

// Turns channel planes (by channel id) into colour and alpha.
void Assemble(const THeader& hd, int w, int h, const std::vector<std::uint8_t>* colour[3],
              const std::vector<std::uint8_t>* alpha, TLayerBitmap& out) {
    out.SetSize(w, h);
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::uint8_t* c = out.Colour.Data();
    for (std::size_t i = 0; i < n; ++i) {
        if (hd.Mode == kModeRgb) {
            // The file numbers its channels red, green, blue, while the bitmap stores blue first,
            // so channel 0 goes to offset 2 and channel 2 to offset 0.
            c[3 * i + 2] = colour[0] ? (*colour[0])[i] : 0;
            c[3 * i + 1] = colour[1] ? (*colour[1])[i] : 0;
            c[3 * i] = colour[2] ? (*colour[2])[i] : 0;
        } else if (hd.Mode == kModeIndexed) {
            const int k = colour[0] ? (*colour[0])[i] : 0;
            c[3 * i + 2] = hd.Palette[k];
            c[3 * i + 1] = hd.Palette[256 + k];
            c[3 * i] = hd.Palette[512 + k];
        } else {
            const std::uint8_t v = colour[0] ? (*colour[0])[i] : 0;
            c[3 * i] = c[3 * i + 1] = c[3 * i + 2] = v;
        }
    }
    if (alpha) std::memcpy(out.Alpha.Data(), alpha->data(), n);
}

// Describes one channel in a layer record. The data itself comes later, after the records of all
// layers, and Length includes its two-byte compression word.
struct TChannelInfo {
    int Id = 0;
    std::uint64_t Length = 0;
};

// Rectangle and settings of a layer mask. The rectangle is in canvas coordinates, like the
// layer's, and may cover only part of the layer or reach beyond it.
struct TMaskInfo {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    // The mask value for layer pixels outside the rectangle: 255 leaves them as they are, 0 makes
    // them transparent.
    int DefaultColour = 255;
    bool Disabled = false;
    bool Present = false;
};

// What ReadLayers keeps of a layer between its two passes. Right and Bottom are exclusive, so the
// width is Right - Left.
struct TLayerRecord {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    std::vector<TChannelInfo> Channels;
    int Mode = 0;
    int Opacity = 255;
    bool Visible = true;
    std::string Name;
    // Set for entries that only open or close a group. They have no picture of their own, but
    // their channel data still has to be stepped over.
    bool GroupMarker = false;
    TMaskInfo Mask;
};

// Count is in 16-bit units and p must hold twice as many bytes. Conversion stops at the first zero
// unit, so a terminator counted in the name does not end up in the string.
std::string Utf16ToUtf8(const std::uint8_t* p, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t c = std::uint32_t(p[2 * i] << 8 | p[2 * i + 1]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
            const std::uint32_t lo = std::uint32_t(p[2 * i + 2] << 8 | p[2 * i + 3]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, which is then written as four bytes. The extra step of i consumes the
                // second half.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (c == 0) break;
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 63));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 63));
            s += char(0x80 | (c & 63));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 63));
            s += char(0x80 | ((c >> 6) & 63));
            s += char(0x80 | (c & 63));
        }
    }
    return s;
}

// Reads the layer records and their channel data; r stands at the layer count.
std::vector<TPictureImage> ReadLayers(TBeReader& r, std::size_t end, const THeader& hd, TPixelBudget& budget,
                                      bool& mergedAlpha) {
    const int rawCount = r.S16();
    // The sign of the count is a flag of its own: a negative count says that the merged image's
    // first extra channel is its transparency. DecodePsd needs this when it falls back to the
    // merged image.
    mergedAlpha = rawCount < 0;
    const int count = std::abs(rawCount);
    std::vector<TLayerRecord> records;
    for (int i = 0; i < count; ++i) {
        TLayerRecord L;
        L.Top = r.S32BE(), L.Left = r.S32BE(), L.Bottom = r.S32BE(), L.Right = r.S32BE();
        const int channels = r.U16BE();
        if (channels > 56) throw EDecodeError("damaged Photoshop file (a layer with " + std::to_string(channels) + " channels)");
        for (int c = 0; c < channels; ++c) {
            TChannelInfo ch;
            ch.Id = r.S16();
            ch.Length = r.U32BE();
            L.Channels.push_back(ch);
        }
        const std::uint8_t* sig = r.Take(4);
        if (std::memcmp(sig, "8BIM", 4) != 0) throw EDecodeError("damaged Photoshop file (layer blend signature)");
        L.Mode = ModeOfKey(r.Take(4));
        L.Opacity = r.U8();
        r.U8();  // clipping
        const int flags = r.U8();
        // The bit means hidden, not visible, so it is inverted here. EncodePsd writes 2 for a
        // hidden layer.
        L.Visible = (flags & 2) == 0;
        r.U8();
        const std::size_t extraLength = r.U32BE();
        if (!r.Has(extraLength)) r.Truncated();
        // The end of the variable part is fixed before anything in it is parsed. Whatever is
        // misread or left unread inside, the seek to extraEnd puts the reader at the next record.
        const std::size_t extraEnd = r.Pos() + extraLength;
        // Layer mask.
        const std::size_t maskLength = r.U32BE();
        if (!r.Has(maskLength) || r.Pos() + maskLength > extraEnd) r.Truncated();
        const std::size_t maskEnd = r.Pos() + maskLength;
        // Top, left, bottom and right take 16 bytes, the default colour and the flags one each,
        // which makes 18. A shorter block counts as no mask, and a longer one is skipped to
        // maskEnd.
        if (maskLength >= 18) {
            L.Mask.Present = true;
            L.Mask.Top = r.S32BE(), L.Mask.Left = r.S32BE(), L.Mask.Bottom = r.S32BE(), L.Mask.Right = r.S32BE();
            L.Mask.DefaultColour = r.U8();
            L.Mask.Disabled = (r.U8() & 2) != 0;
        }
        r.Seek(maskEnd);
        const std::size_t rangesLength = r.U32BE();
        if (!r.Has(rangesLength) || r.Pos() + rangesLength > extraEnd) r.Truncated();
        r.Skip(rangesLength);
        const int nameLength = r.U8();
        const std::uint8_t* name = r.Take(std::size_t(nameLength));
        L.Name.assign(reinterpret_cast<const char*>(name), std::size_t(nameLength));
        // The name is padded so that the length byte and the name fill a multiple of 4.
        const std::size_t padded = (std::size_t(nameLength) + 1 + 3) / 4 * 4;
        r.Seek(std::min(extraEnd, r.Pos() + padded - std::size_t(nameLength) - 1));
        // Additional layer information: the Unicode name and group markers.
        while (r.Pos() + 12 <= extraEnd) {
            const std::uint8_t* s = r.Take(4);
            if (std::memcmp(s, "8BIM", 4) != 0 && std::memcmp(s, "8B64", 4) != 0) break;
            const std::uint8_t* key = r.Take(4);
            const std::size_t length = r.U32BE();
            if (length > extraEnd - r.Pos()) break;
            const std::size_t blockEnd = r.Pos() + length;
            if (std::memcmp(key, "luni", 4) == 0 && length >= 4) {
                // The declared count is limited by what the block can hold: a block of 10 bytes
                // has room for (10 - 4) / 2 = 3 units, even if it claims 50. The result replaces
                // the short name read above.
                const std::size_t chars = std::min<std::size_t>(r.U32BE(), (length - 4) / 2);
                L.Name = Utf16ToUtf8(r.Take(chars * 2), chars);
            } else if (std::memcmp(key, "lsct", 4) == 0 && length >= 4) {
                L.GroupMarker = r.U32BE() != 0;
            }
            r.Seek(blockEnd);
        }
        r.Seek(extraEnd);
        records.push_back(std::move(L));
    }

    std::vector<TPictureImage> layers;
    for (const TLayerRecord& L : records) {
        // Computed in 64 bits because the edges are arbitrary 32-bit numbers whose difference may
        // not fit in an int. Reversed edges give a negative size, and the layer is then dropped.
        const std::int64_t w = std::int64_t(L.Right) - L.Left, h = std::int64_t(L.Bottom) - L.Top;
        std::vector<std::uint8_t> planes[4];  // colour 0..2 and alpha
        // These point into planes, which lives for this one layer. A pointer left null tells
        // Assemble that the channel was absent.
        const std::vector<std::uint8_t>* colour[3] = {nullptr, nullptr, nullptr};
        const std::vector<std::uint8_t>* alpha = nullptr;
        std::vector<std::uint8_t> mask;
        bool masked = false;
        const bool keep = !L.GroupMarker && w > 0 && h > 0;
        // Charged before any channel is decoded, so the budget is consulted before the planes are
        // allocated. Dropped layers cost nothing.
        if (keep) budget.Take(w, h);
        for (const TChannelInfo& ch : L.Channels) {
            if (ch.Length > end - std::min(end, r.Pos())) throw EDecodeError("truncated Photoshop file (layer channels)");
            // The data is taken even for a layer that is dropped. The channels follow one another
            // without markers, so leaving any out would shift every later layer.
            const std::uint8_t* p = r.Take(std::size_t(ch.Length));
            if (!keep) continue;
            if (ch.Id >= 0 && ch.Id < 3) {
                DecodeChannel(p, std::size_t(ch.Length), int(w), int(h), hd.Depth, planes[ch.Id]);
                colour[ch.Id] = &planes[ch.Id];
            } else if (ch.Id == -1) {
                DecodeChannel(p, std::size_t(ch.Length), int(w), int(h), hd.Depth, planes[3]);
                alpha = &planes[3];
            } else if (ch.Id == -2 && L.Mask.Present && !L.Mask.Disabled) {
                const std::int64_t mw = std::int64_t(L.Mask.Right) - L.Mask.Left;
                const std::int64_t mh = std::int64_t(L.Mask.Bottom) - L.Mask.Top;
                // Set even if the mask's rectangle is empty. The mask then has no samples, and its
                // default colour applies to the whole layer.
                masked = true;
                if (mw > 0 && mh > 0) {
                    CheckRasterSize(mw, mh);
                    // A mask has its own rectangle, which can be larger than the layer, so its
                    // size is checked and charged separately.
                    budget.TakePixels(mw * mh);
                    DecodeChannel(p, std::size_t(ch.Length), int(mw), int(mh), hd.Depth, mask);
                }
            }
        }
        if (!keep) continue;
        TPictureImage image;
        Assemble(hd, int(w), int(h), colour, alpha, image.Bitmap);
        if (masked) {
            // The mask multiplies the layer's alpha; outside its rectangle its default colour.
            const int mw = L.Mask.Right - L.Mask.Left;
            for (int y = 0; y < int(h); ++y)
                for (int x = 0; x < int(w); ++x) {
                    // Goes from layer to canvas to mask coordinates: with the layer at 10 and the
                    // mask at 12, column 5 of the layer is column 3 of the mask.
                    const int mx = L.Left + x - L.Mask.Left, my = L.Top + y - L.Mask.Top;
                    const bool inside = !mask.empty() && mx >= 0 && my >= 0 && mx < mw && my < L.Mask.Bottom - L.Mask.Top;
                    const int m = inside ? mask[std::size_t(my) * std::size_t(mw) + std::size_t(mx)] : L.Mask.DefaultColour;
                    std::uint8_t& a = *image.Bitmap.Alpha.Pixel(x, y);
                    // Multiplies with rounding: alpha 200 under mask value 128 gives (25600 + 127)
                    // / 255 = 100. A mask value of 255 leaves alpha unchanged.
                    a = std::uint8_t((a * m + 127) / 255);
                }
        }
        image.Layer = TPictureLayer{L.Name, L.Left, L.Top, L.Visible, L.Opacity, L.Mode};
        layers.push_back(std::move(image));
    }
    return layers;
}

} // namespace

// Walks the sections in file order: header, colour mode data, image resources, layers, merged
// image. If at least one layer can be used, the merged image is not read. The fixed header has 26
// bytes, which the first test guarantees before the reader starts.
TDecoded DecodePsd(const std::uint8_t* data, std::size_t size) {
    if (size < 26 || std::memcmp(data, "8BPS", 4) != 0) throw EDecodeError("not a Photoshop file (wrong signature)");
    TBeReader r(data, size, "Photoshop file");
    r.Skip(4);
    const int version = r.U16BE();
    if (version == 2) throw EDecodeError("large-document Photoshop files (PSB) are not supported");
    if (version != 1) throw EDecodeError("damaged Photoshop file (version " + std::to_string(version) + ")");
    r.Skip(6);
    THeader hd;
    hd.Channels = r.U16BE();
    const std::uint32_t height = r.U32BE(), width = r.U32BE();
    hd.Depth = r.U16BE();
    hd.Mode = r.U16BE();
    if (hd.Channels < 1 || hd.Channels > 56) throw EDecodeError("damaged Photoshop file (channel count)");
    if (hd.Mode != kModeRgb && hd.Mode != kModeGrey && hd.Mode != kModeIndexed) {
        static const char* const names[] = {"bitmap", "greyscale", "indexed", "RGB", "CMYK", "", "", "multichannel",
                                            "duotone", "Lab"};
        const std::string name = hd.Mode >= 0 && hd.Mode < 10 && *names[hd.Mode] ? names[hd.Mode] : "unknown";
        throw EDecodeError("Photoshop " + name + " pictures are not supported (RGB, greyscale and indexed are)");
    }
    if (hd.Depth != 8 && hd.Depth != 16)
        throw EDecodeError("Photoshop pictures of " + std::to_string(hd.Depth) + " bits a channel are not supported");
    // Tested while still unsigned. After the conversion to int a huge value could turn negative
    // and slip past an upper limit.
    if (width > std::uint32_t(kMaxPsdSide) || height > std::uint32_t(kMaxPsdSide) || width == 0 || height == 0)
        throw EDecodeError("damaged Photoshop file (picture size " + std::to_string(width) + " x " + std::to_string(height) + ")");
    hd.Width = int(width), hd.Height = int(height);
    TPixelBudget budget;

    const std::size_t modeLength = r.U32BE();
    const std::uint8_t* modeData = r.Take(modeLength);
    if (hd.Mode == kModeIndexed) {
        if (modeLength < 768) throw EDecodeError("damaged Photoshop file (indexed picture without a palette)");
        std::memcpy(hd.Palette, modeData, 768);
    }
    r.Skip(r.U32BE());  // image resources

    // Layer and mask information.
    const std::size_t layerMaskLength = r.U32BE();
    if (!r.Has(layerMaskLength)) r.Truncated();
    // Lengths inside this section are held against this end, and the reader is moved here
    // afterwards, so the merged image is found whatever the section contained.
    const std::size_t layerMaskEnd = r.Pos() + layerMaskLength;
    std::vector<TPictureImage> layers;
    bool mergedAlpha = false;
    if (layerMaskLength >= 4) {
        const std::size_t layerInfoLength = r.U32BE();
        if (layerInfoLength > layerMaskEnd - r.Pos()) r.Truncated();
        const std::size_t layerInfoEnd = r.Pos() + layerInfoLength;
        if (layerInfoLength >= 2) layers = ReadLayers(r, layerInfoEnd, hd, budget, mergedAlpha);
        r.Seek(layerInfoEnd);
        if (layers.empty() && layerInfoLength == 0 && r.Pos() + 4 <= layerMaskEnd) {
            // 16-bit files keep their layers in an additional information block ("Lr16").
            r.Seek(std::min(layerMaskEnd, r.Pos() + 4 + std::size_t(r.U32BE())));  // global layer mask
            while (r.Pos() + 12 <= layerMaskEnd) {
                const std::uint8_t* s = r.Take(4);
                if (std::memcmp(s, "8BIM", 4) != 0 && std::memcmp(s, "8B64", 4) != 0) break;
                const std::uint8_t* key = r.Take(4);
                const std::size_t length = r.U32BE();
                if (length > layerMaskEnd - r.Pos()) break;
                const std::size_t blockEnd = r.Pos() + length;
                if ((std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Layr", 4) == 0) && length >= 2) {
                    // The block's content has the same layout as the ordinary layer section,
                    // starting with the layer count, so the same function reads it. The first such
                    // block ends the search.
                    layers = ReadLayers(r, blockEnd, hd, budget, mergedAlpha);
                    break;
                }
                r.Seek(blockEnd);
            }
        }
    }
    r.Seek(layerMaskEnd);

    TDecoded out;
    if (!layers.empty()) {
        // The bottom layer spans the canvas, so that the picture keeps the file's size.
        TPictureImage& bottom = layers.front();
        if (bottom.Layer->Left != 0 || bottom.Layer->Top != 0 || bottom.Bitmap.Width() != hd.Width ||
            bottom.Bitmap.Height() != hd.Height) {
            budget.Take(hd.Width, hd.Height);
            // The new area is white and fully transparent, so it does not show. Parts of the layer
            // outside the canvas are cut off: a layer 10 wide at -3 on a canvas 5 wide keeps its
            // columns 3 to 7.
            TLayerBitmap canvas(hd.Width, hd.Height, clWhite, 0);
            for (int y = 0; y < bottom.Bitmap.Height(); ++y) {
                const int cy = bottom.Layer->Top + y;
                if (cy < 0 || cy >= hd.Height) continue;
                for (int x = 0; x < bottom.Bitmap.Width(); ++x) {
                    const int cx = bottom.Layer->Left + x;
                    if (cx < 0 || cx >= hd.Width) continue;
                    std::memcpy(canvas.Colour.Pixel(cx, cy), bottom.Bitmap.Colour.Pixel(x, y), 3);
                    canvas.Alpha.Set(cx, cy, bottom.Bitmap.Alpha.Get(x, y));
                }
            }
            bottom.Bitmap = std::move(canvas);
            // The offset is now part of the pixels, so it has to be cleared; otherwise the layer
            // would be shifted twice.
            bottom.Layer->Left = bottom.Layer->Top = 0;
        }
        out.Images = std::move(layers);
        return out;
    }

    // No layers: the merged image.
    budget.Take(hd.Width, hd.Height);
    const int compression = r.U16BE();
    const int colourChannels = hd.Mode == kModeRgb ? 3 : 1;
    // Channels beyond colour and transparency are not decoded. An RGB file with 5 channels uses 4
    // when the layer count was negative and 3 otherwise.
    const int used = std::min(hd.Channels, colourChannels + (mergedAlpha ? 1 : 0));
    const std::size_t rowBytes = std::size_t(hd.Width) * std::size_t(hd.Depth / 8);
    std::vector<std::uint8_t> planes[4];
    if (compression == 1) {
        // The row lengths of all channels stand together before the first row. The table is
        // therefore sized by the file's channel count, not by used; otherwise the data would start
        // too early.
        const std::size_t rows = std::size_t(hd.Channels) * std::size_t(hd.Height);
        const std::uint8_t* counts = r.Take(rows * 2);
        std::size_t pos = r.Pos();
        for (int c = 0; c < used; ++c) {
            // Re-frame each channel as a channel of a layer: compression word, counts, data.
            std::size_t length = 0;
            for (int y = 0; y < hd.Height; ++y) {
                const std::size_t i = std::size_t(c) * std::size_t(hd.Height) + std::size_t(y);
                length += std::size_t(counts[2 * i] << 8 | counts[2 * i + 1]);
            }
            if (length > size - std::min(size, pos)) throw EDecodeError("truncated Photoshop file (merged image)");
            // With 2 rows of 3 and 5 bytes the frame is 2 + 4 + 8 = 14 bytes: compression word 1,
            // this channel's part of the table, and its rows.
            std::vector<std::uint8_t> framed = {0, 1};
            framed.insert(framed.end(), counts + std::size_t(c) * std::size_t(hd.Height) * 2,
                          counts + std::size_t(c + 1) * std::size_t(hd.Height) * 2);
            framed.insert(framed.end(), data + pos, data + pos + length);
            DecodeChannel(framed.data(), framed.size(), hd.Width, hd.Height, hd.Depth, planes[c]);
            pos += length;
        }
    } else if (compression == 0 || compression == 2 || compression == 3) {
        const std::size_t plane = rowBytes * std::size_t(hd.Height);
        if (compression != 0) throw EDecodeError("zip-compressed merged Photoshop images are not supported");
        for (int c = 0; c < used; ++c) {
            if (!r.Has(plane)) throw EDecodeError("truncated Photoshop file (merged image)");
            // Compression word 0 marks the plane as raw. The frame holds exactly the size the
            // header's depth asks for, so DecodeChannel has no reason to assume another depth.
            std::vector<std::uint8_t> framed = {0, 0};
            const std::uint8_t* p = r.Take(plane);
            framed.insert(framed.end(), p, p + plane);
            DecodeChannel(framed.data(), framed.size(), hd.Width, hd.Height, hd.Depth, planes[c]);
        }
    } else {
        throw EDecodeError("damaged Photoshop file (unknown compression " + std::to_string(compression) + ")");
    }
    const std::vector<std::uint8_t>* colour[3] = {nullptr, nullptr, nullptr};
    for (int c = 0; c < colourChannels && c < used; ++c) colour[c] = &planes[c];
    const std::vector<std::uint8_t>* alpha = used > colourChannels ? &planes[colourChannels] : nullptr;
    TPictureImage image;
    Assemble(hd, hd.Width, hd.Height, colour, alpha, image.Bitmap);
    out.Images.push_back(std::move(image));
    return out;
}

namespace {

// One channel, PackBits compressed, as layer channel data: compression, row lengths, rows.
TBytes PackChannel(const std::uint8_t* samples, std::size_t stride, int w, int h) {
    TBytes rows;
    std::vector<std::uint16_t> lengths(static_cast<std::size_t>(h));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[std::size_t(x)] = samples[std::size_t(y) * std::size_t(w) * stride + std::size_t(x) * stride];
        const std::size_t before = rows.size();
        PackBits(row.data(), row.size(), rows);
        // Packing grows a row by at most a third, the worst case being a single byte followed by a
        // pair, 3 bytes stored as 4. At 30000 pixels that is 40000, which fits in 16 bits, so
        // callers must keep to kMaxPsdSide.
        lengths[std::size_t(y)] = std::uint16_t(rows.size() - before);
    }
    TBytes out = {0, 1};
    for (std::uint16_t l : lengths) PutU16BE(out, l);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// A simple composite for callers that give no merged picture: Normal mode, alpha and opacity.
TLayerBitmap CompositeNormal(const std::vector<const TPictureImage*>& layers, int w, int h) {
    TLayerBitmap out(w, h, clWhite, 0);
    for (const TPictureImage* image : layers) {
        const TPictureLayer layer = image->Layer.value_or(TPictureLayer{});
        if (!layer.Visible) continue;
        const TLayerBitmap& b = image->Bitmap;
        for (int y = 0; y < b.Height(); ++y) {
            const int cy = layer.Top + y;
            if (cy < 0 || cy >= h) continue;
            for (int x = 0; x < b.Width(); ++x) {
                const int cx = layer.Left + x;
                if (cx < 0 || cx >= w) continue;
                const int sa = b.Alpha.Get(x, y) * layer.Opacity / 255;
                const int da = out.Alpha.Get(cx, cy);
                const int oa = sa + da * (255 - sa) / 255;
                // Both the layer and the result are transparent here. The test also prevents a
                // division by zero in the next step.
                if (oa == 0) continue;
                const std::uint8_t* s = b.Colour.Pixel(x, y);
                std::uint8_t* d = out.Colour.Pixel(cx, cy);
                // Colours are weighted by their share of the new alpha. Source 200 with alpha 128
                // over an opaque 100 gives oa = 255 and (25600 + 12700) / 255 = 150.
                for (int k = 0; k < 3; ++k) d[k] = std::uint8_t((s[k] * sa + d[k] * da * (255 - sa) / 255) / oa);
                out.Alpha.Set(cx, cy, std::uint8_t(oa));
            }
        }
    }
    return out;
}

} // namespace

// The record part is built in a separate buffer because its length precedes it in the file.
// Without a supplied merged picture the canvas takes the size of the first layer, and higher
// layers that reach beyond it are cut in the merged picture but kept whole as layers.
TBytes EncodePsd(const std::vector<TPictureImage>& images) {
    if (images.empty()) throw ELumivraError("there is no picture to save");
    // The merged picture: a first image without layer properties, when layers with
    // properties follow it. Images that all lack them are all layers.
    const bool hasMerged = images.size() > 1 && !images[0].Layer && images[1].Layer;
    std::vector<const TPictureImage*> layers;
    for (std::size_t i = hasMerged ? 1 : 0; i < images.size(); ++i) layers.push_back(&images[i]);
    const TLayerBitmap merged = hasMerged ? images[0].Bitmap
                                          : layers.size() == 1 && !layers[0]->Layer
                                                ? layers[0]->Bitmap
                                                : CompositeNormal(layers, layers[0]->Bitmap.Width(), layers[0]->Bitmap.Height());
    const int w = merged.Width(), h = merged.Height();
    if (w > kMaxPsdSide || h > kMaxPsdSide) throw ELumivraError("the picture is too large for a Photoshop file (at most 30000 pixels a side)");
    // The count is a signed 16-bit number whose sign is in use, so 32767 is the most it can hold.
    if (layers.size() > 32767) throw ELumivraError("too many layers for a Photoshop file");
    const bool mergedAlpha = HasTransparency(merged);

    TBytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    PutU16BE(out, mergedAlpha ? 4 : 3);
    PutU32BE(out, std::uint32_t(h));
    PutU32BE(out, std::uint32_t(w));
    PutU16BE(out, 8);
    PutU16BE(out, kModeRgb);
    PutU32BE(out, 0);  // colour mode data
    PutU32BE(out, 0);  // image resources

    // Layer records and channel data.
    TBytes info;
    // Negative when the merged picture has an alpha channel, the flag that ReadLayers returns as
    // mergedAlpha. Three layers are then written as 0xFFFD.
    PutU16BE(info, std::uint32_t(mergedAlpha ? -int(layers.size()) : int(layers.size())) & 0xFFFF);
    // Holds the packed channels until every record is written, since the records must come first,
    // yet need the packed lengths.
    std::vector<std::vector<TBytes>> channelData;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const TPictureImage& image = *layers[i];
        const TPictureLayer layer = image.Layer.value_or(TPictureLayer{i == 0 ? "Background" : "Layer " + std::to_string(i)});
        const TLayerBitmap& b = image.Bitmap;
        if (b.Width() > kMaxPsdSide || b.Height() > kMaxPsdSide)
            throw ELumivraError("a layer is too large for a Photoshop file (at most 30000 pixels a side)");
        std::vector<TBytes> channels;
        channels.push_back(PackChannel(b.Alpha.Data(), 1, b.Width(), b.Height()));
        // Counts down because the bitmap stores blue first: offset 2 is red. The order alpha, red,
        // green, blue must match ids below, as lengths and data are paired by position only.
        for (int c = 2; c >= 0; --c) channels.push_back(PackChannel(b.Colour.Data() + c, 3, b.Width(), b.Height()));
        PutU32BE(info, std::uint32_t(layer.Top));
        PutU32BE(info, std::uint32_t(layer.Left));
        PutU32BE(info, std::uint32_t(layer.Top + b.Height()));
        PutU32BE(info, std::uint32_t(layer.Left + b.Width()));
        PutU16BE(info, 4);
        const int ids[4] = {-1, 0, 1, 2};
        for (int c = 0; c < 4; ++c) {
            PutU16BE(info, std::uint32_t(ids[c]) & 0xFFFF);
            PutU32BE(info, std::uint32_t(channels[std::size_t(c)].size()));
        }
        info.insert(info.end(), {'8', 'B', 'I', 'M'});
        const char* key = KeyOfMode(layer.BlendMode);
        info.insert(info.end(), key, key + 4);
        info.push_back(std::uint8_t(std::clamp(layer.Opacity, 0, 255)));
        info.push_back(0);                                // clipping
        info.push_back(std::uint8_t(layer.Visible ? 0 : 2));  // flags: bit 1 hides the layer
        info.push_back(0);
        TBytes extra;
        PutU32BE(extra, 0);  // no mask
        PutU32BE(extra, 0);  // no blending ranges
        // The name in plain ASCII (others as '?'), then in full as Unicode.
        std::string ascii;
        // Continuation bytes of UTF-8 are skipped, so each character outside ASCII gives one '?'
        // and not several. The limit of 255 comes from the single length byte.
        for (unsigned char c : layer.Name) {
            if ((c & 0xC0) == 0x80) continue;
            ascii += c < 0x80 ? char(c) : '?';
            if (ascii.size() == 255) break;
        }
        extra.push_back(std::uint8_t(ascii.size()));
        extra.insert(extra.end(), ascii.begin(), ascii.end());
        while (extra.size() % 4 != 0) extra.push_back(0);
        std::vector<std::uint16_t> utf16;
        for (std::size_t k = 0; k < layer.Name.size();) {
            const unsigned char c = std::uint8_t(layer.Name[k]);
            std::uint32_t cp = c;
            // The lead byte tells how many bytes follow, and the mask keeps its payload bits. 0xC3
            // 0xA9 gives 3, then 3 << 6 | 0x29 = 0xE9. A sequence cut off by the end of the name
            // stops there.
            int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            if (more) cp = c & (0x3F >> more);
            ++k;
            for (; more > 0 && k < layer.Name.size(); --more, ++k) cp = (cp << 6) | (std::uint8_t(layer.Name[k]) & 0x3F);
            if (cp >= 0x10000) {
                // Values above 0xFFFF need two units: 0x1F600 leaves 0xF600, which becomes 0xD83D
                // and 0xDE00. Utf16ToUtf8 does the reverse.
                cp -= 0x10000;
                utf16.push_back(std::uint16_t(0xD800 + (cp >> 10)));
                utf16.push_back(std::uint16_t(0xDC00 + (cp & 0x3FF)));
            } else {
                utf16.push_back(std::uint16_t(cp));
            }
        }
        extra.insert(extra.end(), {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
        std::size_t blockLength = 4 + 2 * utf16.size();
        // Three units take 4 + 6 = 10 bytes, padded to 12. The block length includes the padding,
        // but the unit count stays 3, so the reader does not take the padding for a character.
        const std::size_t paddedLength = (blockLength + 3) / 4 * 4;
        PutU32BE(extra, std::uint32_t(paddedLength));
        PutU32BE(extra, std::uint32_t(utf16.size()));
        for (std::uint16_t u : utf16) PutU16BE(extra, u);
        for (; blockLength < paddedLength; ++blockLength) extra.push_back(0);
        PutU32BE(info, std::uint32_t(extra.size()));
        info.insert(info.end(), extra.begin(), extra.end());
        channelData.push_back(std::move(channels));
    }
    // Same order as the records, layer by layer and alpha first, because the data has no markers
    // by which a reader could find a channel.
    for (const auto& channels : channelData)
        for (const auto& c : channels) info.insert(info.end(), c.begin(), c.end());
    // The padding is added before the size is written below, so it is part of the stated length.
    if (info.size() % 2) info.push_back(0);

    // The section covers the length field of the layer information, the information itself and the
    // empty global mask, hence 4 on either side.
    PutU32BE(out, std::uint32_t(4 + info.size() + 4));
    PutU32BE(out, std::uint32_t(info.size()));
    out.insert(out.end(), info.begin(), info.end());
    PutU32BE(out, 0);  // global layer mask

    // The merged picture: colour, then its transparency when it has any.
    const int planes = mergedAlpha ? 4 : 3;
    std::vector<TBytes> packed;
    for (int c = 0; c < planes; ++c)
        packed.push_back(c < 3 ? PackChannel(merged.Colour.Data() + (2 - c), 3, w, h) : PackChannel(merged.Alpha.Data(), 1, w, h));
    PutU16BE(out, 1);
    // The merged image has one compression word for all channels, so the two bytes at the front of
    // each packed channel are left out. All row lengths come first and then all rows, which is why
    // the channels are gone through twice. DecodePsd takes this layout apart again.
    for (const auto& p : packed) out.insert(out.end(), p.begin() + 2, p.begin() + 2 + 2 * std::ptrdiff_t(h));
    for (const auto& p : packed) out.insert(out.end(), p.begin() + 2 + 2 * std::ptrdiff_t(h), p.end());
    return out;
}

} // namespace lumivra::io
