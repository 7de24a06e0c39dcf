#include "core/picture/BlendModes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/pixels/PixelMath.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMIVRA_BLEND_AVX2 1
#define LUMIVRA_BLEND_CLONES 1
#else
#define LUMIVRA_BLEND_AVX2 0
#define LUMIVRA_BLEND_CLONES 0
#endif

namespace lumivra {

const std::array<std::string, kBlendModeCount>& BlendModeNames() {
    static const std::array<std::string, kBlendModeCount> names = {
        "Normal", "Add", "Sub", "Div", "Mul", "OR", "AND", "XOR", "MAX", "MIN",
        "Average", "Screen", "Negation", "Exclusion", "Overlay", "HardLight", "SoftLight",
        "XFader", "ColorEdge", "ColorBurn", "InverseColorDodge", "InverseColorBurn",
        "SoftDodge", "SoftBurn", "Reflect", "Glow", "Freeze", "Eat", "Subtractive",
        "Interpolation", "Stamp", "Red", "Green", "Blue", "Hue", "Saturation", "Color",
        "Luminosity"};
    return names;
}

const std::array<std::string, kBlendModeCount>& LayerPropertiesModeNames() {
    static const std::array<std::string, kBlendModeCount> names = [] {
        auto n = BlendModeNames();
        n[bmSaturation] = "Saturation,";
        return n;
    }();
    return names;
}

namespace {

int InterpolationTerm(int i) {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        for (int k = 0; k < 256; ++k)
            t[k] = int(RoundEven(64.0 - 64.0 * std::cos(std::numbers::pi * k / 255.0)));
        return t;
    }();
    return table[std::size_t(i)];
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct THsl {
    double H, S, L;
};

THsl ToHsl(const std::uint8_t* p) {
    const double b = p[0] / 255.0, g = p[1] / 255.0, r = p[2] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    THsl o{0.0, 0.0, (mx + mn) / 2.0};
    if (mx == mn) return o;
    const double d = mx - mn;
    o.S = o.L > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
    if (mx == r)
        o.H = (g - b) / d + (g < b ? 6.0 : 0.0);
    else if (mx == g)
        o.H = (b - r) / d + 2.0;
    else
        o.H = (r - g) / d + 4.0;
    o.H /= 6.0;
    return o;
}

double HueToChannel(double p, double q, double t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

void FromHsl(const THsl& c, std::uint8_t* out) {
    double r, g, b;
    if (c.S == 0.0) {
        r = g = b = c.L;
    } else {
        const double q = c.L < 0.5 ? c.L * (1.0 + c.S) : c.L + c.S - c.L * c.S;
        const double p = 2.0 * c.L - q;
        r = HueToChannel(p, q, c.H + 1.0 / 3.0);
        g = HueToChannel(p, q, c.H);
        b = HueToChannel(p, q, c.H - 1.0 / 3.0);
    }
    out[0] = std::uint8_t(ClampByte(RoundEven(b * 255.0)));
    out[1] = std::uint8_t(ClampByte(RoundEven(g * 255.0)));
    out[2] = std::uint8_t(ClampByte(RoundEven(r * 255.0)));
}

// 64 KiB table per channel mode: index (s << 8) | d.
using TModeTable = std::vector<std::uint8_t>;

const TModeTable& ModeTable(int mode) {
    static const std::vector<TModeTable> tables = [] {
        std::vector<TModeTable> t(bmStamp + 1);
        for (int m = 0; m <= bmStamp; ++m) {
            t[std::size_t(m)].resize(65536);
            for (int s = 0; s < 256; ++s)
                for (int d = 0; d < 256; ++d) t[std::size_t(m)][std::size_t(s << 8 | d)] = std::uint8_t(BlendChannel(m, s, d));
        }
        return t;
    }();
    return tables[std::size_t(mode)];
}

inline std::uint32_t MixWord(std::uint32_t dw, int b0, int b1, int b2, int w) {
    const int d0 = int(dw & 0xFF), d1 = int((dw >> 8) & 0xFF), d2 = int((dw >> 16) & 0xFF);
    const int n0 = d0 + ((w * (b0 - d0)) >> 8);
    const int n1 = d1 + ((w * (b1 - d1)) >> 8);
    const int n2 = d2 + ((w * (b2 - d2)) >> 8);
    return (dw & 0xFF000000u) | std::uint32_t(n0) | (std::uint32_t(n1) << 8) | (std::uint32_t(n2) << 16);
}

inline std::uint32_t PutWord(std::uint32_t dw, int b0, int b1, int b2) {
    return (dw & 0xFF000000u) | std::uint32_t(b0) | (std::uint32_t(b1) << 8) | (std::uint32_t(b2) << 16);
}

// The mix of MixChannel without a branch or a signed shift: with w' = w, or 256 for w = 255,
//   d + ((w * (b - d)) >> 8) == ((256 - w') * d + w' * b) >> 8
// (the floor of (256 d + w (b - d)) / 256, and 256 b / 256 = b for w' = 256). Both products
// and their sum stay below 65536, so the vector forms work in unsigned 16-bit lanes.

void NormalRowPlain(int opacity, const std::uint8_t* src, const std::uint8_t* alpha, std::uint32_t* dst, int count) {
    for (int i = 0; i < count; ++i, src += 3) {
        const int w = std::min(opacity, int(alpha[i]));
        if (w == 0) continue;
        if (w == 255)
            dst[i] = PutWord(dst[i], src[0], src[1], src[2]);
        else
            dst[i] = MixWord(dst[i], src[0], src[1], src[2], w);
    }
}

#if LUMIVRA_BLEND_AVX2
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Eight pixels of blue, green, red bytes as eight words 0x00RRGGBB. Reads exactly the 24
// bytes of the eight pixels (two overlapping 16-byte loads).
__attribute__((target("avx2"))) inline __m256i LoadBgr8(const std::uint8_t* p) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));      // pixels 0..3 in bytes 0..11
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));  // pixels 4..7 in bytes 4..15
    const __m256i both = _mm256_set_m128i(hi, lo);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(both, spread);
}

