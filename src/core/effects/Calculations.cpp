/*
 * Mixes a layer's colour and alpha bytes through a 4 x 4 weight matrix. The layer is split into
 * four byte planes, the planes are rewritten in place, and the result is copied back into a layer
 * of the same size. A single plane can also be turned into a grey picture and back. Matrix weights
 * can be read from typed text, which is converted strictly, so a bad entry throws before any plane
 * is touched. No state is kept between calls.
 */
#include "core/effects/Calculations.h"

#include <charconv>
#include <cmath>

#include "core/Errors.h"
#include "core/pixels/Histogram.h"

namespace lumivra {

TChannelMatrix IdentityChannelMatrix() {
    // The braces zero all sixteen weights, so only the diagonal has to be set. Applying this
    // matrix returns every byte unchanged.
    TChannelMatrix m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
    return m;
}

TChannelSet SplitChannels(const TLayerBitmap& layer) {
    const int w = layer.Width(), h = layer.Height();
    TChannelSet set;
    for (TByteMap& c : set.Channel) c.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = layer.Colour.Row(y);
        const std::uint8_t* a = layer.Alpha.Row(y);
        std::uint8_t* r = set.Channel[0].Row(y);
        std::uint8_t* g = set.Channel[1].Row(y);
        std::uint8_t* b = set.Channel[2].Row(y);
        std::uint8_t* al = set.Channel[3].Row(y);
        for (int x = 0; x < w; ++x) {
            // Colour bytes lie blue first, while the channel order is red first, hence the crossed
            // indexes.
            b[x] = s[3 * x];
            g[x] = s[3 * x + 1];
            r[x] = s[3 * x + 2];
            al[x] = a[x];
        }
    }
    return set;
}

namespace {

// round(v) modulo 256 as a byte. Doubles at or beyond 2^61 are multiples of 256, and so is
// an overflow to infinity taken to be.
std::uint8_t WrapByte(double v) {
    if (!std::isfinite(v)) return 0;
    // fmod keeps the sign of its first argument, so the remainder lies between -255 and 255. For
    // example, 400 gives 144 at once, while -1 stays -1 and needs the step below to become 255.
    double r = std::fmod(std::nearbyint(v), 256.0);
    if (r < 0) r += 256.0;
    return std::uint8_t(int(r));
}

} // namespace

// Works in place and takes the size from channel 0, so all four planes must share that size.
// Results wrap instead of saturating: a pixel with red 200 and a red-to-red weight of 2 ends at
// 144, not 255.
void ApplyChannelMatrix(TChannelSet& channels, const TChannelMatrix& m) {
    const int w = channels.Width(), h = channels.Height();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row[4];
        for (int k = 0; k < 4; ++k) row[k] = channels.Channel[k].Row(y);
        for (int x = 0; x < w; ++x) {
            const double in[4] = {double(row[0][x]), double(row[1][x]), double(row[2][x]), double(row[3][x])};
            std::uint8_t out[4];
            for (int j = 0; j < 4; ++j)
                out[j] = WrapByte(in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j]);
            // Stored only after all four sums are done, because a later output still needs the old
            // inputs.
            for (int j = 0; j < 4; ++j) row[j][x] = out[j];
        }
    }
}

void MergeChannels(const TChannelSet& channels, TLayerBitmap& layer) {
    const int w = channels.Width(), h = channels.Height();
    // Checked before the first write, so a mismatch leaves the layer untouched.
    if (layer.Width() != w || layer.Height() != h) throw ESizeError("The channels and the layer differ in size.");
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = layer.Colour.Row(y);
        std::uint8_t* a = layer.Alpha.Row(y);
        const std::uint8_t* r = channels.Channel[0].Row(y);
        const std::uint8_t* g = channels.Channel[1].Row(y);
        const std::uint8_t* b = channels.Channel[2].Row(y);
        const std::uint8_t* al = channels.Channel[3].Row(y);
        for (int x = 0; x < w; ++x) {
            d[3 * x] = b[x];
            d[3 * x + 1] = g[x];
            d[3 * x + 2] = r[x];
            a[x] = al[x];
        }
    }
}

TLayerBitmap ChannelPicture(const TByteMap& channel) {
    TLayerBitmap pic(channel.Width(), channel.Height(), clBlack, 255);
    for (int y = 0; y < channel.Height(); ++y) {
        const std::uint8_t* s = channel.Row(y);
        std::uint8_t* d = pic.Colour.Row(y);
        for (int x = 0; x < channel.Width(); ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
    }
    return pic;
}

TByteMap ChannelFromPicture(const TRaster& picture) {
    TByteMap c(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* s = picture.Row(y);
        std::uint8_t* d = c.Row(y);
        // The arguments run red, green, blue, the reverse of the byte order in the row.
        for (int x = 0; x < picture.Width(); ++x) d[x] = GrayLevel(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
    }
    return c;
}

double TextToFloat(const std::string& text) {
    // Quotes the text as it was passed in, blanks included, not the trimmed and rewritten copy.
    // The double return type only lets callers write "return fail()"; it always throws.
    auto fail = [&]() -> double { throw EConvertError("'" + text + "' is not a valid floating point value"); };
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    std::string t = text.substr(first, last - first);
    if (t.empty()) return fail();
    // Only a sign, digits, one decimal separator and an exponent: strtod alone would also
    // take hexadecimal numbers, "inf" and "nan".
    bool digits = false, separator = false, exponent = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A reference, because a comma is overwritten with the point that from_chars expects:
        // "1,5" is parsed as "1.5".
        char& c = t[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if ((c == '+' || c == '-') && (i == 0 || t[i - 1] == 'e' || t[i - 1] == 'E')) {
        } else if ((c == '.' || c == ',') && !separator && !exponent) {
            separator = true;
            c = '.';
        } else if ((c == 'e' || c == 'E') && digits && !exponent) {
            exponent = true;
        } else {
            return fail();
        }
    }
    // Catches texts made only of permitted signs and separators, such as "-" or ".".
    if (!digits) return fail();
    // from_chars reads the same in every locale; it takes no leading "+".
    const char* begin = t.c_str();
    if (*begin == '+') ++begin;
    double v = 0;
    const auto [end, ec] = std::from_chars(begin, t.c_str() + t.size(), v);
    // The scan above lets an unfinished exponent through. For "1e", from_chars stops after the
    // "1", so the leftover "e" is what gets the text refused.
    if (end != t.c_str() + t.size()) return fail();
    // A value beyond what a double holds (either way) is refused too.
    if (ec != std::errc() || !std::isfinite(v)) return fail();
    return v;
}

TChannelMatrix ParseChannelMatrix(const std::vector<std::string>& entries) {
    if (entries.size() != 16) throw ELumivraError("The channel matrix needs 16 entries, not " + std::to_string(entries.size()) + ".");
    TChannelMatrix m{};
    // Entry 6, counted from 0, lands in m[1][2], the weight of green in the blue output.
    for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = TextToFloat(entries[std::size_t(k)]);
    return m;
}

} // namespace lumivra
