// Documents on real files (PNG and BMP through core/io) and the auto correction command.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Errors.h"
#include "core/io/PictureIO.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/LayerCommands.h"

using namespace lumivra;
namespace fs = std::filesystem;

namespace {

// Stands in for the user: Confirm gives Yes, and a save name question gets Target, so Target has
// to be set before a call that asks for a name.
struct TSaveToHost : TSilentDocumentHost {
    std::string Target;
    bool Yes = true;
    bool Confirm(const std::string&) override { return Yes; }
    std::optional<std::string> AskSaveFileName(TPicSheet&, const std::string&, const std::string&) override {
        return Target;
    }
};

class DocumentFiles : public ::testing::Test {
protected:
    fs::path Dir;
    void SetUp() override {
        // The test name in the directory keeps tests apart when they run as separate processes at
        // the same time.
        Dir = fs::temp_directory_path() / ("lumivra_picture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string File(const std::string& name) const { return (Dir / name).string(); }
};

} // namespace

TEST_F(DocumentFiles, OpenEditAndSaveAPng) {
    TLayerBitmap pic(5, 4, RGB(10, 20, 30));
    // The transparent pixel lies outside the 2 pixel wide layer added later, so it has to survive
    // the composite with alpha 0.
    pic.Alpha.Set(4, 3, 0);
    WritePicture(File("in.png"), {TPictureImage{pic, 0}});

    TSaveToHost host;
    TDocumentTable table(&host);
    TPicSheet& d = table.OpenPicture(File("in.png"));
    ASSERT_EQ(d.Pic.Width(), 5);
    EXPECT_EQ(d.Pic.Layers[0].Name, "Background");
    EXPECT_EQ(d.Pic.Layers[0].Bitmap, pic);
    EXPECT_EQ(d.Caption(), "in.png,100%");

    // A red half-transparent layer over the left half; saving writes the composite.
    TLayer top;
    top.Bitmap = TLayerBitmap(2, 4, RGB(255, 0, 0));
    d.Pic.Layers.Append(std::move(top));
    // The layer was appended directly to Layers, so the change is reported by hand.
    d.Changed();
    EXPECT_TRUE(table.Save());
    const auto back = ReadPicture(File("in.png"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Bitmap.Colour.GetColor(0, 0), RGB(255, 0, 0));
    // Column 3 lies right of the red layer, which covers columns 0 and 1, and so keeps the
    // background colour.
    EXPECT_EQ(back[0].Bitmap.Colour.GetColor(3, 0), RGB(10, 20, 30));
    EXPECT_EQ(back[0].Bitmap.Alpha.Get(4, 3), 0);
    EXPECT_FALSE(d.Modified);

    host.Target = File("copy.bmp");
    EXPECT_TRUE(table.SaveAs());
    EXPECT_EQ(ReadPicture(File("copy.bmp"))[0].Bitmap.Width(), 5);
}

TEST_F(DocumentFiles, DamagedFileGivesAMessageAndNoDocument) {
    {
        // Binary mode keeps the line ends of the PNG signature as they are. The file starts like a
        // PNG and fails only in what follows.
        std::FILE* f = std::fopen(File("bad.png").c_str(), "wb");
        std::fputs("\x89PNG\r\n\x1a\nthis is not a picture", f);
        std::fclose(f);
    }
    TDocumentTable table;
    EXPECT_THROW(table.OpenPicture(File("bad.png")), ELumivraError);
    EXPECT_EQ(table.OpenCount(), 0);
    EXPECT_THROW(table.OpenPicture(File("missing.png")), ELumivraError);
}

TEST_F(DocumentFiles, GifFramesBecomeLayers) {
    std::vector<TPictureImage> frames;
    for (int i = 0; i < 3; ++i) frames.push_back({TLayerBitmap(4, 4, RGB(std::uint8_t(80 * i), 0, 0)), 70});
    WritePicture(File("a.gif"), frames);
    TDocumentTable table;
    TPicSheet& d = table.OpenPicture(File("a.gif"));
    ASSERT_EQ(d.Pic.LayerCount(), 3);
    // Frames are numbered from 0, so the third one is "Frame 2".
    EXPECT_EQ(d.Pic.Layers[2].Name, "Frame 2");
    EXPECT_TRUE(d.Animated);
    EXPECT_EQ(d.FrameDelay, 70);
}

TEST(AutoCorrect, StretchesContrastOnlyInsideTheSelection) {
    TPicSheet d;
    d.Pic = TPicture(4, 2);
    // The checks read through this reference after AutoCorrect and Undo too, so layer 0 has to
    // stay in place.
    TRaster& c = d.Pic.Layers[0].Bitmap.Colour;
    const int grey[4] = {100, 150, 120, 200};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) c.SetColor(x, y, RGB(grey[x], grey[x], grey[x]));
    d.RecordAction("a.png", false);
    // Pixels (0,0) and (1,0) and (0,1): bounding rectangle 0..1 x 0..1.
    d.Pic.Selection().SelectRect({0, 0, 2, 1});
    d.Pic.Selection().Set(0, 1, 255);
    // The selected greys are 100, 150 and 100. Their range 100..150 is stretched to 0..255, so 100
    // becomes 0 and 150 becomes 255; the 120 and 200 outside the selection don't count.
    d.AutoCorrect();
    EXPECT_EQ(d.History.Entry(1).Name, "Auto Correction");
    EXPECT_EQ(c.GetColor(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.GetColor(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(c.GetColor(0, 1), RGB(0, 0, 0));
    EXPECT_EQ(c.GetColor(1, 1), RGB(150, 150, 150)) << "inside the rectangle but not selected";
    EXPECT_EQ(c.GetColor(3, 0), RGB(200, 200, 200));
    d.Undo();
    EXPECT_EQ(c.GetColor(0, 0), RGB(100, 100, 100));
}
