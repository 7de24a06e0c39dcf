/*
 * Rewrites a layer's pixels from its own colours and pulls colour tables out of picture files.
 * Keying alpha and trimming borders both compare all three bytes of a pixel with one fixed colour,
 * taken from a corner in the first case and given by the caller in the second. ReadFilePalette
 * picks a parser by the file's signature. The parsers share one stream and read it through ReadAt
 * at absolute positions, so none depends on where the last read stopped; RgbTable then turns the
 * raw bytes into colours. A failed read or an unusable header ends in an empty table.
 */
#include "core/effects/LayerAdjust.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "core/effects/TokenReader.h"
#include "core/io/Codecs.h"
#include "core/pixels/Transform.h"

namespace lumivra {

namespace {

// One equal byte is enough for false. Clamping turns a neighbour outside the raster into the
// corner itself, so with H = 1 the pair (0, 0), (0, 1) compares a pixel with itself and gives
// false. std::clamp needs a lower bound not above the upper one, so the raster must hold at least
// one pixel.
bool AllDiffer(const TRaster& r, int x0, int y0, int x1, int y1) {
    const auto clampX = [&](int x) { return std::clamp(x, 0, r.Width() - 1); };
    const auto clampY = [&](int y) { return std::clamp(y, 0, r.Height() - 1); };
    const std::uint8_t* a = r.Pixel(clampX(x0), clampY(y0));
    const std::uint8_t* b = r.Pixel(clampX(x1), clampY(y1));
    return a[0] != b[0] && a[1] != b[1] && a[2] != b[2];
}

} // namespace

TColor AutoTransparencyReference(const TRaster& c) {
    const int W = c.Width(), H = c.Height();
    const int pairs[4][4] = {{0, 0, 0, 1}, {W - 1, 0, W - 1, 1}, {W - 1, H - 1, W - 1, H - 2}, {0, H - 1, 0, H - 2}};
    // The fourth corner is the fallback whatever its neighbour holds, so k stops at 3 without a
    // comparison and stays inside the table.
    int k = 0;
    while (k < 3 && AllDiffer(c, pairs[k][0], pairs[k][1], pairs[k][2], pairs[k][3])) ++k;
    return c.GetColor(pairs[k][0], pairs[k][1]);
}

void AutoTransparency(TLayerBitmap& bitmap) {
    if (bitmap.Empty()) return;
    // Taken before the loop, because the loop may blacken the corner pixels too.
    const TColor ref = AutoTransparencyReference(bitmap.Colour);
    const std::uint8_t rb = GetBValue(ref), rg = GetGValue(ref), rr = GetRValue(ref);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Colour.Row(y);
        std::uint8_t* a = bitmap.Alpha.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
            if (p[0] == rb && p[1] == rg && p[2] == rr) {
                a[x] = 0;
            } else if (p[0] / 32 == p[1] / 32 && p[1] / 32 == p[2] / 32) {
                // Alpha must be computed before blue is cleared. Bytes 250, 240, 230 all give 7,
                // so alpha becomes 5; 200, 210, 190 give 6, 6, 5 and stay as they are. The old
                // alpha is replaced, not scaled.
                a[x] = std::uint8_t(255 - p[0]);
                p[0] = p[1] = p[2] = 0;
            }
        }
    }
}

