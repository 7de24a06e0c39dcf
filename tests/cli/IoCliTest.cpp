// lumivra-cli info and convert.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <exiv2/exiv2.hpp>

#include "core/io/PictureFormats.h"

using namespace lumivra;

namespace {



// Supplies only an empty folder; each test makes its own inputs there. Path returns bare names
// that serve both the library calls and the command line.
class IoCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / ("lumivra_iocli_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    // Three frames of 20 x 10 in red, lime and blue.
    void MakeAnimation(const std::string& name) const {
        // The order matters to the callers, which pick frames by index from 0: red is 0, lime 1
        // and blue 2. Each frame lasts 120 ms.
        std::vector<TPictureImage> frames;
        for (TColor c : {clRed, clLime, clBlue}) frames.push_back({TLayerBitmap(20, 10, c), 120});
        WritePicture(Path(name), frames);
    }

    std::filesystem::path FDir;
};

} // namespace

TEST_F(IoCli, InfoListsFormatSizeImagesAndAnimation) {
    MakeAnimation("a.gif");
    const auto r = Cli("info " + Path("a.gif"));
    EXPECT_EQ(r.Code, 0) << r.Out;
    // The whole output is compared, so a changed order or an extra line fails as well.
    EXPECT_EQ(r.Out, "format: GIF\nwidth: 20\nheight: 10\nimages: 3\nanimated: yes\ndelay-ms: 120\n");
}

TEST_F(IoCli, InfoPrintsEveryNonEmptyExifRow) {
    WritePicture(Path("c.jpg"), {{TLayerBitmap(8, 6, clWhite), 0}});
    {
        // The inner block destroys the Exiv2 image before the command opens the same file.
        auto image = Exiv2::ImageFactory::open(Path("c.jpg"));
        // Loads what the file already holds, so that writing back adds the two tags to it rather
        // than replacing it.
        image->readMetadata();
        image->exifData()["Exif.Image.Model"] = "Model X";
        // 1/60 s is 0.016667 s to six places, which the command prints as 16667/1000000.
        image->exifData()["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60);
        image->writeMetadata();
    }
    const auto r = Cli("info " + Path("c.jpg"));
    EXPECT_EQ(r.Code, 0) << r.Out;
    EXPECT_EQ(r.Out, "format: JPEG\nwidth: 8\nheight: 6\nimages: 1\nanimated: no\ndelay-ms: 0\n"
                     "exif.Model: Model X\nexif.ExposureTime: 16667/1000000 sec\n");
}

TEST_F(IoCli, ConvertWritesOneImageOrAll) {
    MakeAnimation("a.gif");
    // Images count from 0, so 2 is the third frame, the blue one.
    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("b.png") + " --image 2").Code, 0);
    const auto one = ReadPicture(Path("b.png"));
    // Stops the test here on a wrong count, because the next line indexes the result.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Bitmap.Colour.GetColor(3, 3), clBlue);

    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("all.tif") + " --all").Code, 0);
    EXPECT_EQ(ReadPicture(Path("all.tif")).size(), 3u);

    // The given delay replaces the 120 ms of the source. GIF stores delays in hundredths of a
    // second, so 250 ms comes back exactly.
    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("slow.gif") + " --all --delay-ms 250 --interlace").Code, 0);
    const auto slow = ReadPicture(Path("slow.gif"));
    ASSERT_EQ(slow.size(), 3u);
    EXPECT_EQ(slow[1].DelayMs, 250);

    // Only the number of images is checked for the icon, not its pixels at the lower depth.
    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("i.ico") + " --all --depth 4").Code, 0);
    EXPECT_EQ(ReadPicture(Path("i.ico")).size(), 3u);

    // b.png is all blue, whose channels differ, so three equal channels in the result can only
    // come from the gray colour space.
    ASSERT_EQ(Cli("convert " + Path("b.png") + " " + Path("q.jpg") +
                  " --quality 50 --smoothing 10 --progressive --optimize --colorspace gray")
                  .Code,
              0);
    const auto q = ReadPicture(Path("q.jpg"));
    const std::uint8_t* p = q[0].Bitmap.Colour.Pixel(1, 1);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);

    // The source pixel is blue, and with two colours it must come out black, so the reduction
    // really changes the picture.
    ASSERT_EQ(Cli("convert " + Path("b.png") + " " + Path("p.png") + " --colors 2 --filter sub").Code, 0);
    EXPECT_EQ(ReadPicture(Path("p.png"))[0].Bitmap.Colour.GetColor(0, 0), clBlack);
}