// ((256 - w') * d + w' * b) >> 8 for eight words at once (all four bytes; b's alpha byte
// must equal d's so that the alpha byte comes through). w holds w' in each 32-bit lane.
__attribute__((target("avx2"))) inline __m256i MixWords8(__m256i d, __m256i b, __m256i w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));  // w' in both 16-bit halves
    const __m256i wLo = _mm256_unpacklo_epi32(w2, w2), wHi = _mm256_unpackhi_epi32(w2, w2);
    const __m256i k256 = _mm256_set1_epi16(256);
    const __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
    const __m256i bLo = _mm256_unpacklo_epi8(b, zero), bHi = _mm256_unpackhi_epi8(b, zero);
    const __m256i rLo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(dLo, _mm256_sub_epi16(k256, wLo)), _mm256_mullo_epi16(bLo, wLo)), 8);
    const __m256i rHi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(dHi, _mm256_sub_epi16(k256, wHi)), _mm256_mullo_epi16(bHi, wHi)), 8);
    return _mm256_packus_epi16(rLo, rHi);
}

__attribute__((target("avx2"))) void NormalRowAvx2(int opacity, const std::uint8_t* src, const std::uint8_t* alpha,
                                                   std::uint32_t* dst, int count) {
    const __m256i alphaByte = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i op = _mm256_set1_epi32(opacity);
    const __m256i k255 = _mm256_set1_epi32(255);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t a8;
        std::memcpy(&a8, alpha + i, 8);
        if (a8 == 0) continue;  // fully transparent: nothing changes
        __m256i* out = reinterpret_cast<__m256i*>(dst + i);
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i s = _mm256_or_si256(LoadBgr8(src + 3 * std::size_t(i)), _mm256_and_si256(d, alphaByte));
        if (opacity == 255 && a8 == ~std::uint64_t(0)) {  // opaque: the layer's own colours
            _mm256_storeu_si256(out, s);
            continue;
        }
        __m256i w = _mm256_min_epi32(op, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i))));
        w = _mm256_sub_epi32(w, _mm256_cmpeq_epi32(w, k255));  // 255 -> 256
        _mm256_storeu_si256(out, MixWords8(d, s, w));
    }
    NormalRowPlain(opacity, src + 3 * std::size_t(i), alpha + i, dst + i, count - i);
}
#endif

void NormalRow(int opacity, const std::uint8_t* src, const std::uint8_t* alpha, std::uint32_t* dst, int count) {
#if LUMIVRA_BLEND_AVX2
    if (HasAvx2()) return NormalRowAvx2(opacity, src, alpha, dst, count);
#endif
    NormalRowPlain(opacity, src, alpha, dst, count);
}

