// lumivra-cli batch.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/io/PictureIO.h"

using namespace lumivra;

namespace {

// Keeps sources and results in separate folders, so a written picture never counts as another
// source.
class BatchCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / ("lumivra_batchcli_" + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left. A stray source would
        // change totals such as "of 3 files", and a stray result would break the check for an
        // empty target folder.
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir / "src");
        std::filesystem::create_directories(FDir / "dst");
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    // With an empty name this gives the folder itself, with a trailing separator.
    std::string Src(const std::string& name = "") const { return (FDir / "src" / name).string(); }
    std::string Dst(const std::string& name = "") const { return (FDir / "dst" / name).string(); }
    void Picture(const std::string& name, int w, int h) const {
        WritePicture(Src(name), {TPictureImage{TLayerBitmap(w, h, 0x3060A0), 0}});
    }

    std::filesystem::path FDir;
};

} // namespace

TEST_F(BatchCli, RunsTheActionsInOrderAndReportsEachFile) {
    // The large picture is listed first and the small one second. With two jobs the small one may
    // finish first, and the report must still keep the order of the list.
    Picture("a.b.jpg", 400, 300);
    Picture("c.jpg", 40, 30);
    // The single quotes are for the shell: parentheses are syntax to it, and "rotate right" has to
    // arrive as one action.
    const TCliRun r = Cli("batch " + Src() + " " + Dst() + " --format bmp --jobs 2 'zoom(50)' 'rotate right'");
    EXPECT_EQ(r.Code, 0) << r.Out;
    // 400 x 300 is halved to 200 x 150 and then turned to 150 x 200. Only the last extension is
    // replaced, so "a.b" survives.
    EXPECT_NE(r.Out.find("a.b.jpg -> a.b.bmp (150 x 200)"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("c.jpg -> c.bmp (15 x 20)"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("batch: 2 written, 0 failed, of 2 files"), std::string::npos) << r.Out;
    // One line per file, in list order.
    EXPECT_LT(r.Out.find("a.b.jpg"), r.Out.find("c.jpg"));
    const auto out = ReadPicture(Dst("a.b.bmp"));
    EXPECT_EQ(out[0].Bitmap.Width(), 150);
    EXPECT_EQ(out[0].Bitmap.Height(), 200);
}

TEST_F(BatchCli, AFailedFileIsListedAndGivesExitOne) {
    Picture("a.png", 20, 20);
    // The extension passes --allow png, so the file is counted and fails on its content. The
    // temporary stream closes at the end of the statement, which puts the text on disk before the
    // program starts.
    std::ofstream(Src("b.png")) << "not a picture";
    Picture("c.png", 20, 20);
    const TCliRun r = Cli("batch " + Src() + " " + Dst() + " --allow png --format png autocorrection");
    EXPECT_EQ(r.Code, 1) << r.Out;
    EXPECT_NE(r.Out.find("FAILED b.png: "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("batch: 2 written, 1 failed, of 3 files"), std::string::npos) << r.Out;
    // The good files on both sides of the bad one by name must still be written: a failure sets
    // the exit code but does not stop the batch.
    EXPECT_TRUE(std::filesystem::exists(Dst("a.png")));
    EXPECT_TRUE(std::filesystem::exists(Dst("c.png")));
    EXPECT_FALSE(std::filesystem::exists(Dst("b.png")));
}

TEST_F(BatchCli, BadUsageAndBadJobs) {
    Picture("a.jpg", 10, 10);
    struct Case {
        std::string Args;
        int Code;
        // Several cases share an exit code, so the message is what shows that the right check
        // refused them.
        const char* Says;
    } cases[] = {
        {Src() + " " + Dst(), 2, "You must add at least one action"},
        {Src() + " " + Dst() + " sharpen", 2, "unknown action \"sharpen\""},
        {Src() + " " + Dst() + " --jobs 0 convert", 2, "--jobs"},
        {Src() + " " + Dst() + " --colour red convert", 2, "unknown option --colour"},
        {Src() + " " + Dst() + " 'zoom(1.5)'", 1, "'1.5' is not a valid integer value"},
        {Src() + " " + Dst("missing") + " convert", 1, "does not exist"},
        {Src() + " " + Dst() + " --format xyz convert", 1, "xyz"},
    };
    for (const Case& c : cases) {
        const TCliRun r = Cli("batch " + c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args << "\n" << r.Out;
        EXPECT_NE(r.Out.find(c.Says), std::string::npos) << c.Args << "\n" << r.Out;
    }
    // Checked once for all cases. It also fails if the program creates the folder "missing", which
    // lies inside this one.
    EXPECT_TRUE(std::filesystem::is_empty(Dst()));
}
