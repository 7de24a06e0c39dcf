// PaintBrush (PCX) and multi-page PCX (DCX), our own codec.
//
// Reads 1 bit (one plane, or four planes of EGA colour), 2 and 4 bits (header palette),
// 8 bits (palette at the end of the file, grey without one), 24 bits (three planes) and 32
// bits (four planes, the fourth alpha), run-length encoded or plain. Writes 8 bits with a
// palette when the picture has at most 256 colours, else 24 bits; always run-length encoded.
// A DCX file is a table of up to 1023 page offsets, each page a PCX file.
#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

constexpr std::uint32_t kDcxMagic = 987654321;
constexpr int kDcxMaxPages = 1023;

// The 16 colours of the EGA palette, used when a 16-colour file has an empty header palette.
constexpr std::uint8_t kEgaPalette[48] = {
    0, 0, 0, 0, 0, 170, 0, 170, 0, 0, 170, 170, 170, 0, 0, 170, 0, 170, 170, 85, 0, 170, 170, 170,
    85, 85, 85, 85, 85, 255, 85, 255, 85, 85, 255, 255, 255, 85, 85, 255, 85, 255, 255, 255, 85, 255, 255, 255};

// Decodes one PCX file; budget counts the pixels of every page of a DCX file.
TPictureImage DecodePcxPage(const std::uint8_t* data, std::size_t size, TPixelBudget& budget) {
    if (size < 128 || data[0] != 0x0A) throw EDecodeError("not a PCX file (wrong signature)");
    TByteReader r(data, size, "PCX file");
    r.Skip(1);
    const int version = r.U8();
    const int encoding = r.U8();
    const int bits = r.U8();
    const int xmin = r.U16LE(), ymin = r.U16LE(), xmax = r.U16LE(), ymax = r.U16LE();
    r.Skip(4);  // resolution
    const std::uint8_t* headerPalette = r.Take(48);
    r.Skip(1);
    const int planes = r.U8();
    const std::size_t bytesPerLine = r.U16LE();
    (void)version;
    if (encoding > 1) throw EDecodeError("damaged PCX file (unknown encoding " + std::to_string(encoding) + ")");
    if (xmax < xmin || ymax < ymin) throw EDecodeError("damaged PCX file (impossible picture size)");
    const int w = xmax - xmin + 1, h = ymax - ymin + 1;
    const bool known = (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) ||
                       (bits == 1 && planes == 4) || (bits == 8 && (planes == 3 || planes == 4));
    if (!known)
        throw EDecodeError("PCX files with " + std::to_string(planes) + " plane(s) of " + std::to_string(bits) +
                           " bit(s) are not supported");
    if (bytesPerLine * 8 < std::size_t(w) * std::size_t(bits))
        throw EDecodeError("damaged PCX file (lines shorter than the picture is wide)");
    budget.Take(w, h);

    // The palette: header for up to 16 colours, the end of the file for 256.
    std::uint8_t palette[256 * 3];
    std::memset(palette, 0, sizeof palette);
    if (bits == 8 && planes == 1) {
        if (size >= 128 + 769 && data[size - 769] == 0x0C) {
            std::memcpy(palette, data + size - 768, 768);
        } else {
            for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = std::uint8_t(i);
        }
    } else if (bits == 1 && planes == 1) {
        // Black and white, unless the header names two other colours.
        const bool plain = std::all_of(headerPalette, headerPalette + 6, [](std::uint8_t v) { return v == 0; }) ||
                           std::equal(headerPalette, headerPalette + 3, headerPalette + 3);
        if (plain) {
            std::memset(palette + 3, 255, 3);
        } else {
            std::memcpy(palette, headerPalette, 6);
        }
    } else if (planes * bits <= 4) {
        const bool empty = std::all_of(headerPalette, headerPalette + 48, [](std::uint8_t v) { return v == 0; });
        std::memcpy(palette, empty ? kEgaPalette : headerPalette, 48);
    }

    // A run covers at most 63 bytes in two: a short file that claims a large picture is
    // refused before the picture is allocated.
    const std::size_t minimum = std::size_t(bytesPerLine) * std::size_t(planes) * std::size_t(h) / (encoding ? 32 : 1);
    if (size - 128 < minimum) throw EDecodeError("truncated PCX file");

    TPictureImage image;
    image.Bitmap.SetSize(w, h);
    const std::size_t lineSize = bytesPerLine * std::size_t(planes);
    std::vector<std::uint8_t> line(lineSize);
    std::size_t pos = 128;
    // Pixel data ends before the 256-colour palette.
    const std::size_t end = (bits == 8 && planes == 1 && size >= 128 + 769 && data[size - 769] == 0x0C) ? size - 769 : size;
    int pendingRun = 0;
    std::uint8_t pendingValue = 0;
    for (int y = 0; y < h; ++y) {
        // Runs may cross line ends; a run left over continues on the next line.
        std::size_t k = 0;
        if (encoding == 1) {
            while (k < lineSize) {
                if (pendingRun > 0) {
                    const std::size_t n = std::min<std::size_t>(std::size_t(pendingRun), lineSize - k);
                    std::memset(line.data() + k, pendingValue, n);
                    k += n;
                    pendingRun -= int(n);
                    continue;
                }
                if (pos >= end) throw EDecodeError("truncated PCX file");
                const std::uint8_t c = data[pos++];
                if ((c & 0xC0) == 0xC0) {
                    if (pos >= end) throw EDecodeError("truncated PCX file");
                    pendingRun = c & 0x3F;
                    pendingValue = data[pos++];
                } else {
                    line[k++] = c;
                }
            }
        } else {
            if (end - std::min(pos, end) < lineSize) throw EDecodeError("truncated PCX file");
            std::memcpy(line.data(), data + pos, lineSize);
            pos += lineSize;
        }
        std::uint8_t* out = image.Bitmap.Colour.Row(y);
        std::uint8_t* alpha = image.Bitmap.Alpha.Row(y);
        if (bits == 8 && planes >= 3) {
            for (int x = 0; x < w; ++x) {
                out[3 * x + 2] = line[std::size_t(x)];
                out[3 * x + 1] = line[bytesPerLine + std::size_t(x)];
                out[3 * x] = line[2 * bytesPerLine + std::size_t(x)];
                if (planes == 4) alpha[x] = line[3 * bytesPerLine + std::size_t(x)];
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            int index = 0;
            if (planes == 1) {
                const std::size_t bit = std::size_t(x) * std::size_t(bits);
                const int shift = 8 - bits - int(bit % 8);
                index = (line[bit / 8] >> shift) & ((1 << bits) - 1);
            } else {  // four planes of one bit
                for (int p = 0; p < 4; ++p)
                    index |= ((line[std::size_t(p) * bytesPerLine + std::size_t(x) / 8] >> (7 - x % 8)) & 1) << p;
            }
            out[3 * x] = palette[3 * index + 2];
            out[3 * x + 1] = palette[3 * index + 1];
            out[3 * x + 2] = palette[3 * index];
        }
    }
    return image;
}

void PutRle(TBytes& out, const std::uint8_t* line, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i]) ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0) {
            out.push_back(std::uint8_t(0xC0 | run));
        }
        out.push_back(line[i]);
        i += run;
    }
}

} // namespace