TRect AutoCropRect(const TRaster& c, TColor background) {
    const std::uint8_t bb = GetBValue(background), bg = GetGValue(background), br = GetRValue(background);
    // Inverted start values let the first differing pixel set all four edges; right stays -1 if
    // there is none.
    int left = c.Width(), top = c.Height(), right = -1, bottom = -1;
    for (int y = 0; y < c.Height(); ++y) {
        const std::uint8_t* p = c.Row(y);
        for (int x = 0; x < c.Width(); ++x, p += 3) {
            if (p[0] == bb && p[1] == bg && p[2] == br) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    // The edges found are inclusive, hence the + 1: a single differing pixel at (5, 7) gives {5,
    // 7, 6, 8}.
    return {left, top, right + 1, bottom + 1};
}

bool AutoCrop(TLayerBitmap& bitmap, TColor background) {
    const TRect r = AutoCropRect(bitmap.Colour, background);
    if (r.Width() <= 0 || r.Height() <= 0) return false;
    // The rectangle lies within the layer, so equal size also means equal position and nothing to
    // cut.
    if (r.Width() == bitmap.Width() && r.Height() == bitmap.Height()) return false;
    Crop(bitmap, r);
    return true;
}

int PaletteCountFromText(std::string_view text) { return TokenValue(text); }

bool ConvertToPalette(TLayerBitmap& bitmap, int colours) {
    if (bitmap.Empty() || colours < 2) return false;
    const io::TPalettedImage p = io::ReducePalette(bitmap, std::min(colours, 256), false);
    std::uint8_t* d = bitmap.Colour.Data();
    const std::size_t n = p.Indices.size();
    // Index i belongs to the three bytes at 3 * i, which relies on rows being packed without
    // padding. The entry's fourth byte is not used, so the layer's alpha stays.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* e = p.PaletteBGRA.data() + 4 * std::size_t(p.Indices[i]);
        d[3 * i] = e[0];
        d[3 * i + 1] = e[1];
        d[3 * i + 2] = e[2];
    }
    return true;
}

// --- file palettes

namespace {

std::uint32_t U16LE(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
std::uint32_t U32LE(const std::uint8_t* p) { return U16LE(p) | (U16LE(p + 2) << 16); }
std::uint32_t U32BE(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool ReadAt(std::ifstream& f, std::uint64_t pos, std::uint8_t* out, std::size_t n) {
    // Drops the end-of-file and fail bits left by an earlier short read; with them set, the next
    // read would fail as well.
    f.clear();
    f.seekg(std::streamoff(pos));
    return bool(f.read(reinterpret_cast<char*>(out), std::streamsize(n)));
}

std::vector<TColor> RgbTable(const std::uint8_t* p, std::size_t count, std::size_t step, bool bgr) {
    std::vector<TColor> out;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 256); ++i) {
        const std::uint8_t* e = p + i * step;
        out.push_back(bgr ? RGB(e[2], e[1], e[0]) : RGB(e[0], e[1], e[2]));
    }
    return out;
}

std::vector<TColor> PngPalette(std::ifstream& f) {
    std::uint64_t pos = 8;
    std::uint8_t head[8];
    for (int chunks = 0; chunks < 100000 && ReadAt(f, pos, head, 8); ++chunks) {
        const std::uint32_t len = U32BE(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (type == "PLTE") {
            if (len % 3 != 0 || len > 768) return {};
            std::vector<std::uint8_t> data(len);
            if (!ReadAt(f, pos + 8, data.data(), len)) return {};
            return RgbTable(data.data(), len / 3, 3, false);
        }
        if (type == "IDAT" || type == "IEND") return {};
        // Length, type and checksum take 12 bytes besides the data. The 64-bit sum keeps a length
        // near 2^32 from wrapping.
        pos += 12 + std::uint64_t(len);
    }
    return {};
}

std::vector<TColor> GifPalette(std::ifstream& f) {
    std::uint8_t lsd[7];
    if (!ReadAt(f, 6, lsd, 7)) return {};
    std::uint64_t pos = 13;
    std::vector<std::uint8_t> table(768);
    if (lsd[4] & 0x80) {
        // The low three bits code the size: 0 gives 2 entries, 7 gives 256, whose 768 bytes just
        // fill the table.
        const std::size_t n = std::size_t(2) << (lsd[4] & 7);
        if (!ReadAt(f, pos, table.data(), 3 * n)) return {};
        return RgbTable(table.data(), n, 3, false);
    }
    // No global table: the first image's local one, past any extensions.
    for (int blocks = 0; blocks < 100000; ++blocks) {
        std::uint8_t kind;
        if (!ReadAt(f, pos, &kind, 1)) return {};
        if (kind == 0x2C) {
            std::uint8_t d[9];
            if (!ReadAt(f, pos + 1, d, 9) || !(d[8] & 0x80)) return {};
            const std::size_t n = std::size_t(2) << (d[8] & 7);
            if (!ReadAt(f, pos + 10, table.data(), 3 * n)) return {};
            return RgbTable(table.data(), n, 3, false);
        }
        if (kind != 0x21) return {};
        pos += 2;  // introducer and label
        // Each sub-block starts with its size byte; a size of 0 ends the extension and is stepped
        // over too, leaving pos at the next block.
        for (;;) {
            std::uint8_t size;
            if (!ReadAt(f, pos, &size, 1)) return {};
            pos += 1 + size;
            if (size == 0) break;
        }
    }
    return {};
}

std::vector<TColor> BmpPalette(std::ifstream& f) {
    std::uint8_t h[54] = {};
    if (!ReadAt(f, 0, h, 18)) return {};
    const std::uint32_t offset = U32LE(h + 10), dib = U32LE(h + 14);
    if (dib == 12) {
        if (!ReadAt(f, 0, h, 26)) return {};
        const std::uint32_t bpp = U16LE(h + 24);
        if (bpp > 8 || bpp == 0 || offset < 26) return {};
        // Entries stop where the pixel data begins: 8 bits a pixel with offset 74 gives (74 - 26)
        // / 3 = 16 entries, not 256.
        const std::size_t n = std::min<std::size_t>(std::size_t(1) << bpp, (offset - 26) / 3);
        std::vector<std::uint8_t> t(3 * n);
        if (!ReadAt(f, 26, t.data(), t.size())) return {};
        return RgbTable(t.data(), n, 3, true);
    }
    if (dib < 40 || !ReadAt(f, 0, h, 54)) return {};
    const std::uint32_t bpp = U16LE(h + 28), compression = U32LE(h + 30), used = U32LE(h + 46);
    if (bpp > 8 || bpp == 0) return {};
    std::uint64_t start = 14 + std::uint64_t(dib);
    // With a 40-byte header these compressions put three or four 4-byte colour masks between
    // header and table.
    if (dib == 40 && (compression == 3 || compression == 6)) start += compression == 3 ? 12 : 16;
    // Besides refusing a file with no room for a table, this keeps offset - start below from
    // wrapping.
    if (offset <= start) return {};
    std::size_t n = used ? std::min<std::size_t>(used, 256) : std::size_t(1) << bpp;
    n = std::min<std::size_t>(n, std::size_t((offset - start) / 4));
    std::vector<std::uint8_t> t(4 * n);
    if (!ReadAt(f, start, t.data(), t.size())) return {};
    return RgbTable(t.data(), n, 4, true);
}

} // namespace

std::vector<TColor> ReadFilePalette(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::uint8_t sig[8] = {};
    if (!ReadAt(f, 0, sig, 8)) {
        if (!ReadAt(f, 0, sig, 2)) return {};
    }
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::equal(sig, sig + 8, kPng)) return PngPalette(f);
    if (sig[0] == 'G' && sig[1] == 'I' && sig[2] == 'F' && sig[3] == '8') return GifPalette(f);
    if (sig[0] == 'B' && sig[1] == 'M') return BmpPalette(f);
    return {};
}

} // namespace lumivra
