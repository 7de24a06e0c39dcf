// lumivra-cli tool: the canvas tools run headlessly give the editor's masks and pictures.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/io/PictureIO.h"
#include "core/picture/PicSheet.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/ToolScript.h"

using namespace lumivra;

namespace {

// Each test starts with a fresh in.png, and the folder goes away afterwards. The process id in its
// name keeps two test programs running at once out of each other's files. Since every run of the
// tool writes real files here, a check for a missing output means something.
class ToolCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / ("lumivra_toolcli_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
        // 200 x 100: red = x, green = y; a white 31 x 41 block at (50, 20).
        TLayerBitmap b(200, 100, clBlack, 255);
        // The colour of a pixel is its own position, so any pixel read back tells where it came
        // from. x ends at 199 and y at 99, so both fit a byte without wrapping.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) b.Colour.SetColor(x, y, RGB(std::uint8_t(x), std::uint8_t(y), 0));
        // Both ends are included: 60 - 20 + 1 = 41 rows and 80 - 50 + 1 = 31 columns. The gradient
        // keeps blue at 0, so no pixel outside the block is white and a zero-tolerance wand stops
        // exactly at its edge.
        for (int y = 20; y <= 60; ++y)
            for (int x = 50; x <= 80; ++x) b.Colour.SetColor(x, y, clWhite);
        // Kept in memory so that the core tools can run on the same pixels as in.png. That holds
        // because PNG loses nothing.
        FInput = b;
        WritePicture(Path("in.png"), {TPictureImage{b, 0}});
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    // Gives the colour of the first image only; alpha is dropped. The file must hold at least one
    // image.
    TRaster Read(const std::string& name) const { return ReadPicture(Path(name)).front().Bitmap.Colour; }
    // Counts whatever is not black, so the number is a selection size only for mask files, not for
    // pictures.
    static int Count(const TRaster& mask) {
        int n = 0;
        for (int y = 0; y < mask.Height(); ++y)
            for (int x = 0; x < mask.Width(); ++x) n += mask.GetColor(x, y) != clBlack;
        return n;
    }
    static bool SameMask(const TRaster& file, const TSelection& sel) {
        for (int y = 0; y < file.Height(); ++y)
            for (int x = 0; x < file.Width(); ++x)
                if ((file.GetColor(x, y) != clBlack) != sel.IsSelected(x, y)) return false;
        return true;
    }
    std::filesystem::path FDir;
    TLayerBitmap FInput;
};

} // namespace

TEST_F(ToolCli, CropAppliesItsRectangle) {
    // The second corner is not part of the result: 110 - 10 = 100 wide and 60 - 10 = 50 high. The
    // last pixel (99, 49) is therefore source pixel (109, 59). Both checked corners lie outside
    // the white block, so they still show the gradient.
    const TCliRun r = Cli("tool Crop " + Path("in.png") + " " + Path("out.png") + " 10,10 110,60");
    ASSERT_EQ(r.Code, 0) << r.Out;
    // The line break in the searched text pins the end of the name, so a longer history name
    // beginning with Crop would not pass.
    EXPECT_NE(r.Out.find("history: Crop\n"), std::string::npos) << r.Out;
    const TRaster out = Read("out.png");
    EXPECT_EQ(out.Width(), 100);
    EXPECT_EQ(out.Height(), 50);
    EXPECT_EQ(out.GetColor(0, 0), RGB(10, 10, 0));
    EXPECT_EQ(out.GetColor(99, 49), RGB(109, 59, 0));
}

TEST_F(ToolCli, MasksMatchTheCoreTools) {
    struct TCase {
        // The command line, with IN, OUT and M in place of real paths because the folder is only
        // known at run time.
        const char* Args;
        // The same gesture as a script for the core tools. A fixed size or a tolerance is not in
        // it; those go on the tool host further down.
        TToolScript Script;
        // Where two history steps are expected, the text holds a line break and a second "history:
        // ", so one search checks both lines and that they follow each other directly.
        const char* History;
    } cases[] = {
        {"tool Select IN OUT --mask-out M --shape Oval 10,10 60,40", {"Select", "Oval", 0, {{10, 10}, {60, 40}}}, "Selection"},
        {"tool Select IN OUT --mask-out M --fixed 50,20 5,5 8,9", {"Select", "", 0, {{5, 5}, {8, 9}}}, "Selection"},
        {"tool Lasso IN OUT --mask-out M 10,10 30,10 30,30 10,30", {"Lasso", "", 0, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}}, "Lasso"},
        {"tool PLasso IN OUT --mask-out M 10,10 90,10 50,70", {"PLasso", "", 0, {{10, 10}, {90, 10}, {50, 70}}, TToolFinish::DoubleClick},
         "Selection Change\nhistory: Selection Change"},
        {"tool MagicWand IN OUT --mask-out M --tolerance 0 60,30", {"MagicWand", "", 0, {{60, 30}}}, "Selection Change\nhistory: Selection Change"},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Args);
        std::string args = c.Args;
        for (auto [key, value] : {std::pair{"IN", "in.png"}, {"OUT", "out.png"}, {"M", "mask.png"}}) {
            // The spaces on both sides keep M from matching inside "MagicWand" or "--mask-out".
            // The replacement puts both spaces back, because the space after IN is also the one in
            // front of OUT. A word that is not found would make replace throw.
            const std::string k = std::string(" ") + key + " ";
            args.replace(args.find(k), k.size(), " " + Path(value) + " ");
        }
        const TCliRun r = Cli(args);
        ASSERT_EQ(r.Code, 0) << r.Out;
        EXPECT_NE(r.Out.find(std::string("history: ") + c.History + "\n"), std::string::npos) << r.Out;
        TToolScript s = c.Script;
        // Declared outside the block so that it is still there once the document and its host are
        // gone.
        TSelection want;
        {
            // The host comes before the document that gets its address, so it is destroyed after
            // it.
            TSilentDocumentHost host;
            TPicSheet doc(&host);
            TLayer l;
            l.Bitmap = FInput;
            doc.Pic.Layers.Append(std::move(l));
            THeadlessToolHost tools;
            // These options repeat what the command line asks for and have to be set before
            // RunToolScript. A new row with another option needs its own line here, or the two
            // sides would run with different settings.
            if (std::string(c.Args).find("--fixed") != std::string::npos) {
                tools.ToolOptions.FixedWidth = 50;
                tools.ToolOptions.FixedHeight = 20;
            }
            if (std::string(c.Args).find("--tolerance 0") != std::string::npos) tools.ToolOptions.MagicWandTolerance = 0;
            RunToolScript(doc, tools, s);
            want = doc.Pic.Selection();
        }
        const TRaster mask = Read("mask.png");
        EXPECT_TRUE(SameMask(mask, want));
        // Two empty masks would match as well, so the selection must also hold something.
        EXPECT_GT(Count(mask), 0);
        // The mask file is 8-bit greyscale with 0 and 255 only.
        for (int y = 0; y < mask.Height(); ++y)
            for (int x = 0; x < mask.Width(); ++x) {
                // An ASSERT stops at the first wrong pixel instead of printing up to 20000
                // failures.
                const TColor v = mask.GetColor(x, y);
                ASSERT_TRUE(v == clBlack || v == clWhite);
            }
    }
    // The white block, pixel-exact.
    EXPECT_EQ(Count(Read("mask.png")), 31 * 41);
}

