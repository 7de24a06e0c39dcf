// The presets that ship: every file reads, and gradients and curves write back the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Errors.h"
#include "core/engines/PresetFiles.h"
#include "core/engines/ValueStream.h"
#include "core/engines/ZenthBrush.h"
#include "core/engines/ZenthCurve.h"
#include "core/engines/ZenthGradient.h"

namespace lumivra {
namespace {

// Ends in a slash, so folder and file names are appended to it directly.
const std::string kPresets = std::string(LUMIVRA_TEST_DATA) + "/../../presets/";

TEST(Presets, GradientsReadAndWriteBackByteForByte) {
    const auto files = ListPresetFiles(kPresets + "gradients", {".grd"});
    // A missing folder lists as empty, so without this minimum the loop could pass having checked
    // nothing.
    ASSERT_GE(files.size(), 5u);
    for (const std::string& f : files) {
        TZenthGradient g;
        g.Load(f);
        EXPECT_GE(g.Count(), 2) << f;
        EXPECT_FALSE(g.Name.empty()) << f;
        // Comparing with the file's raw bytes catches any field that loading drops or saving
        // rewrites, even where the stops would still look right.
        EXPECT_EQ(g.ToBytes(), ReadPresetFile(f)) << f;
    }
}

TEST(Presets, CurvesReadAndWriteBackByteForByte) {
    const auto files = ListPresetFiles(kPresets + "curves", {".crv"});
    ASSERT_GE(files.size(), 3u);
    for (const std::string& f : files) {
        TZenthCurve c;
        c.LoadFromFile(f);
        EXPECT_GE(c.Count(), 2) << f;
        EXPECT_EQ(c.ToBytes(), ReadPresetFile(f)) << f;
    }
}

TEST(Presets, BrushTipsPrepareFromJpegFiles) {
    const auto tips = ListBrushPresets(kPresets + "brushes");
    // Stops the test here if too few tips are found, since front() below needs a non-empty list.
    ASSERT_GE(tips.size(), 4u);
    EXPECT_EQ(std::filesystem::path(tips.front()).filename(), "00.jpg");
    for (const std::string& tip : tips) {
        TZenthBrush b;
        b.FileName = tip;
        b.Width = b.Height = 50;
        b.Prepare();
        int strongest = 0;  // every tip paints somewhere in its 50 x 50 box
        // The tip map is 200 x 200 with the scaled tip in its middle: 100 - 50 / 2 = 75, so the
        // box covers 75 to 124 both ways.
        for (int y = 75; y < 125; ++y)
            for (int x = 75; x < 125; ++x) strongest = std::max<int>(strongest, b.Tip().Alpha.Get(x, y));
        EXPECT_GE(strongest, 150) << tip;
        EXPECT_EQ(b.Tip().Alpha.Get(10, 10), 0) << tip;     // and nothing outside its box
    }
    // 00 is round and hard: opaque in the middle, clear in the corners of its square.
    TZenthBrush round;
    round.FileName = tips.front();
    round.Prepare();
    // TipSource is the picture before scaling, so the brush's default size plays no part; the
    // margins of 5 leave room for JPEG rounding.
    EXPECT_GE(round.TipSource().Alpha.Get(100, 100), 250);
    EXPECT_LE(round.TipSource().Alpha.Get(2, 2), 5);
}

TEST(Presets, MissingTipKeepsThePreviousTip) {
    TZenthBrush b;
    b.PrepareFromPicture(TRaster(200, 200, clBlack));
    // A copy, because a reference would compare the brush's tip with itself after the failed load.
    const TLayerBitmap tip = b.Tip();
    b.FileName = kPresets + "brushes/no such tip.jpg";
    // A width other than the default 20 makes a tip rebuilt despite the failure differ from the
    // saved one.
    b.Width = 7;
    EXPECT_THROW(b.Prepare(), ELumivraError);
    EXPECT_EQ(b.Tip(), tip);
}

TEST(Presets, ListingSortsByNameAndIgnoresOtherFiles) {
    const auto dir = std::filesystem::temp_directory_path() / "lumivra_presets_list";
    std::filesystem::remove_all(dir);
    // Creates the parent as well; this folder carries a preset's extension yet must not be listed.
    std::filesystem::create_directories(dir / "sub.grd");
    // Each temporary stream closes at the end of its statement, so the files exist before the
    // listing. A.GRD and a.grd are two files only where the file system tells case apart.
    for (const char* name : {"b.grd", "A.GRD", "c.txt", "a.grd"}) std::ofstream(dir / name) << "x";
    const auto files = ListPresetFiles(dir.string(), {".grd"});
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(std::filesystem::path(files[0]).filename(), "A.GRD");
    EXPECT_EQ(std::filesystem::path(files[1]).filename(), "a.grd");
    EXPECT_EQ(std::filesystem::path(files[2]).filename(), "b.grd");
    EXPECT_TRUE(ListPresetFiles((dir / "missing").string(), {".grd"}).empty());
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace lumivra