TDecoded DecodePcx(const std::uint8_t* data, std::size_t size) {
    TPixelBudget budget;
    TDecoded out;
    out.Images.push_back(DecodePcxPage(data, size, budget));
    return out;
}

TDecoded DecodeDcx(const std::uint8_t* data, std::size_t size) {
    TByteReader r(data, size, "DCX file");
    if (size < 8 || r.U32LE() != kDcxMagic) throw EDecodeError("not a DCX file (wrong signature)");
    std::vector<std::uint32_t> offsets;
    for (;;) {
        const std::uint32_t offset = r.U32LE();
        if (offset == 0) break;
        if (int(offsets.size()) == kDcxMaxPages) throw EDecodeError("damaged DCX file (more than 1023 pages)");
        if (offset >= size) throw EDecodeError("damaged DCX file (a page lies past the end of the file)");
        offsets.push_back(offset);
    }
    if (offsets.empty()) throw EDecodeError("the DCX file holds no page");
    TPixelBudget budget;
    TDecoded out;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // A page ends where the next one starts (pages are stored in order), else at the end.
        std::size_t end = size;
        for (std::uint32_t o : offsets)
            if (o > offsets[i]) end = std::min<std::size_t>(end, o);
        TPictureImage page = DecodePcxPage(data + offsets[i], end - offsets[i], budget);
        page.Layer = TPictureLayer{"Page " + std::to_string(i)};
        out.Images.push_back(std::move(page));
    }
    return out;
}

