// Wireless bitmap (WBMP type 0), our own codec: one bit a pixel, 1 white, rows padded to
// whole bytes; sizes as multi-byte integers (seven bits a byte, high bit = more follows).
// Writing thresholds the brightness at 128.
#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// Each byte pushes the value seven bits up and adds its low seven bits: 0x81 0x20 gives (1 << 7) |
// 32 = 160. The bound of five bytes ends a damaged run whose high bit never clears.
std::uint32_t MultiByte(TByteReader& r, const char* what) {
    std::uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t b = r.U8();
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) return v;
    }
    throw EDecodeError(std::string("damaged WBMP file (") + what + " is too long)");
}

// The groups come out lowest first and are written back in reverse, all but the last with the high
// bit set. 160 splits into 32 and 1 and is written as 0x81 0x20. The do loop makes 0 one byte, and
// 32 bits never need more than five groups.
void PutMultiByte(TBytes& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = std::uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(std::uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

} // namespace

TDecoded DecodeWbmp(const std::uint8_t* data, std::size_t size) {
    TByteReader r(data, size, "WBMP file");
    if (size < 4 || data[0] != 0) throw EDecodeError("not a WBMP file (only type 0 pictures exist)");
    r.Skip(1);
    const std::uint8_t fixed = r.U8();
    // Bits 5 and 6 (0x60) may be set and are ignored; any other bit refuses the file.
    if (fixed & 0x9F) throw EDecodeError("not a WBMP file (unknown header flags)");
    const std::uint32_t w = MultiByte(r, "the width");
    const std::uint32_t h = MultiByte(r, "the height");
    TPixelBudget budget;
    budget.Take(w, h);
    const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
    // All rows are checked for at once, before the bitmap gets its memory.
    if (!r.Has(rowBytes * h)) throw EDecodeError("truncated WBMP file");
    TPictureImage image;
    image.Bitmap.SetSize(int(w), int(h));
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* bits = r.Take(rowBytes);
        std::uint8_t* out = image.Bitmap.Colour.Row(int(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            const std::uint8_t v = ((bits[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
        }
    }
    TDecoded decoded;
    decoded.Images.push_back(std::move(image));
    return decoded;
}

TBytes EncodeWbmp(const TLayerBitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    // The type and the fixed header byte, both of which DecodeWbmp checks.
    TBytes out = {0, 0};
    PutMultiByte(out, std::uint32_t(w));
    PutMultiByte(out, std::uint32_t(h));
    const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
    for (int y = 0; y < h; ++y) {
        const std::size_t start = out.size();
        // The row starts black, so only white pixels set a bit and the padding stays 0.
        out.resize(start + rowBytes, 0);
        const std::uint8_t* row = bitmap.Colour.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = row + 3 * x;
            // Colour bytes lie blue, green, red, hence p[2] with the red weight. The weights add
            // up to 1000 and the 500 rounds: a grey of 128 becomes white, 127 stays black. Alpha
            // is not looked at.
            if ((299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000 >= 128)
                out[start + std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    return out;
}

} // namespace lumivra::io
