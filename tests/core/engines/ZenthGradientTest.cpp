/*
 * Checks a colour gradient made of stops, each with a colour, an opacity and a position, from
 * lookup through storage to drawing. ColorAt finds the two stops around a position and mixes them
 * with an integer weight t from 0 to 255; TGradientTable, built from a finished gradient, must
 * give the same answers. InsertStop and DeleteStop edit the list, while ToBytes, FromBytes, Save
 * and Load carry it to bytes and files. The last tests blend the looked-up colours over a
 * checkerboard.
 */
#include "core/engines/ZenthGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/Errors.h"

namespace lumivra {
namespace {

using Bytes = std::vector<std::uint8_t>;

TZenthGradient MakeGradient(std::vector<TGradientStop> stops) {
    TZenthGradient g;
    g.Stops = std::move(stops);
    return g;
}

TEST(ZenthGradient, DefaultGradientIsTransparentToOpaqueBlack) {
    const TZenthGradient g;
    ASSERT_EQ(g.Count(), 2);
    TGradientColor c;
    // Halfway between the stops t is 50 * 255 / 100 = 127.5, cut to 127, so the opacity is 127 and
    // not 128.
    ASSERT_TRUE(g.ColorAt(50, c));
    EXPECT_EQ(c, (TGradientColor{0, 0, 0, 127}));
    ASSERT_TRUE(g.ColorAt(0, c));
    EXPECT_EQ(c.Opacity, 0);
    ASSERT_TRUE(g.ColorAt(100, c));
    EXPECT_EQ(c.Opacity, 255);
}

TEST(ZenthGradient, ColorAtFollowsIntegerArithmetic) {
    // red@0, blue@50, green@50, white@100, all opaque.
    const TZenthGradient g = MakeGradient({{255, 0, 0, 255, 0}, {0, 0, 255, 255, 50}, {0, 255, 0, 255, 50},
                                           {255, 255, 255, 255, 100}});
    struct Case {
        double x;
        TGradientColor want;
    } cases[] = {
        {25, {128, 0, 127, 255}},   // t = 127: 255*128/255 and 127*255/255
        {50, {0, 0, 255, 255}},     // at the shared position: the first of the pair, fully
        {51, {5, 255, 5, 255}},     // just past it: t = 5 from the second of the pair
        {-20, {255, 0, 0, 255}},    // clamped to 0
        {100, {255, 255, 255, 255}},
    };
    // At 51 the distance from the second stop at 50 is 1, so t = 1 * 255 / 50, cut to 5: red and
    // blue reach 5 while green stays 255. The case at -20 shows that the position is limited
    // before the distance is taken: mirrored to 20 instead, it would give t = 102 and a mix of red
    // and blue.
    for (const Case& k : cases) {
        TGradientColor c;
        ASSERT_TRUE(g.ColorAt(k.x, c)) << k.x;
        EXPECT_EQ(c, k.want) << "x = " << k.x;
    }
}

TEST(ZenthGradient, NoColourBeyondLastStopOrWithoutTwoStops) {
    const TZenthGradient g = MakeGradient({{0, 0, 0, 255, 0}, {255, 255, 255, 255, 80}});
    TGradientColor c{1, 2, 3, 4};
    EXPECT_FALSE(g.ColorAt(90, c));
    EXPECT_FALSE(g.ColorAt(1000, c));
    // A failed lookup must leave the caller's colour as it was, since the result is reported by
    // the return value alone.
    EXPECT_EQ(c, (TGradientColor{1, 2, 3, 4}));
    EXPECT_TRUE(g.ColorAt(80, c));

    TZenthGradient one = MakeGradient({{9, 9, 9, 9, 0}});
    EXPECT_FALSE(one.ColorAt(0, c));
    TZenthGradient none = MakeGradient({});
    EXPECT_FALSE(none.ColorAt(50, c));
}

TEST(ZenthGradient, LeftOfFirstStopStaysWithinTheTwoStops) {
    // The first stop at 20, the next at 30: at 0 the distance (20) is twice the span.
    const TZenthGradient g = MakeGradient({{0, 0, 0, 255, 20}, {200, 100, 50, 255, 30}, {0, 0, 0, 255, 100}});
    TGradientColor c;
    // The distance counts without its sign, so t would be 20 * 255 / 10 = 510. It has to stop at
    // 255, which gives the second stop in full; a larger t would push the channels outside the
    // range of the two stops.
    ASSERT_TRUE(g.ColorAt(0, c));
    EXPECT_EQ(c, (TGradientColor{200, 100, 50, 255}));
    ASSERT_TRUE(g.ColorAt(15, c));  // mirrored: as far left of 20 as 25 is right of it
    TGradientColor m;
    ASSERT_TRUE(g.ColorAt(25, m));
    EXPECT_EQ(c, m);
}

TEST(ZenthGradient, TableAnswersAsColorAt) {
    // Random stop lists, some unsorted, with shared positions and values outside 0..255.
    std::uint32_t seed = 12345;
    // The fixed seed makes each run use the same lists, so a failure can be repeated. The sequence
    // wraps in unsigned arithmetic, and its low eight bits are dropped because they repeat after
    // short periods. The result lies in 0..n-1.
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % std::uint32_t(n));
    };
    for (int round = 0; round < 200; ++round) {
        TZenthGradient g = MakeGradient({});
        const int count = next(7);
        for (int i = 0; i < count; ++i) {
            // One round in three draws positions from -20 to 119. The others use the eleven
            // multiples of ten from 0 to 100, which makes shared positions likely.
            const int pos = round % 3 == 0 ? next(140) - 20 : next(11) * 10;
            TGradientStop s{next(300) - 20, next(256), next(256), next(256), pos};
            // Odd rounds append and so may leave the list unsorted; even rounds go through
            // InsertStop.
            if (round % 2)
                g.Stops.push_back(s);
            else
                g.InsertStop(s.Position, s.Red, s.Green, s.Blue, s.Opacity);
        }
        const TGradientTable table(g);
        for (int k = -300; k <= 1300; ++k) {
            // Runs from about -30 to 130, past both ends. The small shift moves x off the tenths,
            // but is zero when k is a multiple of 7, so exact stop positions such as 70 are met
            // too.
            const double x = k / 10.0 + (k % 7) * 0.013;
            // Both colours start with the same impossible value, so the comparison also catches
            // one lookup writing to its output where the other leaves it alone.
            TGradientColor a{-7, -7, -7, -7}, b{-7, -7, -7, -7};
            ASSERT_EQ(g.ColorAt(x, a), table.ColorAt(x, b)) << round << " " << x;
            ASSERT_EQ(a, b) << round << " " << x;
        }
    }
}

