/*
 * Parses typed integers and fills a larger bitmap with copies of a layer. TileCommand passes the
 * document's current layer to TileLayer, which may run the seamless effect on the colour and then
 * lets TileBitmap build the grid; the document is told afterwards. Repeat counts and the resulting
 * size are checked before any bitmap is built.
 */
#include "core/effects/Tile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Errors.h"
#include "core/effects/Distortion.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

int TextToInteger(const std::string& text) {
    auto fail = [&]() -> int { throw EConvertError("'" + text + "' is not a valid integer value"); };
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return fail();
    long long v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return fail();
        v = v * 10 + (c - '0');
        // One above INT_MAX is let through for now, because -2147483648 is valid. Stopping at the
        // first excess also keeps v far from overflow.
        if (v > 1LL + INT_MAX) return fail();
    }
    if (negative) v = -v;
    // Catches 2147483648 without a minus sign.
    if (v > INT_MAX || v < INT_MIN) return fail();
    return int(v);
}

// Sides of 1200 and 1100 give 275, and the low byte of that is 19.
int TileSeamlessDepth(int width, int height) { return (std::min(width, height) / 4) & 0xFF; }

TLayerBitmap TileBitmap(const TLayerBitmap& src, int across, int down) {
    if (across < 1 || down < 1) throw ELumivraError("The repeat counts must be 1 or more.");
    const int w = src.Width(), h = src.Height();
    // Multiplied as 64-bit values, so the check sees the true size before the int products below
    // are formed.
    CheckRasterSize(std::int64_t(w) * across, std::int64_t(h) * down);
    TLayerBitmap out;
    out.SetSize(w * across, h * down);
    if (w == 0 || h == 0) return out;
    for (int j = 0; j < down; ++j)
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* c = src.Colour.Row(y);
            const std::uint8_t* a = src.Alpha.Row(y);
            std::uint8_t* dc = out.Colour.Row(j * h + y);
            std::uint8_t* da = out.Alpha.Row(j * h + y);
            for (int i = 0; i < across; ++i) {
                std::memcpy(dc + std::size_t(i) * w * 3, c, std::size_t(w) * 3);
                std::memcpy(da + std::size_t(i) * w, a, std::size_t(w));
            }
        }
    return out;
}

void TileLayer(TLayerBitmap& layer, int across, int down, bool seamless) {
    if (across < 1 || down < 1) throw ELumivraError("The repeat counts must be 1 or more.");
    CheckRasterSize(std::int64_t(layer.Width()) * across, std::int64_t(layer.Height()) * down);
    if (!seamless) {
        layer = TileBitmap(layer, across, down);
        return;
    }
    // The seamless step changes a copy, so an exception from it or from the tiling cannot leave
    // the layer half done.
    TLayerBitmap source = layer;
    Seamless(source.Colour, std::uint8_t(TileSeamlessDepth(source.Width(), source.Height())));
    layer = TileBitmap(source, across, down);
}

void TileCommand(TPicSheet& doc, int across, int down, bool seamless) {
    if (doc.Pic.LayerCount() == 0) return;
    // Taken before the tiling, to tell afterwards whether the picture's size changed.
    const int oldW = doc.Pic.Width(), oldH = doc.Pic.Height();
    TLayer& layer = doc.Pic.CurrentLayer();
    TileLayer(layer.Bitmap, across, down, seamless);
    doc.Changed();
    if (doc.Pic.Width() != oldW || doc.Pic.Height() != oldH) doc.SelectionChanged();
    doc.UpdateCaption();
}

} // namespace lumivra
