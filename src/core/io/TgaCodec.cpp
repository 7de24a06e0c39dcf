// Targa (TGA), our own codec.
//
// Reads colour-mapped (8-bit indices into 15/16/24/32-bit entries), true-colour (15, 16, 24
// and 32 bits) and grey (8 bits) pictures, run-length encoded or plain, stored bottom-up or
// top-down and left-to-right or mirrored. Alpha: the top bit of 16-bit pixels and the fourth
// byte of 32-bit pixels count when the header declares alpha bits; a file whose alpha values
// are all 0 is taken as opaque (many writers leave them unset).
// Writes run-length encoded true colour, bottom-up: 24 bits, or 32 with alpha when any pixel
// is not opaque.
#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

struct TTgaPixel {
    std::uint8_t B = 0, G = 0, R = 0, A = 255;
};

// Reads one stored value of the given depth (bytes little-endian) as a colour.
TTgaPixel ReadColour(const std::uint8_t* p, int depth, bool alphaBit) {
    TTgaPixel px;
    switch (depth) {
    case 8:
        px.B = px.G = px.R = p[0];
        break;
    case 15:
    case 16: {
        const int v = p[0] | (p[1] << 8);
        const auto scale = [](int c) { return std::uint8_t((c << 3) | (c >> 2)); };
        px.B = scale(v & 31);
        px.G = scale((v >> 5) & 31);
        px.R = scale((v >> 10) & 31);
        if (depth == 16 && alphaBit) px.A = (v & 0x8000) ? 255 : 0;
        break;
    }
    case 24:
        px.B = p[0], px.G = p[1], px.R = p[2];
        break;
    case 32:
        px.B = p[0], px.G = p[1], px.R = p[2], px.A = p[3];
        break;
    }
    return px;
}

} // namespace

