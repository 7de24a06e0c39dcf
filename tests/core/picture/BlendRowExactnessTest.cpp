// BlendRow, the compositing inner loop, must give exactly what the per-pixel definition
// gives: b = BlendPixel(mode, s, d), then each channel MixChannel(d, b, min(opacity, alpha)),
// the alpha byte of the destination kept. The row code takes shortcuts (opaque runs, vector
// bodies with scalar tails, integer forms of the HSL modes); these tests hold every shortcut
// to the definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/picture/BlendModes.h"

using namespace lumivra;

namespace {

std::uint32_t ReferencePixel(int mode, int opacity, const std::uint8_t* s, std::uint8_t alpha, std::uint32_t dw) {
    const int w = std::min(std::clamp(opacity, 0, 255), int(alpha));
    if (w == 0) return dw;
    const std::uint8_t d[3] = {std::uint8_t(dw), std::uint8_t(dw >> 8), std::uint8_t(dw >> 16)};
    std::uint8_t b[3];
    BlendPixel(mode, s, d, b);
    std::uint32_t out = dw & 0xFF000000u;
    for (int c = 0; c < 3; ++c) out |= std::uint32_t(MixChannel(d[c], b[c], w)) << (8 * c);
    return out;
}

// Blends one row through BlendRow and compares every pixel with the definition; returns
// the number of differing pixels (the first few are reported).
int CompareRow(int mode, int opacity, const std::vector<std::uint8_t>& src, const std::vector<std::uint8_t>& alpha,
               const std::vector<std::uint32_t>& dst) {
    std::vector<std::uint32_t> row = dst;
    const int n = int(alpha.size());
    BlendRow(mode, opacity, src.data(), alpha.data(), row.data(), n);
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t want = ReferencePixel(mode, opacity, &src[3 * std::size_t(i)], alpha[std::size_t(i)], dst[std::size_t(i)]);
        if (row[std::size_t(i)] != want && ++bad <= 3)
            ADD_FAILURE() << BlendModeNames()[std::size_t(mode)] << " opacity " << opacity << " alpha "
                          << int(alpha[std::size_t(i)]) << " s " << int(src[3 * std::size_t(i)]) << ","
                          << int(src[3 * std::size_t(i) + 1]) << "," << int(src[3 * std::size_t(i) + 2]) << " d "
                          << std::hex << dst[std::size_t(i)] << " got " << row[std::size_t(i)] << " want " << want;
    }
    return bad;
}

std::uint32_t Next(std::uint32_t& state) {
    state = state * 134775813u + 1u;
    return state >> 8;
}

} // namespace

// Every opacity against every alpha, in every mode, over varied colours; the alpha byte of
// the destination (not always 255) must come through untouched.
TEST(BlendRowExactness, EveryOpacityAndAlphaInEveryMode) {
    std::uint32_t seed = 7;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        for (int opacity = 0; opacity < 256; ++opacity) {
            std::vector<std::uint8_t> src(256 * 3), alpha(256);
            std::vector<std::uint32_t> dst(256);
            for (int i = 0; i < 256; ++i) {
                alpha[std::size_t(i)] = std::uint8_t(i);
                for (int c = 0; c < 3; ++c) src[3 * std::size_t(i) + std::size_t(c)] = std::uint8_t(Next(seed));
                dst[std::size_t(i)] = (Next(seed) & 0xFFFFFFu) | (i % 5 == 0 ? 0x7F000000u : 0xFF000000u);
            }
            ASSERT_EQ(CompareRow(mode, opacity, src, alpha, dst), 0) << BlendModeNames()[std::size_t(mode)];
        }
    }
}

// Rows whose opaque and translucent stretches start and end at every offset, so vector
// bodies and their tails meet every kind of run, at every row length up to a few vectors.
TEST(BlendRowExactness, RunsAndTailsOfEveryLength) {
    std::uint32_t seed = 99;
    for (int mode : {int(bmNormal), int(bmMul), int(bmRed), int(bmHue), int(bmSaturation), int(bmColor), int(bmLuminosity)}) {
        for (int opacity : {255, 254, 128, 1}) {
            for (int n = 1; n <= 70; ++n) {
                const std::size_t len = static_cast<std::size_t>(n);
                std::vector<std::uint8_t> src(len * 3), alpha(len);
                std::vector<std::uint32_t> dst(len);
                for (int i = 0; i < n; ++i) {
                    const std::uint32_t r = Next(seed);
                    alpha[std::size_t(i)] = (r & 3) == 0 ? std::uint8_t(r >> 4) : ((r & 3) == 1 ? 0 : 255);
                    for (int c = 0; c < 3; ++c) src[3 * std::size_t(i) + std::size_t(c)] = std::uint8_t(Next(seed));
                    dst[std::size_t(i)] = 0xFF000000u | (Next(seed) & 0xFFFFFFu);
                }
                ASSERT_EQ(CompareRow(mode, opacity, src, alpha, dst), 0) << "length " << n;
            }
        }
    }
}

// The HSL modes over a spread of colour pairs: a coarse lattice of both colours, and all
// pairs of colours whose channels lie near 0, the middle and 255 (greys, ties between
// channels, halves that round to even), opaque and half transparent.
TEST(BlendRowExactness, HslModesOverASpreadOfColours) {
    std::vector<std::uint8_t> coarse, coarser, fine;
    for (int v = 0; v < 256; v += 17) coarse.push_back(std::uint8_t(v));
    for (int v = 0; v < 256; v += 51) coarser.push_back(std::uint8_t(v));
    for (int v : {0, 1, 2, 127, 128, 129, 254, 255}) fine.push_back(std::uint8_t(v));
    auto triples = [](const std::vector<std::uint8_t>& levels) {
        std::vector<std::uint32_t> t;
        for (std::size_t b = 0; b < levels.size(); ++b)
            for (std::size_t g = 0; g < levels.size(); ++g)
                for (std::size_t r = 0; r < levels.size(); ++r)
                    t.push_back(std::uint32_t(levels[b]) | std::uint32_t(levels[g]) << 8 | std::uint32_t(levels[r]) << 16);
        return t;
    };
    const std::vector<std::uint32_t> sources[2] = {triples(coarse), triples(fine)};
    const std::vector<std::uint32_t> dests[2] = {triples(coarser), triples(fine)};
    for (int mode = bmHue; mode <= bmLuminosity; ++mode) {
        for (int set = 0; set < 2; ++set) {
            const auto& ss = sources[set];
            const auto& ds = dests[set];
            for (std::uint32_t dw : ds) {
                const std::size_t n = ss.size();
                std::vector<std::uint8_t> src(n * 3), alpha(n);
                std::vector<std::uint32_t> dst(n, 0xFF000000u | dw);
                for (std::size_t i = 0; i < n; ++i) {
                    src[3 * i] = std::uint8_t(ss[i]);
                    src[3 * i + 1] = std::uint8_t(ss[i] >> 8);
                    src[3 * i + 2] = std::uint8_t(ss[i] >> 16);
                    alpha[i] = i % 4 == 3 ? 128 : 255;
                }
                ASSERT_EQ(CompareRow(mode, 255, src, alpha, dst), 0) << BlendModeNames()[std::size_t(mode)];
            }
        }
    }
}
