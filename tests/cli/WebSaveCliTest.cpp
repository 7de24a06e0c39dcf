// lumivra-cli web-save, and the multi-image options of convert (--depths, --optimize).
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/io/PictureFormats.h"
#include "core/io/WebSave.h"

using namespace lumivra;

namespace {

// Only the folder is set up here; each test writes its own input. That way a test holds the exact
// bitmap it wrote and can work out the expected result from it.
class WebSaveCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / ("lumivra_webcli_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    // No channel wraps: 59 * 4 = 236, 39 * 6 = 234, and x ^ y stays below 64. Red and green
    // together differ for each pixel, which makes 2400 colours, so the 16 and 64 colour rows
    // really have to reduce them.
    TLayerBitmap Picture() const {
        TLayerBitmap b(60, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) b.Colour.SetColor(x, y, RGB(std::uint8_t(x * 4), std::uint8_t(y * 6), std::uint8_t(x ^ y)));
        return b;
    }

    std::filesystem::path FDir;
};

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector, not
// an error, so a missing output shows up as a failed comparison.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// The file written is the one the window would write for the same settings, and the size
// and gauge text are those of that file.
TEST_F(WebSaveCli, WritesTheWebFileAndPrintsItsSize) {
    const TLayerBitmap picture = Picture();
    WritePicture(Path("in.png"), {TPictureImage{picture, 0}});
    struct TCase {
        std::string Args;
        std::string Out;
        // The choices of Args as the encoder takes them. The two must be kept in step by hand: an
        // option added to one side only makes the bytes differ.
        TWebSaveSettings Settings;
    };
    std::vector<TCase> cases;
    TWebSaveSettings s;
    // These are off unless the command line names them, so the common starting point turns them
    // off. The JPEG row switches both back on for --progressive and --optimize.
    s.JpegHuffman = s.JpegProgressive = false;
    s.Png8 = false;
    cases.push_back({"", "out.png", s});  // PNG-24 by the extension
    TWebSaveSettings p8 = s;
    p8.Png8 = true;
    // The index counts the powers of two from 2 upwards: 0 is 2, 1 is 4, 2 is 8, so 3 is 16. By
    // the same count the 5 in the GIF row is 64.
    p8.PngColoursIndex = 3;
    p8.PngFilter = TPngRowFilter::None;
    p8.PngCompression = 9;
    cases.push_back({"--colors 16 --filter none --compression 9", "out8.png", p8});
    TWebSaveSettings j = s;
    j.Format = TWebFormat::Jpeg;
    j.JpegQuality = 60;
    j.JpegProgressive = j.JpegHuffman = true;
    j.JpegColourSpace = TJpegColourSpace::Grey;
    cases.push_back({"--quality 60 --progressive --optimize --colorspace gray", "out.jpg", j});
    TWebSaveSettings g = s;
    g.Format = TWebFormat::Gif;
    g.GifColoursIndex = 5;
    g.GifInterlaced = true;
    // The extension says nothing about GIF here, so the format can only come from --format.
    cases.push_back({"--format gif --colors 64 --interlace", "out.web", g});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args);
        const auto r = Cli("web-save " + Path("in.png") + " " + Path(c.Out) + " " + c.Args);
        ASSERT_EQ(r.Code, 0) << r.Out;
        // Encodes the picture held in memory, while the tool reads in.png. The bytes can only
        // agree because the PNG gives back the same pixels.
        const auto expected = EncodeForWeb(picture, c.Settings);
        EXPECT_EQ(FileBytes(Path(c.Out)), expected);
        const TWebGauge gauge = WebSizeGauge(static_cast<long long>(expected.size()), 100, 81);
        EXPECT_NE(r.Out.find("size: " + std::to_string(expected.size()) + " bytes\n"), std::string::npos) << r.Out;
        // The bracket after the text makes sure the gauge text ends there and is not just the
        // start of a longer one.
        EXPECT_NE(r.Out.find("gauge: " + gauge.Text + " ("), std::string::npos) << r.Out;
    }
    // Past the limit: noise, which no encoder can squeeze.
    TLayerBitmap noise(100, 100);
    // A fixed seed gives the same noise on every run. The multiplication wraps at 32 bits, which
    // is well defined for unsigned numbers.
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < noise.Colour.SizeBytes(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after a few steps,
        // and repeats would compress.
        noise.Colour.Data()[i] = std::uint8_t(seed >> 24);
    }
    WritePicture(Path("noise.png"), {TPictureImage{noise, 0}});
    const auto big = Cli("web-save " + Path("noise.png") + " " + Path("big.png") + " --limit 1");
    // Going past the limit is only reported: the file is still written and the exit code stays 0.
    ASSERT_EQ(big.Code, 0) << big.Out;
    EXPECT_NE(big.Out.find("past the limit of 1 Kb"), std::string::npos) << big.Out;
}