TDecoded DecodeTga(const std::uint8_t* data, std::size_t size) {
    TByteReader r(data, size, "TGA file");
    if (size < 18) throw EDecodeError("not a TGA file (too short)");
    const int idLength = r.U8();
    const int mapType = r.U8();
    const int type = r.U8();
    const int mapFirst = r.U16LE();
    const int mapLength = r.U16LE();
    const int mapDepth = r.U8();
    r.Skip(4);  // origin on screen
    const int w = r.U16LE();
    const int h = r.U16LE();
    const int depth = r.U8();
    const int descriptor = r.U8();
    const int baseType = type & ~8;
    const bool rle = (type & 8) != 0;
    if (mapType > 1 || (baseType != 1 && baseType != 2 && baseType != 3))
        throw EDecodeError(type == 0 ? "the TGA file holds no picture" : "not a TGA file (unknown picture type)");
    if (baseType == 1 && (mapType != 1 || depth != 8))
        throw EDecodeError("TGA colour-mapped pictures with " + std::to_string(depth) + "-bit indices are not supported");
    if (baseType == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        throw EDecodeError("TGA true-colour pictures with " + std::to_string(depth) + " bits are not supported");
    if (baseType == 3 && depth != 8)
        throw EDecodeError("TGA grey pictures with " + std::to_string(depth) + " bits are not supported");
    if (mapType == 1 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
        throw EDecodeError("damaged TGA file (colour map entries of " + std::to_string(mapDepth) + " bits)");
    const int alphaBits = descriptor & 15;
    const bool bottomUp = (descriptor & 0x20) == 0;
    const bool mirrored = (descriptor & 0x10) != 0;
    TPixelBudget budget;
    budget.Take(w, h);

    r.Skip(std::size_t(idLength));
    std::vector<TTgaPixel> map;
    if (mapType == 1) {
        const int entryBytes = (mapDepth + 7) / 8;
        const std::uint8_t* entries = r.Take(std::size_t(mapLength) * std::size_t(entryBytes));
        map.resize(std::size_t(mapFirst) + std::size_t(mapLength));
        for (int i = 0; i < mapLength; ++i)
            map[std::size_t(mapFirst + i)] = ReadColour(entries + i * entryBytes, mapDepth, alphaBits > 0);
    }

    const int pixelBytes = (depth + 7) / 8;
    // A packet covers at most 128 pixels: a short file that claims a large picture is
    // refused before the picture is allocated.
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    if (r.Size() - r.Pos() < (rle ? pixels / 128 * std::size_t(pixelBytes + 1) : pixels * std::size_t(pixelBytes)))
        throw EDecodeError("truncated TGA file");
    const bool alphaBit = alphaBits > 0;
    auto toPixel = [&](const std::uint8_t* p) -> TTgaPixel {
        if (baseType == 1) {
            if (p[0] >= map.size()) return TTgaPixel{0, 0, 0, 255};
            return map[p[0]];
        }
        return ReadColour(p, depth, alphaBit);
    };

    TPictureImage image;
    image.Bitmap.SetSize(w, h);
    const std::size_t total = std::size_t(w) * std::size_t(h);
    std::size_t done = 0;
    bool anyAlpha = false;
    auto put = [&](const TTgaPixel& px) {
        const int row = int(done / std::size_t(w)), col = int(done % std::size_t(w));
        const int y = bottomUp ? h - 1 - row : row;
        const int x = mirrored ? w - 1 - col : col;
        std::uint8_t* o = image.Bitmap.Colour.Pixel(x, y);
        o[0] = px.B, o[1] = px.G, o[2] = px.R;
        image.Bitmap.Alpha.Set(x, y, px.A);
        anyAlpha |= px.A != 0;
        ++done;
    };
    if (!rle) {
        if (!r.Has(total * std::size_t(pixelBytes))) throw EDecodeError("truncated TGA file");
        const std::uint8_t* p = r.Take(total * std::size_t(pixelBytes));
        for (std::size_t i = 0; i < total; ++i) put(toPixel(p + i * std::size_t(pixelBytes)));
    } else {
        while (done < total) {
            const int header = r.U8();
            const std::size_t count = std::min<std::size_t>(std::size_t((header & 0x7F) + 1), total - done);
            if (header & 0x80) {
                const TTgaPixel px = toPixel(r.Take(std::size_t(pixelBytes)));
                for (std::size_t i = 0; i < count; ++i) put(px);
            } else {
                const std::uint8_t* p = r.Take(std::size_t((header & 0x7F) + 1) * std::size_t(pixelBytes));
                for (std::size_t i = 0; i < count; ++i) put(toPixel(p + i * std::size_t(pixelBytes)));
            }
        }
    }
    // Alpha counts only when declared, and a picture that would be wholly invisible is
    // taken as opaque.
    if (!alphaBit || !anyAlpha) image.Bitmap.Alpha.FillBytes(255);
    TDecoded out;
    out.Images.push_back(std::move(image));
    return out;
}

TBytes EncodeTga(const TLayerBitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w > 65535 || h > 65535) throw ELumivraError("the picture is too large for a TGA file");
    const bool alpha = HasTransparency(bitmap);
    const int bytes = alpha ? 4 : 3;
    TBytes out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU16LE(out, std::uint32_t(w));
    PutU16LE(out, std::uint32_t(h));
    out.push_back(std::uint8_t(bytes * 8));
    out.push_back(alpha ? 8 : 0);  // alpha bits; origin bottom left
    std::vector<std::uint8_t> row(std::size_t(w) * std::size_t(bytes));
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t* c = bitmap.Colour.Row(y);
        const std::uint8_t* a = bitmap.Alpha.Row(y);
        for (int x = 0; x < w; ++x) {
            std::memcpy(row.data() + std::size_t(x) * std::size_t(bytes), c + 3 * x, 3);
            if (alpha) row[std::size_t(x) * 4 + 3] = a[x];
        }
        // Packets stay within the row, as the format's later revisions ask.
        int x = 0;
        auto same = [&](int i, int j) {
            return std::memcmp(row.data() + std::size_t(i) * std::size_t(bytes),
                               row.data() + std::size_t(j) * std::size_t(bytes), std::size_t(bytes)) == 0;
        };
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 128 && same(x, x + run)) ++run;
            if (run > 1) {
                out.push_back(std::uint8_t(0x80 | (run - 1)));
                out.insert(out.end(), row.data() + std::size_t(x) * std::size_t(bytes),
                           row.data() + std::size_t(x + 1) * std::size_t(bytes));
                x += run;
                continue;
            }
            int raw = 1;
            while (x + raw < w && raw < 128 && !(x + raw + 1 < w && same(x + raw, x + raw + 1))) ++raw;
            out.push_back(std::uint8_t(raw - 1));
            out.insert(out.end(), row.data() + std::size_t(x) * std::size_t(bytes),
                       row.data() + std::size_t(x + raw) * std::size_t(bytes));
            x += raw;
        }
    }
    // The TGA 2.0 footer without extension or developer areas.
    for (int i = 0; i < 8; ++i) out.push_back(0);
    const char signature[] = "TRUEVISION-XFILE.";
    out.insert(out.end(), signature, signature + sizeof signature);  // with its final 0
    return out;
}

} // namespace lumivra::io