TEST(ZenthGradient, InsertAndDeleteKeepOrder) {
    TZenthGradient g;
    g.InsertStop(50, 1, 2, 3, 4);
    g.InsertStop(0, 5, 5, 5, 5);    // after the stop already at 0
    g.InsertStop(100, 6, 6, 6, 6);  // nothing greater: at the end
    ASSERT_EQ(g.Count(), 5);
    const int positions[] = {0, 0, 50, 100, 100};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.Stops[i].Position, positions[i]) << i;
    EXPECT_EQ(g.Stops[1].Red, 5);
    EXPECT_EQ(g.Stops[2], (TGradientStop{1, 2, 3, 4, 50}));
    EXPECT_EQ(g.Stops[4].Red, 6);
    // Removes the stop at 50, so the first of the two stops at 100 moves down to index 2.
    g.DeleteStop(2);
    EXPECT_EQ(g.Count(), 4);
    EXPECT_EQ(g.Stops[2].Position, 100);
    g.DeleteStop(7);  // out of range: nothing
    EXPECT_EQ(g.Count(), 4);
}

TEST(ZenthGradient, FileBytesOfDefaultGradient) {
    TZenthGradient g;
    g.Name = "G";
    // The file holds each stop as position, opacity, red, green, blue, unlike TGradientStop, where
    // the colour comes first and the position last. The 255 takes three bytes because one signed
    // byte ends at 127.
    const Bytes want = {0x06, 0x01, 0x47, 0x02, 0x02,                                // name, count
                        0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00,  // 0, 0, black
                        0x02, 0x64, 0x03, 0xFF, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00};
    EXPECT_EQ(g.ToBytes(), want);
    TZenthGradient back = MakeGradient({});
    back.FromBytes(want);
    EXPECT_EQ(back.Name, "G");
    EXPECT_EQ(back.Stops, g.Stops);
}