void TableRow(const std::uint8_t* table, int opacity, const std::uint8_t* src, const std::uint8_t* alpha,
              std::uint32_t* dst, int count) {
    for (int i = 0; i < count; ++i, src += 3) {
        const int w = std::min(opacity, int(alpha[i]));
        if (w == 0) continue;
        const std::uint32_t dw = dst[i];
        const int b0 = table[src[0] << 8 | (dw & 0xFF)];
        const int b1 = table[src[1] << 8 | ((dw >> 8) & 0xFF)];
        const int b2 = table[src[2] << 8 | ((dw >> 16) & 0xFF)];
        dst[i] = w == 255 ? PutWord(dw, b0, b1, b2) : MixWord(dw, b0, b1, b2, w);
    }
}

// Red, Green and Blue take one channel from the layer and two from below.
void ChannelRow(int mode, int opacity, const std::uint8_t* src, const std::uint8_t* alpha, std::uint32_t* dst,
                int count) {
    const int c = mode == bmRed ? 2 : (mode == bmGreen ? 1 : 0);
    const std::uint32_t mask = 0xFFu << (8 * c);
    for (int i = 0; i < count; ++i, src += 3) {
        const int w = std::min(opacity, int(alpha[i]));
        if (w == 0) continue;
        const std::uint32_t dw = dst[i];
        const std::uint32_t b = (dw & ~mask) | (std::uint32_t(src[c]) << (8 * c));
        dst[i] = w == 255 ? b : MixWord(dw, int(b & 0xFF), int((b >> 8) & 0xFF), int((b >> 16) & 0xFF), w);
    }
}

// Mixes count blend results (words 0x00RRGGBB) into dst with weight min(opacity, alpha).
void MixRowPlain(int opacity, const std::uint32_t* blend, const std::uint8_t* alpha, std::uint32_t* dst, int count) {
    for (int i = 0; i < count; ++i) {
        const int w = std::min(opacity, int(alpha[i]));
        if (w == 0) continue;
        const std::uint32_t b = blend[i];
        dst[i] = w == 255 ? PutWord(dst[i], int(b & 0xFF), int((b >> 8) & 0xFF), int((b >> 16) & 0xFF))
                          : MixWord(dst[i], int(b & 0xFF), int((b >> 8) & 0xFF), int((b >> 16) & 0xFF), w);
    }
}

#if LUMIVRA_BLEND_AVX2
__attribute__((target("avx2"))) void MixRowAvx2(int opacity, const std::uint32_t* blend, const std::uint8_t* alpha,
                                                std::uint32_t* dst, int count) {
    const __m256i alphaByte = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i op = _mm256_set1_epi32(opacity);
    const __m256i k255 = _mm256_set1_epi32(255);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* out = reinterpret_cast<__m256i*>(dst + i);
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(blend + i)),
                                          _mm256_and_si256(d, alphaByte));
        __m256i w = _mm256_min_epi32(op, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i))));
        w = _mm256_sub_epi32(w, _mm256_cmpeq_epi32(w, k255));
        _mm256_storeu_si256(out, MixWords8(d, b, w));
    }
    MixRowPlain(opacity, blend + i, alpha + i, dst + i, count - i);
}
#endif

void MixRow(int opacity, const std::uint32_t* blend, const std::uint8_t* alpha, std::uint32_t* dst, int count) {
#if LUMIVRA_BLEND_AVX2
    if (HasAvx2()) return MixRowAvx2(opacity, blend, alpha, dst, count);
#endif
    MixRowPlain(opacity, blend, alpha, dst, count);
}

// The HSL modes (Hue, Saturation, Color, Luminosity) in integers.
//
// Each takes the hue from one pixel (h), the saturation from one (t) and the lightness from
// one (l), each either the layer's or the one below, and converts back to RGB. Worked out
// exactly, the result of a channel is a fraction: with the lightness sum L = max + min of l,
// the saturation St = Sn / Sd of t (Sn = max - min, Sd = min(max + min, 510 - max - min)),
// the top and bottom of the result are, over the denominator 2 Sd,
//   Q = L (Sd + Sn)              (L < 255)      or  L Sd + Sn (510 - L)   (otherwise),
//   P = 2 L Sd - Q,
// and each channel lies between them in the proportion of h's channel: (c - min) / (max -
// min) of h (a grey h gives red the top, green and blue the bottom, as its hue is 0). So
//   channel = (P Dh + (Q - P) (c - min)) / (2 Sd Dh),   Dh = max - min of h,
// rounded to nearest. Numerator and denominator stay below 2^26. The floating-point
// conversion the modes are defined by is off this fraction by far less than the distance of
// any fraction of this denominator from a rounding boundary, so both round alike, except at
// exact halves, where the floating-point rounding error decides: those pixels (rare) go
// through BlendPixel itself.
constexpr int kHslBlock = 512;

