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
    EXPECT_EQ(r.Out, "format: GIF\nwidth: 20\nheight: 10\nimages: 3\nanimated: yes\ndelay-ms: 120\n");
}

TEST_F(IoCli, InfoPrintsEveryNonEmptyExifRow) {
    WritePicture(Path("c.jpg"), {{TLayerBitmap(8, 6, clWhite), 0}});
    {
        auto image = Exiv2::ImageFactory::open(Path("c.jpg"));
        image->readMetadata();
        image->exifData()["Exif.Image.Model"] = "Model X";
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
    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("b.png") + " --image 2").Code, 0);
    const auto one = ReadPicture(Path("b.png"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Bitmap.Colour.GetColor(3, 3), clBlue);

    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("all.tif") + " --all").Code, 0);
    EXPECT_EQ(ReadPicture(Path("all.tif")).size(), 3u);

    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("slow.gif") + " --all --delay-ms 250 --interlace").Code, 0);
    const auto slow = ReadPicture(Path("slow.gif"));
    ASSERT_EQ(slow.size(), 3u);
    EXPECT_EQ(slow[1].DelayMs, 250);

    ASSERT_EQ(Cli("convert " + Path("a.gif") + " " + Path("i.ico") + " --all --depth 4").Code, 0);
    EXPECT_EQ(ReadPicture(Path("i.ico")).size(), 3u);

    ASSERT_EQ(Cli("convert " + Path("b.png") + " " + Path("q.jpg") +
                  " --quality 50 --smoothing 10 --progressive --optimize --colorspace gray")
                  .Code,
              0);
    const auto q = ReadPicture(Path("q.jpg"));
    const std::uint8_t* p = q[0].Bitmap.Colour.Pixel(1, 1);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);

    ASSERT_EQ(Cli("convert " + Path("b.png") + " " + Path("p.png") + " --colors 2 --filter sub").Code, 0);
    EXPECT_EQ(ReadPicture(Path("p.png"))[0].Bitmap.Colour.GetColor(0, 0), clBlack);
}

TEST_F(IoCli, BadInputGivesMessagesAndExitCodes) {
    MakeAnimation("a.gif");
    std::FILE* f = std::fopen(Path("junk.png").c_str(), "wb");
    std::fputs("this is not a picture", f);
    std::fclose(f);
    struct Case {
        std::string Args;
        int Code;
        std::string Message;
    };
    const Case cases[] = {
        {"info", 2, "expected one picture file"},
        {"info " + Path("junk.png"), 1, Path("junk.png") + ": not a PNG file"},
        {"info " + Path("missing.png"), 1, "missing.png: cannot open the file"},
        {"convert " + Path("a.gif") + " " + Path("x.png") + " --image 3", 1, "there is no image 3"},
        {"convert " + Path("a.gif") + " " + Path("x.png") + " --all", 2, "--all needs an icon, GIF or TIFF"},
        {"convert " + Path("a.gif") + " " + Path("x.jpg") + " --quality 101", 2, "--quality expects"},
        {"convert " + Path("a.gif") + " " + Path("x.jpg") + " --colorspace lab", 2, "--colorspace expects"},
        {"convert " + Path("a.gif") + " " + Path("x.ico") + " --depth 16", 2, "--depth expects"},
        {"convert " + Path("a.gif") + " " + Path("x.psd"), 1, "cannot be saved yet"},
        {"convert " + Path("a.gif"), 2, "expected an input and an output file"},
    };
    for (const auto& c : cases) {
        const auto r = Cli(c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args << "\n" << r.Out;
        EXPECT_NE(r.Out.find(c.Message), std::string::npos) << c.Args << "\n" << r.Out;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
}