TEST(ZenthGradient, IntegerAndStringForms) {
    struct Case {
        std::int32_t value;
        Bytes bytes;
    } cases[] = {
        {100, {0x02, 0x64}},
        {200, {0x03, 0xC8, 0x00}},
        {-128, {0x02, 0x80}},
        {-129, {0x03, 0x7F, 0xFF}},
        {32767, {0x03, 0xFF, 0x7F}},
        {40000, {0x04, 0x40, 0x9C, 0x00, 0x00}},
        {-40000, {0x04, 0xC0, 0x63, 0xFF, 0xFF}},
    };
    for (const Case& k : cases) {
        // The tested value goes into the position because that is the first integer of a stop,
        // right behind the four bytes of empty name and count.
        TZenthGradient g = MakeGradient({{0, 0, 0, 0, k.value}});
        Bytes b = g.ToBytes();
        const Bytes tail(b.begin() + 4, b.begin() + 4 + k.bytes.size());  // after 06 00 02 01
        EXPECT_EQ(tail, k.bytes) << k.value;
        TZenthGradient back;
        back.FromBytes(b);
        EXPECT_EQ(back.Stops[0].Position, k.value);
    }

    // Any integer form is read: count 2 written as 4 bytes, a position as 2 bytes.
    TZenthGradient wide;
    wide.FromBytes(Bytes{0x06, 0x00, 0x04, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00,
                         0x02, 0x00, 0x02, 0x00, 0x04, 0x64, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02, 0x02, 0x02,
                         0x03, 0x02, 0x04});
    ASSERT_EQ(wide.Count(), 2);
    EXPECT_EQ(wide.Stops[1], (TGradientStop{2, 3, 4, 1, 100}));

    // Names: plain ASCII up to 255 characters form 6, longer form 12, other text UTF-8.
    TZenthGradient named;
    named.Name = std::string(300, 'a');
    Bytes b = named.ToBytes();
    // 300 is 0x012C, written as a four-byte length with the low byte first.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0x0C, 0x2C, 0x01, 0x00, 0x00}));
    named.Name = "Радуга";
    b = named.ToBytes();
    // The length counts UTF-8 bytes and not letters: six Cyrillic letters of two bytes each make
    // 12.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0x14, 12, 0, 0, 0}));
    TZenthGradient back;
    back.FromBytes(b);
    EXPECT_EQ(back.Name, "Радуга");
    // A one-byte-a-character name with a byte above 127 is read as Latin-1.
    back.FromBytes(Bytes{0x06, 0x02, 'A', 0xE9, 0x02, 0x00});
    EXPECT_EQ(back.Name, "A\xC3\xA9");
    EXPECT_EQ(back.Count(), 0);
}

TEST(ZenthGradient, DamagedBytesFailCleanlyAndChangeNothing) {
    TZenthGradient source;
    source.Name = "Sunset";
    source.InsertStop(40, 250, 120, 10, 200);
    const Bytes good = source.ToBytes();
    TZenthGradient keep;
    keep.Name = "kept";
    const TZenthGradient before = keep;
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + n);
        try {
            keep.FromBytes(cut);
            ADD_FAILURE() << "a file cut to " << n << " bytes was accepted";
        } catch (const ELumivraError& e) {
            // What is left of a cut file is still well formed, so the failure must be reported as
            // running out of bytes and not as an invalid value.
            EXPECT_STREQ(e.what(), "Stream read error") << n;
        }
        EXPECT_EQ(keep.Name, before.Name);
        EXPECT_EQ(keep.Stops, before.Stops);
    }
    struct Bad {
        Bytes bytes;
        const char* message;
    } bad[] = {
        {{0x02, 0x01}, "Invalid property value"},                           // integer where the name is
        {{0x06, 0x00, 0x06, 0x00}, "Invalid property value"},               // string where the count is
        {{0x06, 0x00, 0x02, 0xFF}, "Invalid property value"},               // negative count
        {{0x06, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0x7F}, "Stream read error"},  // two billion stops claimed
        {{0x0C, 0xFF, 0xFF, 0xFF, 0xFF}, "Stream read error"},              // name longer than the file
        {{0x06, 0x00, 0x02, 0x01, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x09, 0x00},
         "Invalid property value"},  // unknown type byte
    };
    for (const Bad& b : bad) {
        try {
            // The huge count and name length must end as a short read too: a failed allocation
            // would not be an ELumivraError and would escape the handler below.
            keep.FromBytes(b.bytes);
            ADD_FAILURE() << "accepted " << b.message;
        } catch (const ELumivraError& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
        EXPECT_EQ(keep.Stops, before.Stops);
    }
}