struct THslBlock {
    alignas(32) std::uint32_t Layer[kHslBlock];  // the layer's pixels as words 0x00RRGGBB
    alignas(32) std::uint32_t Out[kHslBlock];    // blend results 0x00RRGGBB
    alignas(32) std::int32_t Tie[kHslBlock];     // 1 where a channel is (near) a half
};

// The blend results of n (at most kHslBlock) layer pixels over dst into block.Out, but for
// the ones near a half, which it marks in block.Tie (returning whether there are any).
// hueFromLayer etc. pick which pixel gives the hue, the saturation and the lightness.
#if LUMIVRA_BLEND_CLONES
__attribute__((target_clones("avx2", "default")))
#endif
bool HslBlock(THslBlock& block, const std::uint32_t* __restrict dst, int n, bool hueFromLayer, bool satFromLayer,
              bool lightFromLayer) {
    const std::uint32_t* h = hueFromLayer ? block.Layer : dst;
    const std::uint32_t* t = satFromLayer ? block.Layer : dst;
    const std::uint32_t* l = lightFromLayer ? block.Layer : dst;
    std::int32_t* __restrict tie = block.Tie;
    std::uint32_t* __restrict out = block.Out;
    std::int32_t anyTie = 0;
    for (int i = 0; i < n; ++i) {
        const std::int32_t h0 = std::int32_t(h[i] & 0xFF), h1 = std::int32_t((h[i] >> 8) & 0xFF), h2 = std::int32_t((h[i] >> 16) & 0xFF);
        const std::int32_t t0 = std::int32_t(t[i] & 0xFF), t1 = std::int32_t((t[i] >> 8) & 0xFF), t2 = std::int32_t((t[i] >> 16) & 0xFF);
        const std::int32_t l0 = std::int32_t(l[i] & 0xFF), l1 = std::int32_t((l[i] >> 8) & 0xFF), l2 = std::int32_t((l[i] >> 16) & 0xFF);
        const std::int32_t hMax = std::max(std::max(h0, h1), h2);
        const std::int32_t hMin = std::min(std::min(h0, h1), h2);
        const bool grey = hMax == hMin;
        const std::int32_t dh = grey ? 1 : hMax - hMin;
        const std::int32_t n0 = h0 - hMin, n1 = h1 - hMin, n2 = grey ? 1 : h2 - hMin;
        const std::int32_t tMax = std::max(std::max(t0, t1), t2);
        const std::int32_t tMin = std::min(std::min(t0, t1), t2);
        const std::int32_t sn = tMax - tMin;
        const std::int32_t sd = std::max(std::min(tMax + tMin, 510 - tMax - tMin), 1);
        const std::int32_t lsum = std::max(std::max(l0, l1), l2) + std::min(std::min(l0, l1), l2);
        // Q = A + B and P = A - B over 2 Sd, with A = L Sd and B = Sn min(L, 510 - L).
        const std::int32_t big = lsum * sd, small = sn * std::min(lsum, 510 - lsum);
        const std::int32_t m = 2 * sd * dh;
        const std::int32_t base = (big - small) * dh, span = 2 * small;
        const std::int32_t num0 = base + span * n0, num1 = base + span * n1, num2 = base + span * n2;
        // Rounded to nearest by the integer part of value + 1/2 (positive), in single
        // precision: its error (a few units of 2^-24 of at most 256) stays below 1e-4, so
        // where the fraction lies further than 2e-4 from an integer the rounding is the exact
        // fraction's. Closer ones (exact halves, and a few in a thousand that are merely near
        // one) are marked.
        const float rcp = 1.0f / float(m);
        const float v0 = float(num0) * rcp + 0.5f, v1 = float(num1) * rcp + 0.5f, v2 = float(num2) * rcp + 0.5f;
        const std::int32_t f0 = std::int32_t(v0), f1 = std::int32_t(v1), f2 = std::int32_t(v2);
        const float g0 = v0 - float(f0), g1 = v1 - float(f1), g2 = v2 - float(f2);
        const std::int32_t isTie = (g0 < 2e-4f) | (g0 > 1.0f - 2e-4f) | (g1 < 2e-4f) | (g1 > 1.0f - 2e-4f) |
                                   (g2 < 2e-4f) | (g2 > 1.0f - 2e-4f);
        tie[i] = isTie;
        anyTie |= isTie;
        const std::int32_t b0 = std::min(f0, 255), b1 = std::min(f1, 255), b2 = std::min(f2, 255);
        out[i] = std::uint32_t(b0) | (std::uint32_t(b1) << 8) | (std::uint32_t(b2) << 16);
    }
    return anyTie != 0;
}