TEST_F(IoCli, BadInputGivesMessagesAndExitCodes) {
    MakeAnimation("a.gif");
    // The name says PNG and the contents are plain text, so the message shows that the data is
    // checked against the format its extension stands for.
    std::FILE* f = std::fopen(Path("junk.png").c_str(), "wb");
    std::fputs("this is not a picture", f);
    std::fclose(f);
    struct Case {
        std::string Args;
        int Code;
        std::string Message;
    };
    // Code 2 covers arguments that are wrong in themselves, code 1 what goes wrong with the files.
    // Image 3 gives 1 because its range, 0 to 2 here, depends on the input. x.iev does not exist,
    // yet the message names the format, so the extension is judged before the file is opened.
    const Case cases[] = {
        {"info", 2, "expected one picture file"},
        {"info " + Path("junk.png"), 1, Path("junk.png") + ": not a PNG file"},
        {"info " + Path("missing.png"), 1, "missing.png: cannot open the file"},
        {"convert " + Path("a.gif") + " " + Path("x.png") + " --image 3", 1, "there is no image 3"},
        {"convert " + Path("a.gif") + " " + Path("x.png") + " --all", 2, "--all needs an output file that holds several images"},
        {"convert " + Path("a.gif") + " " + Path("x.jpg") + " --quality 101", 2, "--quality expects"},
        {"convert " + Path("a.gif") + " " + Path("x.jpg") + " --colorspace lab", 2, "--colorspace expects"},
        {"convert " + Path("a.gif") + " " + Path("x.ico") + " --depth 16", 2, "--depth expects"},
        {"convert " + Path("a.gif") + " " + Path("x.dcm"), 1, "DICOM Bitmap (DICOM) pictures cannot be saved yet"},
        {"info " + Path("x.iev"), 1, "unknown picture format \".iev\""},
        {"convert " + Path("a.gif"), 2, "expected an input and an output file"},
    };
    for (const auto& c : cases) {
        const auto r = Cli(c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args << "\n" << r.Out;
        EXPECT_NE(r.Out.find(c.Message), std::string::npos) << c.Args << "\n" << r.Out;
    }
    // One check after the loop serves both rows that name x.png.
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
}

// Layered files: info lists the layers; convert flattens Photoshop layers unless one is chosen,
// and picks pages of a DCX file.
TEST_F(IoCli, LayersPagesAndFramesAreListedAndChosen) {
    std::vector<TPictureImage> layers = {{TLayerBitmap(20, 10, clRed), 0}, {TLayerBitmap(4, 4, clBlue), 0}};
    layers[0].Layer = TPictureLayer{"Back", 0, 0, true, 255, 0};
    // A 4 x 4 layer at 2,3 covers x 2 to 5 and y 3 to 6. Mode 11 is the one listed below as
    // Screen, and mode 0 as Normal.
    layers[1].Layer = TPictureLayer{"Spot", 2, 3, false, 128, 11};
    WritePicture(Path("l.psd"), layers);
    auto r = Cli("info " + Path("l.psd"));
    EXPECT_EQ(r.Code, 0) << r.Out;
    EXPECT_EQ(r.Out, "format: PSD\nwidth: 20\nheight: 10\nimages: 2\nanimated: no\ndelay-ms: 0\n"
                     "layer.0: \"Back\" 20x10 at 0,0 visible opacity 255 mode Normal\n"
                     "layer.1: \"Spot\" 4x4 at 2,3 hidden opacity 128 mode Screen\n");

    // Flattened: the hidden layer does not show; chosen: the layer alone.
    ASSERT_EQ(Cli("convert " + Path("l.psd") + " " + Path("flat.png")).Code, 0);
    // 3,4 lies inside the hidden blue layer, so red here proves that the layer was left out.
    EXPECT_EQ(ReadPicture(Path("flat.png"))[0].Bitmap.Colour.GetColor(3, 4), clRed);
    ASSERT_EQ(Cli("convert " + Path("l.psd") + " " + Path("spot.png") + " --image 1").Code, 0);
    // The chosen layer keeps its own width of 4 instead of the picture's 20.
    EXPECT_EQ(ReadPicture(Path("spot.png"))[0].Bitmap.Width(), 4);
    // Every layer into another layered file keeps the layers.
    ASSERT_EQ(Cli("convert " + Path("l.psd") + " " + Path("copy.psd") + " --all").Code, 0);
    EXPECT_EQ(ReadPicture(Path("copy.psd"))[1].Layer->Name, "Spot");

    MakeAnimation("a.gif");
    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("p.dcx") + " --all").Code, 0);
    // Page 1 is the second frame, lime. The page names in the listing count from 0 too, so the
    // third is "Page 2".
    ASSERT_EQ(Cli("convert " + Path("p.dcx") + " " + Path("page.pcx") + " --image 1").Code, 0);
    EXPECT_EQ(ReadPicture(Path("page.pcx"))[0].Bitmap.Colour.GetColor(0, 0), clLime);
    r = Cli("info " + Path("p.dcx"));
    EXPECT_NE(r.Out.find("images: 3\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("layer.2: \"Page 2\" 20x10"), std::string::npos) << r.Out;
}

TEST_F(IoCli, VideoInfoSaysHowManyFramesWereTaken) {
    // The shell's command -v fails when the program is not on the path; the test is then skipped,
    // not failed.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    // 200 frames at 25 a second last 8 s. With 129 of them kept, each must stand for 8000 / 129 =
    // 62 ms, the delay expected below.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v quiet -y -f lavfi -i testsrc=size=16x16:rate=25 -frames:v 200 -c:v mpeg4 " +
                           Path("v.avi")).c_str()),
              0);
    const auto r = Cli("info " + Path("v.avi"));
    EXPECT_EQ(r.Code, 0) << r.Out;
    EXPECT_NE(r.Out.find("format: AVI\nwidth: 16\nheight: 16\nimages: 129\nanimated: yes\ndelay-ms: 62\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("note: 129 of the video's 200 frames were taken, evenly spaced.\n"), std::string::npos) << r.Out;
    // 128 is the last index of the 129 frames kept; 129 is one past it and must be refused,
    // although the video itself has 200.
    ASSERT_EQ(Cli("convert " + Path("v.avi") + " " + Path("f.png") + " --image 128").Code, 0);
    EXPECT_EQ(Cli("convert " + Path("v.avi") + " " + Path("f.png") + " --image 129").Code, 1);
}
