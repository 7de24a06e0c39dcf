// The portable bitmap family (PBM, PGM, PPM), our own codec: plain (text) and raw (binary)
// samples, any maximum value up to 65535 (16-bit raw samples are big-endian), comments in the
// header. Only the first picture of a file holding several is read.
// Writing uses raw samples; ".pxm" chooses the smallest kind that keeps the picture.
#include <algorithm>
#include <cctype>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// A forward-only cursor over the caller's bytes, which it neither copies nor frees. Text and raw
// reads share one position, so calls must follow the order of the fields in the file.
class TPnmReader {
public:
    TPnmReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

    // Skips white space and comments, then reads a decimal number.
    std::uint32_t Number(const char* what) {
        // Stops on the first byte after the digits without consuming it, which is what lets
        // EndHeader check that byte.
        SkipSpace();
        if (FPos >= FSize || !std::isdigit(FData[FPos]))
            throw EDecodeError(std::string("damaged PNM file (") + what + " is not a number)");
        std::uint64_t v = 0;
        while (FPos < FSize && std::isdigit(FData[FPos])) {
            v = v * 10 + std::uint64_t(FData[FPos++] - '0');
            // Checked after each digit, so v never exceeds 32 bits before the next multiplication
            // and the 64-bit value cannot wrap, however long the digit run.
            if (v > 0xFFFFFFFFu) throw EDecodeError(std::string("damaged PNM file (") + what + " is too large)");
        }
        return std::uint32_t(v);
    }
    // One plain-PBM digit: '0' or '1', white space between digits is optional.
    int BitDigit() {
        SkipSpace();
        if (FPos >= FSize) throw EDecodeError("truncated PNM file");
        // Takes exactly one character, unlike Number: "0110" is four pixels here, not one number.
        const std::uint8_t c = FData[FPos++];
        if (c != '0' && c != '1') throw EDecodeError("damaged PNM file (a bit is neither 0 nor 1)");
        return c - '0';
    }
    // The single white-space byte between the header and raw samples.
    void EndHeader() {
        // Consumes one byte only. A raw sample may itself have the value of a space or '#', so
        // skipping further would eat picture data.
        if (FPos >= FSize || !std::isspace(FData[FPos])) throw EDecodeError("damaged PNM file (header not ended)");
        ++FPos;
    }
    std::size_t Remaining() const { return FSize - FPos; }
    const std::uint8_t* Take(std::size_t n) {
        // Compares by subtraction because FPos + n could overflow; FPos never passes FSize, so the
        // difference cannot wrap. The pointer returned points into the input itself.
        if (FSize - FPos < n) throw EDecodeError("truncated PNM file");
        const std::uint8_t* p = FData + FPos;
        FPos += n;
        return p;
    }

private:
    void SkipSpace() {
        while (FPos < FSize) {
            if (std::isspace(FData[FPos])) {
                ++FPos;
            } else if (FData[FPos] == '#') {
                while (FPos < FSize && FData[FPos] != '\n' && FData[FPos] != '\r') ++FPos;
            } else {
                break;
            }
        }
    }
    const std::uint8_t* FData;
    std::size_t FSize;
    // Starts past the two signature bytes, which DecodePnm has already checked along with a size
    // of at least 3.
    std::size_t FPos = 2;
};

// Integer weights that sum to 1000, with 500 added to round. A grey pixel of value v gives (1000 *
// v + 500) / 1000 = v, so grey pictures pass through unchanged.
std::uint8_t Luminance(const std::uint8_t* bgr) {
    return std::uint8_t((299 * bgr[2] + 587 * bgr[1] + 114 * bgr[0] + 500) / 1000);
}

} // namespace

