/*
 * Pins the blend arithmetic to fixed numbers. One table holds single-channel cases, and each of
 * them goes through BlendChannel, BlendPixel and BlendRow, so the formula, the pixel form and the
 * row form have to agree. A second table holds whole pixels, for modes that pick out one channel
 * or need all three at once. The remaining tests cover the name lists, the weight that mixes a
 * blend result into the destination, and layers with zero alpha. Colours travel as blue, green,
 * red bytes, or as words with red in bits 16 to 23 and the kept alpha byte on top.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/picture/BlendModes.h"

using namespace lumivra;

namespace {

// S is the layer's channel value and D the value beneath it. The order matters: overlay of 200 on
// 100 gives 156, while hard light gives 156 for 100 on 200 and 189 for 200 on 100, so swapped
// arguments show up as failures.
struct TChannelCase {
    int Mode;
    int S;
    int D;
    int Expected;
};

// Values worked out by hand from each mode's formula.
const TChannelCase kChannelCases[] = {
    {bmNormal, 200, 10, 200},
    {bmAdd, 200, 100, 255}, {bmAdd, 20, 30, 50},
    {bmSub, 200, 10, 190}, {bmSub, 10, 200, 190},
    {bmDiv, 0, 200, 200}, {bmDiv, 3, 200, 66},
    {bmMul, 200, 100, 78}, {bmMul, 255, 255, 254},
    {bmOR, 0xA0, 0x0F, 0xAF},
    {bmAND, 0xAC, 0x0F, 0x0C},
    {bmXOR, 0xFF, 0x0F, 0xF0},
    {bmMAX, 3, 9, 9},
    {bmMIN, 3, 9, 3},
    {bmAverage, 255, 0, 127},
    {bmScreen, 100, 50, 131}, {bmScreen, 0, 0, 1},
    {bmNegation, 200, 100, 210}, {bmNegation, 10, 20, 30},
    {bmExclusion, 128, 128, 128}, {bmExclusion, 200, 100, 144}, {bmExclusion, 255, 255, 2},
    {bmOverlay, 200, 100, 156}, {bmOverlay, 100, 200, 189},
    {bmHardLight, 100, 200, 156}, {bmHardLight, 200, 100, 189},
    {bmSoftLight, 64, 128, 96}, {bmSoftLight, 192, 64, 96}, {bmSoftLight, 0, 200, 156}, {bmSoftLight, 255, 255, 255},
    {bmXFader, 100, 200, 190},
    {bmColorEdge, 255, 0, 255}, {bmColorEdge, 128, 100, 201}, {bmColorEdge, 200, 200, 255},
    {bmColorBurn, 0, 255, 0}, {bmColorBurn, 200, 100, 57}, {bmColorBurn, 10, 10, 0},
    {bmInverseColorDodge, 0, 255, 255}, {bmInverseColorDodge, 100, 128, 201},
    {bmInverseColorBurn, 255, 0, 0}, {bmInverseColorBurn, 100, 200, 57},
    {bmSoftDodge, 100, 100, 82}, {bmSoftDodge, 255, 0, 255}, {bmSoftDodge, 200, 100, 185},
    {bmSoftBurn, 100, 100, 82}, {bmSoftBurn, 0, 255, 255}, {bmSoftBurn, 100, 200, 185},
    {bmReflect, 255, 0, 255}, {bmReflect, 128, 100, 78}, {bmReflect, 200, 200, 255},
    {bmGlow, 0, 255, 255}, {bmGlow, 100, 128, 78},
    {bmFreeze, 0, 255, 0}, {bmFreeze, 200, 100, 135}, {bmFreeze, 1, 0, 0},
    {bmEat, 255, 0, 0}, {bmEat, 100, 200, 135},
    {bmSubtractive, 200, 100, 44}, {bmSubtractive, 10, 20, 0},
    {bmInterpolation, 255, 255, 255}, {bmInterpolation, 0, 255, 128}, {bmInterpolation, 64, 200, 133},
    {bmInterpolation, 1, 0, 0},
    {bmStamp, 200, 100, 244}, {bmStamp, 50, 10, 0}, {bmStamp, 200, 200, 255},
};

} // namespace

TEST(BlendModes, ChannelModesMatchHandComputedValues) {
    for (const auto& c : kChannelCases) {
        // The mode number doubles as the index into the name list, so a wrong list order would
        // also mislabel the failure messages.
        EXPECT_EQ(BlendChannel(c.Mode, c.S, c.D), c.Expected)
            << BlendModeNames()[std::size_t(c.Mode)] << " s=" << c.S << " d=" << c.D;
        // The per-pixel form and the table-driven compositing path agree with the formula.
        const std::uint8_t s[3] = {std::uint8_t(c.S), std::uint8_t(c.S), std::uint8_t(c.S)};
        const std::uint8_t d[3] = {std::uint8_t(c.D), std::uint8_t(c.D), std::uint8_t(c.D)};
        std::uint8_t out[3];
        BlendPixel(c.Mode, s, d, out);
        EXPECT_EQ(out[1], c.Expected) << BlendModeNames()[std::size_t(c.Mode)];
        // Full opacity and full alpha give weight 255, at which the mix returns the blend result
        // itself, so the row can be compared with the bare formula value.
        const std::uint8_t alpha = 255;
        // Multiplying by 0x010101 copies the value into the three colour bytes: 100 is 0x64 and
        // gives 0xFF646464. A value up to 255 cannot carry into the next byte.
        std::uint32_t word = 0xFF000000u | std::uint32_t(c.D) * 0x010101u;
        BlendRow(c.Mode, 255, s, &alpha, &word, 1);
        EXPECT_EQ(word, 0xFF000000u | std::uint32_t(c.Expected) * 0x010101u) << BlendModeNames()[std::size_t(c.Mode)];
    }
}

// Whole pixels are needed here because these modes do not treat the three channels alike, so one
// value per channel could not describe the result.
struct TPixelCase {
    int Mode;
    std::uint8_t S[3];  // blue, green, red
    std::uint8_t D[3];
    std::uint8_t Expected[3];
};

// Lightness is the mean of the largest and smallest channel: dark green has 128 and 0, hence 64.
// Mid grey's 128 lies just above half of 255, so a fully saturated colour of that lightness has
// low channels of 1, not 0.
const TPixelCase kPixelCases[] = {
    {bmRed, {1, 2, 3}, {10, 20, 30}, {10, 20, 3}},
    {bmGreen, {1, 2, 3}, {10, 20, 30}, {10, 2, 30}},
    {bmBlue, {1, 2, 3}, {10, 20, 30}, {1, 20, 30}},
    // Hue of pure red onto dark green (lightness 64/255, full saturation): dark red.
    {bmHue, {0, 0, 255}, {0, 128, 0}, {0, 0, 128}},
    // Saturation of a grey onto dark green: the grey of its lightness.
    {bmSaturation, {77, 77, 77}, {0, 128, 0}, {64, 64, 64}},
    // Hue and saturation of blue onto mid grey.
    {bmColor, {255, 0, 0}, {128, 128, 128}, {255, 1, 1}},
    // Lightness of mid grey onto pure red.
    {bmLuminosity, {128, 128, 128}, {0, 0, 255}, {1, 1, 255}},
    {bmLuminosity, {255, 255, 255}, {0, 0, 255}, {255, 255, 255}},
};

TEST(BlendModes, ChannelAndHslModesMatchHandComputedValues) {
    for (const auto& c : kPixelCases) {
        std::uint8_t out[3];
        BlendPixel(c.Mode, c.S, c.D, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(out[k], c.Expected[k]) << BlendModeNames()[std::size_t(c.Mode)] << " byte " << k;
    }
}

// Spot checks along the lists: a name inserted or dropped before a checked index shifts it and
// fails. The two lists are not interchangeable, since the layer properties list has a trailing
// comma at entry 35.
TEST(BlendModes, NamesInListOrder) {
    const auto& n = BlendModeNames();
    EXPECT_EQ(n[0], "Normal");
    EXPECT_EQ(n[17], "XFader");
    EXPECT_EQ(n[29], "Interpolation");
    EXPECT_EQ(n[35], "Saturation");
    EXPECT_EQ(n[37], "Luminosity");
    EXPECT_EQ(LayerPropertiesModeNames()[35], "Saturation,");
    EXPECT_EQ(LayerPropertiesModeNames()[34], "Hue");
}

TEST(BlendModes, WeightMixesTowardsTheBlendResult) {
    // new = d + (w * (b - d)) >> 8, with w = min(opacity, alpha); w = 255 gives b.
    struct TCase {
        int Opacity;
        std::uint8_t Alpha;
        std::uint32_t Expected;  // the blue byte, d = 0, s = 255
    } cases[] = {{255, 255, 255}, {255, 128, 127}, {128, 255, 127}, {0, 255, 0}, {255, 0, 0}, {100, 50, 49}};
    // Opacity 100 with alpha 50 gives w = 50, and 50 * 255 = 12750, shifted right by 8, is 49. At
    // w = 255 the shift alone would give 254, so the first case holds full weight to the exact
    // result.
    for (const auto& c : cases) {
        const std::uint8_t s[3] = {255, 0, 0};
        std::uint32_t word = 0xFF000000u;
        BlendRow(bmNormal, c.Opacity, s, &c.Alpha, &word, 1);
        EXPECT_EQ(word & 0xFF, c.Expected) << c.Opacity << "/" << int(c.Alpha);
        EXPECT_EQ(word >> 24, 0xFFu);
    }
    // Downwards the shift rounds towards minus infinity: 255 + (128 * -255) >> 8 = 127.
    EXPECT_EQ(MixChannel(255, 0, 128), 127);
}

// Opacity is 255 here, so only the zero alpha can bring the weight to 0. In normal mode the blend
// result for the second pixel is white over black, so an unchanged word shows that the result was
// dropped and not merely equal.
TEST(BlendModes, TransparentLayerChangesNothingInAnyMode) {
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        const std::uint8_t s[6] = {9, 200, 31, 255, 255, 255};
        const std::uint8_t alpha[2] = {0, 0};
        std::uint32_t row[2] = {0xFF123456u, 0xFF000000u};
        BlendRow(mode, 255, s, alpha, row, 2);
        EXPECT_EQ(row[0], 0xFF123456u) << mode;
        EXPECT_EQ(row[1], 0xFF000000u) << mode;
    }
}