void BgrToWordsPlain(const std::uint8_t* src, std::uint32_t* words, int n) {
    for (int i = 0; i < n; ++i, src += 3)
        words[i] = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8) | (std::uint32_t(src[2]) << 16);
}

#if LUMIVRA_BLEND_AVX2
__attribute__((target("avx2"))) void BgrToWordsAvx2(const std::uint8_t* src, std::uint32_t* words, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + i), LoadBgr8(src + 3 * std::size_t(i)));
    BgrToWordsPlain(src + 3 * std::size_t(i), words + i, n - i);
}
#endif

void BgrToWords(const std::uint8_t* src, std::uint32_t* words, int n) {
#if LUMIVRA_BLEND_AVX2
    if (HasAvx2()) return BgrToWordsAvx2(src, words, n);
#endif
    BgrToWordsPlain(src, words, n);
}

struct THslMemo {
    std::uint64_t Key = 0;  // layer word, word below << 24, mode << 48, bit 63 set when used
    std::uint32_t Result = 0;
};
constexpr std::size_t kHslMemoSize = 4096;
thread_local THslMemo HslMemo[kHslMemoSize];

void HslRow(int mode, int opacity, const std::uint8_t* src, const std::uint8_t* alpha, std::uint32_t* dst, int count) {
    const bool hueFromLayer = mode == bmHue || mode == bmColor;
    const bool satFromLayer = mode == bmSaturation || mode == bmColor;
    const bool lightFromLayer = mode == bmLuminosity;
    THslBlock block;
    for (int start = 0; start < count; start += kHslBlock) {
        const int n = std::min(kHslBlock, count - start);
        const std::uint8_t* s = src + 3 * std::size_t(start);
        std::uint32_t* d = dst + start;
        BgrToWords(s, block.Layer, n);
        if (HslBlock(block, d, n, hueFromLayer, satFromLayer, lightFromLayer)) {
            // The pixels near a half go through the definition itself. Pictures repeat their
            // colour pairs (flat areas, gradients, the same colour below), so the results are
            // kept by pair in a small table of this thread's.
            for (int i = 0; i < n; ++i) {
                if (!block.Tie[i]) continue;
                const std::uint64_t key = std::uint64_t(block.Layer[i]) | (std::uint64_t(d[i] & 0xFFFFFFu) << 24) |
                                          (std::uint64_t(mode) << 48) | (std::uint64_t(1) << 63);
                THslMemo& memo = HslMemo[(key ^ (key >> 17) ^ (key >> 31)) & (kHslMemoSize - 1)];
                if (memo.Key != key) {
                    const std::uint8_t below[3] = {std::uint8_t(d[i]), std::uint8_t(d[i] >> 8), std::uint8_t(d[i] >> 16)};
                    std::uint8_t b[3];
                    BlendPixel(mode, s + 3 * i, below, b);
                    memo = {key, PutWord(0, b[0], b[1], b[2])};
                }
                block.Out[i] = memo.Result;
            }
        }
        MixRow(opacity, block.Out, alpha + start, d, n);
    }
}

} // namespace