TDecoded DecodePnm(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6') throw EDecodeError("not a PNM file (wrong signature)");
    const int kind = data[1] - '0';
    const bool plain = kind <= 3;
    const int channels = (kind == 3 || kind == 6) ? 3 : 1;
    const bool bitmap = kind == 1 || kind == 4;
    TPnmReader r(data, size);
    const std::uint32_t w = r.Number("the width");
    const std::uint32_t h = r.Number("the height");
    // Bitmaps have no maximum value in their header; reading one would swallow the first samples.
    const std::uint32_t maxValue = bitmap ? 1 : r.Number("the maximum value");
    if (maxValue == 0 || maxValue > 65535) throw EDecodeError("damaged PNM file (maximum value out of range)");
    TPixelBudget budget;
    budget.Take(w, h);
    // Plain samples need no such step, since Number and BitDigit skip leading white space
    // themselves.
    if (!plain) r.EndHeader();

    const int sampleBytes = maxValue > 255 ? 2 : 1;
    // Raw bitmap rows are padded to whole bytes: a width of 10 takes 2 bytes.
    const std::size_t rowBytes = bitmap ? (std::size_t(w) + 7) / 8 : std::size_t(w) * std::size_t(channels * sampleBytes);
    // Every sample takes at least one byte of the file (a bit of a raw bitmap an eighth):
    // a short file that claims a large picture is refused before the picture is allocated.
    const std::size_t needed = plain ? std::size_t(w) * h * std::size_t(channels) : rowBytes * h;
    if (r.Remaining() < needed) throw EDecodeError("truncated PNM file");

    TPictureImage image;
    image.Bitmap.SetSize(int(w), int(h));
    // Maps 0..maxValue to 0..255, rounded to nearest; samples above the maximum are clamped first.
    // With a maximum of 15, 7 becomes (7 * 255 + 7) / 15 = 119. Even at 65535 the product fits in
    // 32 bits.
    const auto scale = [maxValue](std::uint32_t v) {
        return std::uint8_t((std::min(v, maxValue) * 255 + maxValue / 2) / maxValue);
    };
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* out = image.Bitmap.Colour.Row(int(y));
        const std::uint8_t* raw = plain ? nullptr : r.Take(rowBytes);
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t rgb[3];
            if (bitmap) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                const int bit = plain ? r.BitDigit() : (raw[x / 8] >> (7 - x % 8)) & 1;
                rgb[0] = rgb[1] = rgb[2] = bit ? 0 : 255;  // 1 is black
            } else {
                for (int c = 0; c < channels; ++c) {
                    std::uint32_t v;
                    if (plain) {
                        // Each call moves the cursor, so samples must be read in file order: row
                        // by row, and red, green, blue within a pixel.
                        v = r.Number("a sample");
                    } else if (sampleBytes == 2) {
                        const std::uint8_t* p = raw + (std::size_t(x) * std::size_t(channels) + std::size_t(c)) * 2;
                        v = std::uint32_t(p[0] << 8 | p[1]);
                    } else {
                        v = raw[std::size_t(x) * std::size_t(channels) + std::size_t(c)];
                    }
                    rgb[c] = scale(v);
                }
                if (channels == 1) rgb[1] = rgb[2] = rgb[0];
            }
            // The raster stores blue first, the reverse of the file.
            out[3 * x] = rgb[2];
            out[3 * x + 1] = rgb[1];
            out[3 * x + 2] = rgb[0];
        }
    }
    TDecoded decoded;
    decoded.Images.push_back(std::move(image));
    return decoded;
}

// Only colour is written; the alpha plane is not consulted. An extension other than ".pbm", ".pgm"
// or ".pxm" gives the colour kind.
TBytes EncodePnm(const TLayerBitmap& bitmap, const std::string& ext) {
    const int w = bitmap.Width(), h = bitmap.Height();
    const std::uint8_t* c = bitmap.Colour.Data();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    char kind = ext == ".pbm" ? '4' : ext == ".pgm" ? '5' : '6';
    if (ext == ".pxm") {
        bool grey = true, blackWhite = true;
        // Stops at the first pixel that isn't grey, which also clears blackWhite, so the colour
        // kind is chosen.
        for (std::size_t i = 0; i < n && grey; ++i) {
            const std::uint8_t* p = c + 3 * i;
            grey = p[0] == p[1] && p[1] == p[2];
            blackWhite = blackWhite && grey && (p[0] == 0 || p[0] == 255);
        }
        kind = blackWhite ? '4' : grey ? '5' : '6';
    }
    // The final newline is the single white-space byte that must precede raw samples.
    const std::string header = std::string("P") + kind + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                               (kind == '4' ? "" : "255\n");
    TBytes out(header.begin(), header.end());
    if (kind == '4') {
        const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
        for (int y = 0; y < h; ++y) {
            const std::size_t start = out.size();
            // New bytes are zero, meaning white, so only dark pixels need a bit set and the
            // padding at the row's end stays 0. Pixel 10 sets 0x20 in the row's second byte.
            out.resize(start + rowBytes, 0);
            const std::uint8_t* row = bitmap.Colour.Row(y);
            for (int x = 0; x < w; ++x)
                if (Luminance(row + 3 * x) < 128) out[start + std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    } else if (kind == '5') {
        out.reserve(out.size() + n);
        for (std::size_t i = 0; i < n; ++i) out.push_back(Luminance(c + 3 * i));
    } else {
        out.reserve(out.size() + 3 * n);
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(c[3 * i + 2]);
            out.push_back(c[3 * i + 1]);
            out.push_back(c[3 * i]);
        }
    }
    return out;
}

} // namespace lumivra::io