TEST_F(ToolCli, MaskInCombinesWithTheKeys) {
    // The starting selection covers 0 to 19 in both directions, 400 pixels.
    ASSERT_EQ(Cli("tool Select " + Path("in.png") + " " + Path("o.png") + " --mask-out " + Path("a.png") + " 0,0 20,20").Code, 0);
    struct TCase {
        const char* Key;
        // The second square covers x 10 to 29, also 400 pixels, and shares 10 x 20 = 200 with the
        // first. No key replaces: 400. Shift adds: 400 + 400 - 200 = 600. Alt takes away: 400 -
        // 200 = 200. Ctrl keeps what is in just one of them: 200 + 200 = 400.
        int Count;
    } cases[] = {{"", 400}, {"--shift", 600}, {"--alt", 200}, {"--ctrl", 400}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        const TCliRun r = Cli("tool Select " + Path("in.png") + " " + Path("o.png") + " --mask-in " + Path("a.png") +
                              " --mask-out " + Path("b.png") + " " + c.Key + " 10,0 30,20");
        ASSERT_EQ(r.Code, 0) << r.Out;
        const TRaster b = Read("b.png");
        EXPECT_EQ(Count(b), c.Count);
        // The pixel (2, 2) lies in the first square only, so it is lost just when the new
        // selection replaces the old. This tells no key and --ctrl apart, which both count 400.
        EXPECT_EQ(b.GetColor(2, 2) != clBlack, std::string(c.Key) != "");
    }
}

TEST_F(ToolCli, MoveShiftsTheLayer) {
    const TCliRun r = Cli("tool Move " + Path("in.png") + " " + Path("out.png") + " 10,10 12,11 15,13");
    ASSERT_EQ(r.Code, 0) << r.Out;
    EXPECT_NE(r.Out.find("history: Move\n"), std::string::npos) << r.Out;
    // The offset runs from the first point to the last: 15 - 10 = 5 and 13 - 10 = 3. The point
    // between must not be added on top, which would give 7,4.
    EXPECT_NE(r.Out.find("layer-offset: 5,3\n"), std::string::npos) << r.Out;
}

TEST_F(ToolCli, BadUsageAndBadFilesAreRefused) {
    const std::string in = Path("in.png"), out = Path("out.png");
    struct TCase {
        std::string Args;
        // 2 means the command line itself is wrong, 1 that it reads well but a file does not
        // serve.
        int Code;
        const char* Says;
    } cases[] = {
        {"tool Brush " + in + " " + out + " 1,1", 2, "unknown tool"},
        {"tool Select " + in + " " + out, 2, "at least one point"},
        {"tool Select " + in + " " + out + " 1x1", 2, "X,Y"},
        {"tool Select " + in + " " + out + " --shape Star 1,1 5,5", 2, "--shape"},
        {"tool MagicWand " + in + " " + out + " --tolerance 300 1,1", 2, "--tolerance"},
        {"tool Select " + in + " " + out + " --bogus 1,1", 2, "unknown option"},
        {"tool Select " + in + " " + out + " --mask-in " + Path("none.png") + " 1,1 5,5", 1, "none.png"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args);
        const TCliRun r = Cli(c.Args);
        EXPECT_EQ(r.Code, c.Code) << r.Out;
        EXPECT_NE(r.Out.find(c.Says), std::string::npos) << r.Out;
        // The rows share one output path, so a refused call must leave nothing there; a stray file
        // would fail the later rows too.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A mask of another size.
    WritePicture(Path("small.png"), {TPictureImage{TLayerBitmap(5, 5, clWhite, 255), 0}});
    // The picture is 200 x 100. The command line is in order here, so the exit code is 1, and the
    // message names the size of the mask that does not fit.
    const TCliRun r = Cli("tool Select " + in + " " + out + " --mask-in " + Path("small.png") + " 1,1 5,5");
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Out.find("5 x 5"), std::string::npos) << r.Out;
    EXPECT_FALSE(std::filesystem::exists(out));
}
