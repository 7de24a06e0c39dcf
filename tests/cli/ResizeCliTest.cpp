// lumivra-cli resize: the core resampler's result for each filter name, and clear refusals.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/io/PictureIO.h"
#include "core/pixels/Resample.h"

using namespace lumivra;

namespace {

// Holds the input both as in.png and as FInput, so the command's result can be compared with
// Resample run on the same pixels.
class ResizeCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / ("lumivra_resizecli_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
        TLayerBitmap b(23, 17);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x) {
                // Red and green stay below 256, but x * y reaches 352 and wraps to 96, which gives
                // blue sharp steps beside the smooth ramps. Alpha falls from 255 to 57.
                b.Colour.SetColor(x, y, RGB(std::uint8_t(x * 11), std::uint8_t(y * 15), std::uint8_t(x * y)));
                b.Alpha.Set(x, y, std::uint8_t(255 - x * 9));
            }
        FInput = b;
        WritePicture(Path("in.png"), {TPictureImage{b, 0}});
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    std::filesystem::path FDir;
    TLayerBitmap FInput;
};

} // namespace

TEST_F(ResizeCli, EachFilterNameGivesTheCoreResamplersPixels) {
    // The mixed spellings Lanczos3 and BICUBIC show that case does not matter; spline is the
    // command's name for BSpline.
    const struct {
        const char* Name;
        TResampleFilter Filter;
    } cases[] = {
        {"none", TResampleFilter::None},         {"triangle", TResampleFilter::Triangle},
        {"hermite", TResampleFilter::Hermite},   {"bell", TResampleFilter::Bell},
        {"spline", TResampleFilter::BSpline},    {"Lanczos3", TResampleFilter::Lanczos3},
        {"mitchell", TResampleFilter::Mitchell}, {"nearest", TResampleFilter::Nearest},
        {"linear", TResampleFilter::Linear},     {"fastlinear", TResampleFilter::FastLinear},
        {"bilinear", TResampleFilter::Bilinear}, {"BICUBIC", TResampleFilter::Bicubic},
    };
    for (const auto& c : cases) {
        // From 23 x 17, the first size shrinks the width and enlarges the height, and the second
        // does the reverse, so each filter runs both ways on both axes.
        for (const auto& [w, h] : {std::pair{9, 40}, std::pair{50, 6}}) {
            const std::string out = Path(std::string(c.Name) + ".png");
            const TCliRun r = Cli("resize " + Path("in.png") + " " + out + " " + std::to_string(w) + " " + std::to_string(h) +
                                  " --filter " + c.Name);
            // Both sizes write to the same name, so a failed run must stop here before an older
            // picture is compared.
            ASSERT_EQ(r.Code, 0) << c.Name << ": " << r.Out;
            TLayerBitmap expected;
            Resample(FInput, expected, w, h, c.Filter);
            EXPECT_EQ(ReadPicture(out).at(0).Bitmap, expected) << c.Name << " to " << w << " x " << h;
        }
    }
    // Lanczos 3 when no filter is named.
    ASSERT_EQ(Cli("resize " + Path("in.png") + " " + Path("d.png") + " 30 30").Code, 0);
    TLayerBitmap expected;
    Resample(FInput, expected, 30, 30, TResampleFilter::Lanczos3);
    EXPECT_EQ(ReadPicture(Path("d.png")).at(0).Bitmap, expected);
}

TEST_F(ResizeCli, BadArgumentsAreRefusedAndWriteNothing) {
    // In turn: an unknown filter, a zero, a negative and a non-numeric size, a missing height, an
    // option without its value, and a height that is too large.
    const char* bad[] = {"10 10 --filter gauss", "0 10", "10 -3", "10 x", "10", "10 10 --filter", "10 70000"};
    for (const char* args : bad) {
        const TCliRun r = Cli("resize " + Path("in.png") + " " + Path("out.png") + " " + args);
        EXPECT_EQ(r.Code, 2) << args << ": " << r.Out;
        EXPECT_FALSE(r.Out.empty()) << args;
    }
    // The sizes are valid this time, so the missing input gives 1, not the 2 of a bad argument.
    const TCliRun missing = Cli("resize " + Path("nothing.png") + " " + Path("out.png") + " 5 5");
    EXPECT_EQ(missing.Code, 1) << missing.Out;
    // No run above may write out.png, so one check at the end covers them all.
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
}