int BlendChannel(int mode, int s, int d) {
    switch (mode) {
    case bmNormal: return s;
    case bmAdd: return std::min(255, s + d);
    case bmSub: return std::abs(d - s);
    case bmDiv: return Clamp255(d / std::max(1, s));
    case bmMul: return (s * d) >> 8;
    case bmOR: return s | d;
    case bmAND: return s & d;
    case bmXOR: return s ^ d;
    case bmMAX: return std::max(s, d);
    case bmMIN: return std::min(s, d);
    case bmAverage: return (s + d) >> 1;
    case bmScreen: return 255 - (((255 - s) * (255 - d)) >> 8);
    case bmNegation: return 255 - std::abs(255 - s - d);
    case bmExclusion: return Clamp255(s + d - (s * d) / 128);
    case bmOverlay:
        return d < 128 ? Clamp255((s * d) >> 7) : Clamp255(255 - (((255 - s) * (255 - d)) >> 7));
    case bmHardLight:
        return s < 128 ? Clamp255((s * d) >> 7) : Clamp255(255 - (((255 - s) * (255 - d)) >> 7));
    case bmSoftLight: {
        const double a = s / 255.0, b = d / 255.0;
        const double v = a < 0.5 ? b * b * (1.0 - 2.0 * a) + 2.0 * a * b
                                 : std::sqrt(b) * (2.0 * a - 1.0) + 2.0 * b * (1.0 - a);
        return Clamp255(int(v * 255.0));
    }
    case bmXFader: {
        const int m = (s * d) >> 8;
        const int c = 255 - (((255 - d) * (255 - s)) >> 8) - m;
        return Clamp255(m + ((d * c) >> 8));
    }
    case bmColorEdge: return s == 255 ? 255 : std::min(255, d * 256 / (255 - s));
    case bmColorBurn: return s == 0 ? 0 : std::max(0, 255 - (255 - d) * 256 / s);
    case bmInverseColorDodge: return d == 255 ? 255 : std::min(255, s * 256 / (255 - d));
    case bmInverseColorBurn: return d == 0 ? 0 : std::max(0, 255 - (255 - s) * 256 / d);
    case bmSoftDodge:
        if (s + d < 256) return s == 255 ? 255 : std::min(255, d * 128 / (255 - s));
        return std::max(0, 255 - (255 - s) * 128 / d);
    case bmSoftBurn:
        if (s + d < 256) return d == 255 ? 255 : std::min(255, s * 128 / (255 - d));
        return std::max(0, 255 - (255 - d) * 128 / s);
    case bmReflect: return s == 255 ? 255 : std::min(255, d * d / (255 - s));
    case bmGlow: return d == 255 ? 255 : std::min(255, s * s / (255 - d));
    case bmFreeze: return s == 0 ? 0 : std::max(0, 255 - (255 - d) * (255 - d) / s);
    case bmEat: return d == 0 ? 0 : std::max(0, 255 - (255 - s) * (255 - s) / d);
    case bmSubtractive: return std::max(0, s + d - 256);
    case bmInterpolation: return std::min(255, InterpolationTerm(s) + InterpolationTerm(d));
    case bmStamp: return std::max(0, std::min(255, d + 2 * s - 256));
    default: return s;
    }
}

void BlendPixel(int mode, const std::uint8_t* s, const std::uint8_t* d, std::uint8_t* out) {
    if (mode >= 0 && mode <= bmStamp) {
        const int b0 = BlendChannel(mode, s[0], d[0]);
        const int b1 = BlendChannel(mode, s[1], d[1]);
        const int b2 = BlendChannel(mode, s[2], d[2]);
        out[0] = std::uint8_t(b0);
        out[1] = std::uint8_t(b1);
        out[2] = std::uint8_t(b2);
        return;
    }
    switch (mode) {
    case bmRed: out[0] = d[0]; out[1] = d[1]; out[2] = s[2]; return;
    case bmGreen: out[0] = d[0]; out[1] = s[1]; out[2] = d[2]; return;
    case bmBlue: out[0] = s[0]; out[1] = d[1]; out[2] = d[2]; return;
    case bmHue:
    case bmSaturation:
    case bmColor:
    case bmLuminosity: {
        const THsl a = ToHsl(s), b = ToHsl(d);
        THsl r = b;
        if (mode == bmHue) r.H = a.H;
        else if (mode == bmSaturation) r.S = a.S;
        else if (mode == bmColor) { r.H = a.H; r.S = a.S; }
        else r.L = a.L;
        FromHsl(r, out);
        return;
    }
    default: out[0] = s[0]; out[1] = s[1]; out[2] = s[2]; return;
    }
}

void BlendRow(int mode, int opacity, const std::uint8_t* src, const std::uint8_t* alpha, std::uint32_t* dst,
              int count) {
    opacity = std::clamp(opacity, 0, 255);
    if (opacity == 0 || count <= 0) return;
    if (mode <= bmNormal || mode >= kBlendModeCount)
        NormalRow(opacity, src, alpha, dst, count);
    else if (mode <= bmStamp)
        TableRow(ModeTable(mode).data(), opacity, src, alpha, dst, count);
    else if (mode <= bmBlue)
        ChannelRow(mode, opacity, src, alpha, dst, count);
    else
        HslRow(mode, opacity, src, alpha, dst, count);
}

} // namespace lumivra
