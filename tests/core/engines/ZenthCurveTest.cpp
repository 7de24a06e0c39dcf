/*
 * Checks a tone curve kept as a list of (x, y) points, from editing through evaluation and storage
 * to use on a picture. Evaluate maps an input level along straight lines between neighbouring
 * points, and ApplyCurve puts such levels into the chosen channels of a raster. ToBytes and
 * FromBytes carry the points as tagged integers. The tests set Points directly, so lists that are
 * empty or lack an end point can be tried as well.
 */
#include "core/engines/ZenthCurve.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Errors.h"

namespace lumivra {
namespace {

using Bytes = std::vector<std::uint8_t>;

TZenthCurve MakeCurve(std::vector<TCurvePoint> points) {
    TZenthCurve c;
    c.Points = std::move(points);
    return c;
}

TEST(ZenthCurve, IdentityAndItsInversion) {
    TZenthCurve c;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(c.Evaluate(std::uint8_t(i)), i);
    c.Name = "id";
    // Invert reflects each point to (255 - x, 255 - y), reverses the order so that x still rises,
    // and adds (0, 0) and (255, 255) at the ends. Thus (64, 192) becomes (191, 63), and the
    // identity only gains doubled end points.
    c.Invert();
    EXPECT_EQ(c.Points, (std::vector<TCurvePoint>{{0, 0}, {0, 0}, {255, 255}, {255, 255}}));
    EXPECT_EQ(c.Name, "id");
    for (int i = 0; i < 256; ++i) EXPECT_EQ(c.Evaluate(std::uint8_t(i)), i);

    TZenthCurve s = MakeCurve({{0, 0}, {64, 192}, {255, 255}});
    s.Invert();
    EXPECT_EQ(s.Points, (std::vector<TCurvePoint>{{0, 0}, {0, 0}, {191, 63}, {255, 255}, {255, 255}}));
}

TEST(ZenthCurve, EvaluateInterpolatesWithTiesToEven) {
    struct Case {
        std::vector<TCurvePoint> points;
        int x, want;
    } cases[] = {
        {{{0, 0}, {128, 200}, {255, 255}}, 64, 100},
        {{{0, 0}, {128, 200}, {255, 255}}, 192, 228},  // round(64/127*55) + 200
        {{{0, 0}, {128, 200}, {255, 255}}, 128, 200},
        {{{0, 0}, {4, 2}, {255, 255}}, 1, 0},          // 0.5 rounds to 0
        {{{0, 0}, {4, 2}, {255, 255}}, 3, 2},          // 1.5 rounds to 2
        {{{0, 0}, {100, 300}, {255, 255}}, 100, 44},   // a point's level beyond 255 wraps
        {{{0, 0}, {100, 300}, {255, 255}}, 99, 41},    // 297 wraps to 41
        {{{0, 10}, {0, 90}, {255, 255}}, 0, 90},       // the last of two points at one x
        {{{50, 100}, {255, 255}}, 25, 50},             // first point deleted: from (0, 0)
    };
    // x = 192 lies 64 steps into the 127-wide span after (128, 200), so 27.7 is rounded to 28 and
    // added to 200. Between two points a level over 255 loses 256, as in 300 - 256 = 44.
    for (const Case& k : cases) {
        const TZenthCurve c = MakeCurve(k.points);
        EXPECT_EQ(c.Evaluate(std::uint8_t(k.x)), k.want) << "x = " << k.x;
    }
}

TEST(ZenthCurve, LevelsAboveTheLastPointStayInRange) {
    // The last point deleted: the line runs on towards (0, 0) but is held to 0..255.
    const TZenthCurve c = MakeCurve({{0, 0}, {128, 200}});
    EXPECT_EQ(c.Evaluate(64), 100);
    EXPECT_EQ(c.Evaluate(150), 234);  // round(22/-128*-200) + 200 = 34 + 200
    // 72 / -128 * -200 is 112.5, which rounds to the even 112 before 200 is added.
    EXPECT_EQ(c.Evaluate(200), 255);  // 312 before the limit
    // No span at all (one point at 0, or no points): no division by zero.
    EXPECT_EQ(MakeCurve({{0, 50}}).Evaluate(10), 50);
    EXPECT_EQ(MakeCurve({}).Evaluate(0), 0);
    EXPECT_EQ(MakeCurve({}).Evaluate(255), 0);
}

TEST(ZenthCurve, AddAndDeletePoints) {
    TZenthCurve c;
    c.AddPoint(100, 50);
    c.AddPoint(255, 10);  // after the point already at 255
    c.AddPoint(0, 5);     // after the point already at 0
    EXPECT_EQ(c.Points, (std::vector<TCurvePoint>{{0, 0}, {0, 5}, {100, 50}, {255, 255}, {255, 10}}));
    // Deletion goes by index: 0 removes (0, 0) and makes (0, 5) the first point, while 9 is out of
    // range and changes nothing.
    c.DeletePoint(0);
    c.DeletePoint(9);
    EXPECT_EQ(c.Points, (std::vector<TCurvePoint>{{0, 5}, {100, 50}, {255, 255}, {255, 10}}));
}

TEST(ZenthCurve, FileBytes) {
    const TZenthCurve c;
    const Bytes identity = {0x02, 0x02, 0x02, 0x00, 0x02, 0x00, 0x03, 0xFF, 0x00, 0x03, 0xFF, 0x00};
    EXPECT_EQ(c.ToBytes(), identity);

    // Each integer takes the shortest signed form that holds it, low byte first: type 2 has one
    // byte, 3 has two, 4 has four. So 127 fits type 2 but 128 needs type 3, and 70000, which is
    // 0x11170, becomes 70 11 01 00.
    const TZenthCurve s = MakeCurve({{0, 0}, {127, 128}, {-1, 70000}});
    EXPECT_EQ(s.ToBytes(), (Bytes{0x02, 0x03, 0x02, 0x00, 0x02, 0x00, 0x02, 0x7F, 0x03, 0x80, 0x00, 0x02, 0xFF,
                                  0x04, 0x70, 0x11, 0x01, 0x00}));
    TZenthCurve back = MakeCurve({});
    back.FromBytes(s.ToBytes());
    EXPECT_EQ(back.Points, s.Points);

    // Every integer may come in any of the three forms.
    back.FromBytes(Bytes{0x04, 0x01, 0x00, 0x00, 0x00, 0x03, 0x10, 0x00, 0x02, 0x20});
    EXPECT_EQ(back.Points, (std::vector<TCurvePoint>{{16, 32}}));
}

TEST(ZenthCurve, DamagedBytesFailCleanlyAndChangeNothing) {
    // The points in keep differ from those in the file, so a read that stored some points before
    // failing would show up in the comparison.
    const Bytes good = MakeCurve({{0, 0}, {64, 192}, {255, 255}}).ToBytes();
    TZenthCurve keep = MakeCurve({{1, 2}, {3, 4}});
    const auto before = keep.Points;
    for (std::size_t n = 0; n < good.size(); ++n) {
        try {
            keep.FromBytes(Bytes(good.begin(), good.begin() + n));
            ADD_FAILURE() << "a file cut to " << n << " bytes was accepted";
        } catch (const ELumivraError& e) {
            EXPECT_STREQ(e.what(), "Stream read error");
        }
        EXPECT_EQ(keep.Points, before);
    }
    // In turn: a string where the count belongs, a string type where the first y belongs, and a
    // count of -16, which is 0xF0 as a signed byte.
    const Bytes invalid[] = {{0x06, 0x01, 0x41}, {0x02, 0x01, 0x02, 0x00, 0x0C, 0x00}, {0x02, 0xF0}};
    for (const Bytes& b : invalid) {
        EXPECT_THROW(keep.FromBytes(b), ELumivraError);
        EXPECT_EQ(keep.Points, before);
    }
    try {
        keep.FromBytes(Bytes{0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0x02, 0x00});  // two billion points claimed
        ADD_FAILURE();
    } catch (const ELumivraError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(ZenthCurve, SaveAndLoadFile) {
    const auto dir = std::filesystem::temp_directory_path() / "lumivra_crv_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "c.crv").string();
    const TZenthCurve c = MakeCurve({{0, 20}, {128, 200}, {255, 230}});
    c.SaveToFile(path);
    TZenthCurve back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Points, c.Points);
    EXPECT_THROW(back.LoadFromFile((dir / "missing.crv").string()), ELumivraError);
    EXPECT_THROW(c.SaveToFile((dir / "none" / "c.crv").string()), ELumivraError);
    EXPECT_EQ(back.Points, c.Points);
    std::filesystem::remove_all(dir);
}

// Pixel bytes lie in the order blue, green, red, matching b, g and r. The curve takes 100 to 150,
// so 150 marks a channel that was changed.
TEST(ApplyCurve, ChosenChannelOnly) {
    const TZenthCurve c = MakeCurve({{0, 0}, {100, 150}, {255, 255}});
    struct Case {
        TCurveChannel channel;
        std::uint8_t b, g, r;
    } cases[] = {
        {TCurveChannel::RGB, 150, 150, 150},
        {TCurveChannel::Red, 100, 100, 150},
        {TCurveChannel::Green, 100, 150, 100},
        {TCurveChannel::Blue, 150, 100, 100},
    };
    for (const Case& k : cases) {
        TRaster r(3, 2, RGB(100, 100, 100));
        r.SetColor(2, 1, RGB(0, 255, 100));  // levels 0 and 255 stay where they are
        ApplyCurve(r, c, k.channel);
        EXPECT_EQ(r.Pixel(1, 0)[0], k.b);
        EXPECT_EQ(r.Pixel(1, 0)[1], k.g);
        EXPECT_EQ(r.Pixel(1, 0)[2], k.r);
        EXPECT_EQ(r.Pixel(2, 1)[2], 0);
        EXPECT_EQ(r.Pixel(2, 1)[1], 255);
    }
}

} // namespace
} // namespace lumivra