TEST_F(WebSaveCli, RefusesWhatItCannotDo) {
    WritePicture(Path("in.png"), {TPictureImage{Picture(), 0}});
    const struct {
        std::string Args;
        // As with the other commands, 2 is for a wrong command line and 1 for a file that cannot
        // be read.
        int Code;
        const char* Says;
    } cases[] = {
        {Path("in.png") + " " + Path("x.bmp"), 2, "give --format"},
        {Path("in.png") + " " + Path("x.png") + " --colors 17", 2, "--colors expects 2, 4, 8"},
        {Path("in.png") + " " + Path("x.png") + " --format tiff", 2, "--format expects"},
        {Path("in.png") + " " + Path("x.png") + " --limit 0", 2, "--limit expects"},
        {Path("missing.png") + " " + Path("x.png"), 1, "missing.png"},
    };
    for (const auto& c : cases) {
        const auto r = Cli("web-save " + c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args << "\n" << r.Out;
        EXPECT_NE(r.Out.find(c.Says), std::string::npos) << r.Out;
        // The rows run in the same folder, so an x.png left by one refused call would show in the
        // rows after it as well.
        EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
    }
    EXPECT_NE(Cli("--help").Out.find("web-save IN OUT"), std::string::npos);
}

TEST_F(WebSaveCli, ConvertGivesIconDepthsAndOptimisedGifs) {
    std::vector<TPictureImage> frames;
    // A 6 x 6 blue square moves 4 pixels to the right per frame, starting at x = 0, 4, 8 and 12.
    // Little changes from frame to frame, which gives --optimize something to save. With two
    // colours in all, neither the 1-bit icon nor the GIF palette has to approximate.
    for (int k = 0; k < 4; ++k) {
        TLayerBitmap b(32, 32, clWhite, 255);
        for (int y = 10; y < 16; ++y)
            for (int x = 4 * k; x < 4 * k + 6; ++x) b.Colour.SetColor(x, y, clBlue);
        frames.push_back({b, 80});
    }
    WritePicture(Path("anim.tif"), frames);
    // One depth for each of the four images, in their order.
    ASSERT_EQ(Cli("convert " + Path("anim.tif") + " " + Path("i.ico") + " --all --depths 1,4,8,32").Code, 0);
    const auto icon = FileBytes(Path("i.ico"));
    const int depths[] = {1, 4, 8, 32};
    // An ICO file has a 6-byte header and then 16 bytes per image, with the bit depth at byte 6 of
    // each entry. For the third image that is 6 + 32 + 6 = 44. The field has two bytes, low one
    // first, so for depths up to 32 the first is enough.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(icon[6 + 16 * i + 6], depths[i]);
    EXPECT_EQ(ReadPicture(Path("i.ico")).size(), 4u);

    ASSERT_EQ(Cli("convert " + Path("anim.tif") + " " + Path("plain.gif") + " --all").Code, 0);
    ASSERT_EQ(Cli("convert " + Path("anim.tif") + " " + Path("opt.gif") + " --all --optimize").Code, 0);
    // Smaller alone proves little, since dropped pixels would also save space. The comparison of
    // all four frames below shows that nothing was lost.
    EXPECT_LT(FileBytes(Path("opt.gif")).size(), FileBytes(Path("plain.gif")).size());
    const auto back = ReadPicture(Path("opt.gif"));
    ASSERT_EQ(back.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(back[k].Bitmap.Colour == frames[k].Bitmap.Colour) << k;

    // One image more than an icon file may take.
    std::vector<TPictureImage> eleven(11, TPictureImage{TLayerBitmap(16, 16, clRed, 255), 0});
    WritePicture(Path("eleven.tif"), eleven);
    const struct {
        std::string Args;
        // Each row breaks one rule only. The third gives the right number of valid depths, so
        // nothing but the clash of --depth with --depths can be the reason.
        const char* Says;
    } bad[] = {
        {Path("anim.tif") + " " + Path("x.ico") + " --all --depths 1,4", "--depths gives 2 depth(s) for 4 image(s)"},
        {Path("anim.tif") + " " + Path("x.ico") + " --all --depths 1,5,8,32", "--depths expects"},
        {Path("anim.tif") + " " + Path("x.ico") + " --all --depth 8 --depths 8,8,8,8", "cannot be used together"},
        {Path("eleven.tif") + " " + Path("x.ico") + " --all", "at most 10 images"},
    };
    for (const auto& c : bad) {
        const auto r = Cli("convert " + c.Args);
        // Any failure code will do here; the message tells which rule was hit.
        EXPECT_NE(r.Code, 0) << c.Args;
        EXPECT_NE(r.Out.find(c.Says), std::string::npos) << r.Out;
        EXPECT_FALSE(std::filesystem::exists(Path("x.ico")));
    }
}