TBytes EncodePcx(const TLayerBitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w > 65535 || h > 65535) throw ELumivraError("the picture is too large for a PCX file");
    std::vector<std::uint8_t> indices, palette;
    const bool paletted = ExactPalette(bitmap.Colour, 256, indices, palette);
    const int planes = paletted ? 1 : 3;
    const std::size_t bytesPerLine = std::size_t(w + (w & 1));  // even, as the format asks
    TBytes out;
    out.reserve(128 + std::size_t(h) * bytesPerLine * std::size_t(planes) + 769);
    out.push_back(0x0A);
    out.push_back(5);  // version 3.0 with palette information
    out.push_back(1);  // run-length encoded
    out.push_back(8);
    PutU16LE(out, 0);
    PutU16LE(out, 0);
    PutU16LE(out, std::uint32_t(w - 1));
    PutU16LE(out, std::uint32_t(h - 1));
    PutU16LE(out, 72);
    PutU16LE(out, 72);
    out.insert(out.end(), 48, 0);
    out.push_back(0);
    out.push_back(std::uint8_t(planes));
    PutU16LE(out, std::uint32_t(bytesPerLine));
    PutU16LE(out, 1);  // colour palette
    out.resize(128, 0);
    std::vector<std::uint8_t> line(bytesPerLine * std::size_t(planes), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.Colour.Row(y);
        if (paletted) {
            std::memcpy(line.data(), indices.data() + std::size_t(y) * std::size_t(w), std::size_t(w));
        } else {
            for (int x = 0; x < w; ++x) {
                line[std::size_t(x)] = src[3 * x + 2];
                line[bytesPerLine + std::size_t(x)] = src[3 * x + 1];
                line[2 * bytesPerLine + std::size_t(x)] = src[3 * x];
            }
        }
        // Each plane is encoded on its own, so no run crosses from one plane to the next.
        for (int p = 0; p < planes; ++p) PutRle(out, line.data() + std::size_t(p) * bytesPerLine, bytesPerLine);
    }
    if (paletted) {
        out.push_back(0x0C);
        for (std::size_t i = 0; i < 256; ++i) {
            if (3 * i < palette.size()) {
                out.push_back(palette[3 * i + 2]);
                out.push_back(palette[3 * i + 1]);
                out.push_back(palette[3 * i]);
            } else {
                out.insert(out.end(), 3, 0);
            }
        }
    }
    return out;
}

TBytes EncodeDcx(const std::vector<TPictureImage>& images) {
    if (int(images.size()) > kDcxMaxPages) throw ELumivraError("a DCX file holds at most 1023 pages");
    TBytes out;
    PutU32LE(out, kDcxMagic);
    const std::size_t table = out.size();
    out.resize(table + 4 * (images.size() + 1), 0);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::size_t offset = out.size();
        if (offset > 0xFFFFFFFFu) throw ELumivraError("the pages are too large for a DCX file");
        for (int k = 0; k < 4; ++k) out[table + 4 * i + std::size_t(k)] = std::uint8_t(offset >> (8 * k));
        const TBytes page = EncodePcx(images[i].Bitmap);
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

} // namespace lumivra::io