// Gives each test a folder named after it, so that tests do not see each other's files and the
// entry counts hold. SetUp clears the folder first, in case an earlier run ended before TearDown.
class GradientFiles : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("lumivra_grd_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::filesystem::path FDir;
};

TEST_F(GradientFiles, SaveOverwritesAndLoadReadsBack) {
    const std::string path = (FDir / "a.grd").string();
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before Save runs. It has 52 bytes and the gradient 48; writing over it without truncation
    // would leave four old bytes behind.
    std::ofstream(path) << "an older, longer file that must be replaced entirely";
    TZenthGradient g;
    g.Name = "Ёлка";
    g.InsertStop(30, 0, 128, 0, 255);
    g.Save(path);
    EXPECT_EQ(std::filesystem::file_size(path), g.ToBytes().size());
    TZenthGradient back = MakeGradient({});
    back.Load(path);
    EXPECT_EQ(back.Name, g.Name);
    EXPECT_EQ(back.Stops, g.Stops);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 1);  // no temporary left
}

TEST_F(GradientFiles, UnreadableOrUnwritablePathsGiveMessages) {
    TZenthGradient g;
    try {
        g.Load((FDir / "missing.grd").string());
        ADD_FAILURE();
    } catch (const ELumivraError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open file"), std::string::npos) << e.what();
    }
    try {
        g.Save((FDir / "no" / "such" / "folder.grd").string());
        ADD_FAILURE();
    } catch (const ELumivraError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
    }
    // Neither failed call may leave anything in the folder, be it an empty missing.grd or the
    // parent folders of the save path.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 0);
}

TEST(GradientPreview, CheckerboardSquares) {
    struct Case {
        int width, side;
    } cases[] = {{30, 6}, {100, 10}, {10, 4}};
    for (const Case& k : cases) {
        TRaster r(k.width, 25);
        DrawCheckerboard(r);
        // The probes sit on both sides of the first square's edge, so a side that is off by one
        // pixel fails. The square diagonally below is white again.
        EXPECT_EQ(r.GetColor(0, 0), clWhite) << k.width;
        EXPECT_EQ(r.GetColor(k.side - 1, k.side - 1), clWhite) << k.width;
        EXPECT_EQ(r.GetColor(k.side, 0), 0xC0C0C0u) << k.width;
        EXPECT_EQ(r.GetColor(0, k.side), 0xC0C0C0u) << k.width;
        EXPECT_EQ(r.GetColor(k.side, k.side), clWhite) << k.width;
    }
}

TEST(GradientPreview, ColumnsBlendWithStopOpacityOrRowWeight) {
    // Opaque-at-100 black over the first half of the width only.
    const TZenthGradient g = MakeGradient({{0, 0, 0, 0, 0}, {0, 0, 0, 255, 50}});
    TRaster preview(100, 20);
    // At a width of 100 the column number equals the gradient position, which is why column 50
    // meets the last stop.
    g.DrawPreview(preview);
    TRaster checker(100, 20);
    DrawCheckerboard(checker);
    for (int y = 0; y < 20; ++y) {
        // Column 25: opacity t = 127; white 255 -> 128, silver 192 -> 96.
        const int before = checker.Pixel(25, y)[0];
        EXPECT_EQ(preview.Pixel(25, y)[0], before * 128 / 255) << y;
        EXPECT_EQ(preview.Pixel(0, y)[0], before);         // opacity 0 at position 0
        EXPECT_EQ(preview.Pixel(50, y)[1], 0);             // fully black at the last stop
        EXPECT_EQ(preview.GetColor(70, y), checker.GetColor(70, y));  // beyond the last stop
    }

    TRaster grid(100, 128);
    g.DrawEditorGrid(grid);
    TRaster checker2(100, 128);
    DrawCheckerboard(checker2);
    for (const int row : {0, 64, 127}) {
        // In the editor grid the row sets the weight in place of the stops' opacity, rising from 0
        // at the top. Row 64 of 128 gives 127.5, rounded to the even 128, so a white pixel under
        // black becomes 255 * 127 / 255 = 127. Row 127 gives 253, so even the bottom row is not
        // fully covered.
        const int b = int(std::nearbyint(row * 255.0 / 128));
        const int before = checker2.Pixel(25, row)[2];
        EXPECT_EQ(grid.Pixel(25, row)[2], before * (255 - b) / 255) << row;
    }
    EXPECT_EQ(grid.Pixel(25, 0)[0], checker2.Pixel(25, 0)[0]);  // weight 0 on the top row
}

} // namespace
} // namespace lumivra
