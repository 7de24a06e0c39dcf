/*
 * Checks batch processing from the text of one action up to whole runs over real files. Action
 * texts are parsed and applied to small bitmaps in memory, where sizes and pixels can be worked
 * out by hand. The runs use scratch folders: a job gives the source and destination folders, the
 * input and output formats, the action texts and the number of workers. RunBatch hands each result
 * to OnFile and gathers them in a report in list order. A job that is wrong as a whole throws
 * before the destination is touched, while one bad file becomes a failed result and the others go
 * on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "../io/IoTestSupport.h"
#include "core/Errors.h"
#include "core/batch/BatchRunner.h"
#include "core/io/PictureFormats.h"
#include "core/io/PictureIO.h"
#include "core/pixels/Progress.h"

using namespace lumivra;
using lumivra::iotest::MakeGradient;
namespace fs = std::filesystem;

namespace {

// A scratch folder of its own for each object (several per test).
class TScratchDir {
public:
    TScratchDir() {
        // Shared by all objects, so the source and destination folders of one test get different
        // names. The process id does the same between test programs running at once.
        static int counter = 0;
        FPath = fs::temp_directory_path() /
                ("lumivra_batch_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        // An earlier process with the same id may have left its folder behind, and several tests
        // compare the complete contents.
        fs::remove_all(FPath);
        fs::create_directories(FPath);
    }
    // Runs on every way out of a test, also when an ASSERT returns early.
    ~TScratchDir() { fs::remove_all(FPath); }
    // The result is a string, not a path, so it can go straight to the picture functions but
    // cannot be extended with a second "/".
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

// The extension in the path decides the file format. The tests choose different sizes so that a
// result can be traced back to its source.
void WriteGradient(const std::string& path, int w, int h) { WritePicture(path, {TPictureImage{MakeGradient(w, h), 0}}); }

std::vector<std::uint8_t> Bytes(const std::string& path) { return ReadWholeFile(path); }

// A folder is listed in no fixed order, hence the set. Hidden files and subfolders are included,
// so a forgotten temporary file would show up in the comparison.
std::set<std::string> FolderNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

} // namespace

TEST(BatchActions, TextsReadWithTheTokenReader) {
    struct Case {
        const char* Text;
        TBatchActionKind Kind;
        // A number that is missing or is not one reads as 0: "resize(400)" and "resize(400,abc)"
        // both give 400 and 0. Parsing does not complain about that, nor about an unknown action,
        // which comes back as Unknown.
        int Arg1, Arg2;
    } cases[] = {
        {"zoom(150)", TBatchActionKind::Zoom, 150, 0},
        {"zoom(-50)", TBatchActionKind::Zoom, -50, 0},
        {"zoom()", TBatchActionKind::Zoom, 0, 0},
        {"resize(400,300)", TBatchActionKind::Resize, 400, 300},
        {"resize(400)", TBatchActionKind::Resize, 400, 0},
        {"resize(400,abc)", TBatchActionKind::Resize, 400, 0},
        {"autocorrection", TBatchActionKind::AutoCorrection, 0, 0},
        {"rotate left", TBatchActionKind::RotateLeft, 0, 0},
        {"rotate right", TBatchActionKind::RotateRight, 0, 0},
        {"flip horizontal", TBatchActionKind::FlipHorizontal, 0, 0},
        {"flip vertical", TBatchActionKind::FlipVertical, 0, 0},
        {"convert", TBatchActionKind::Convert, 0, 0},
        {"rotate up", TBatchActionKind::Unknown, 0, 0},
        {"sharpen", TBatchActionKind::Unknown, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const TBatchAction a = ParseBatchAction(c.Text);
        EXPECT_EQ(a.Kind, c.Kind);
        EXPECT_EQ(a.Arg1, c.Arg1);
        EXPECT_EQ(a.Arg2, c.Arg2);
    }
    // A "." in a number is the integer conversion's error, naming the action.
    try {
        ParseBatchAction("zoom(1.5)");
        // FAIL leaves the test function by returning, so the catch below does not see it.
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("zoom(1.5)"), std::string::npos) << e.what();
    }
}

TEST(BatchActions, DroppedDefaultsAreStoredAsTexts) {
    EXPECT_EQ(BatchActionText("zoom", {"150"}), "zoom(150)");
    EXPECT_EQ(BatchActionText("zoom", {"-50"}), "zoom(-50)");
    // The first argument is the caption, which is not always the word the parser knows: "resize
    // image" is stored as "resize" and "auto correction" as "autocorrection". Captions that are
    // already action texts pass through unchanged.
    EXPECT_EQ(BatchActionText("resize image", {"400", "300"}), "resize(400,300)");
    EXPECT_EQ(BatchActionText("auto correction"), "autocorrection");
    for (const char* plain : {"rotate left", "rotate right", "flip horizontal", "flip vertical", "convert"})
        EXPECT_EQ(BatchActionText(plain), plain);
    // The stored text reads back as the action it came from.
    EXPECT_EQ(ParseBatchAction(BatchActionText("resize image", {"400", "300"})).Arg2, 300);
    EXPECT_EQ(ParseBatchAction(BatchActionText("auto correction")).Kind, TBatchActionKind::AutoCorrection);
}

TEST(BatchActions, NamesProgressAndTheOrderOfActions) {
    // Only the last extension is replaced, so "a.b" survives as the base name.
    EXPECT_EQ(BatchOutputName("a.b.jpg", "bmp"), "a.b.bmp");
    EXPECT_EQ(BatchOutputName("photo.JPG", "tiff"), "photo.tiff");

    struct P {
        int I, N, Expected;
    } progress[] = {{0, 1, 100}, {0, 3, 0}, {1, 3, 50}, {2, 3, 100}, {1, 4, 33}, {2, 4, 67}, {1, 9, 12}, {3, 9, 38}};
    for (const P& p : progress) EXPECT_EQ(BatchProgress(p.I, p.N), p.Expected) << p.I << " of " << p.N;

    // zoom(50) then "rotate right" on 400 x 300: both apply, in list order.
    TLayerBitmap b = MakeGradient(400, 300);
    // 400 x 300 is halved to 200 x 150, and the quarter turn then swaps the sides to 150 x 200.
    for (const char* text : {"zoom(50)", "rotate right"}) ApplyBatchAction(ParseBatchAction(text), b);
    EXPECT_EQ(b.Width(), 150);
    EXPECT_EQ(b.Height(), 200);
    // zoom rounds to the nearest integer, ties to even: 5 x 50 % = 2.5 -> 2, 7 x 50 % = 3.5 -> 4.
    TLayerBitmap small = MakeGradient(5, 7);
    ApplyBatchAction(ParseBatchAction("zoom(50)"), small);
    EXPECT_EQ(small.Width(), 2);
    EXPECT_EQ(small.Height(), 4);
}

TEST(BatchActions, TurnsAndFlipsMoveColourAndAlphaTogether) {
    // A 3 x 2 picture whose top-left pixel is marked in colour and alpha.
    struct Case {
        // Turning clockwise sends (x, y) to (1 - y, x), so the mark at (0, 0) lands on (1, 0).
        // Turning anticlockwise sends it to (y, 2 - x), which is (0, 2). The names in the texts
        // are the other way round from these turns, and stored batch lists depend on that.
        const char* Text;
        int W, H, X, Y;  // result size and where the mark ends up
    } cases[] = {
        {"rotate left", 2, 3, 1, 0},   // the main window's Rotate Right turn (clockwise)
        {"rotate right", 2, 3, 0, 2},  // its Rotate Left turn (anticlockwise)
        {"flip horizontal", 3, 2, 2, 0},
        {"flip vertical", 3, 2, 0, 1},
        {"convert", 3, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TLayerBitmap b(3, 2, clBlack, 255);
        b.Colour.SetColor(0, 0, clRed);
        // 7 differs from the 255 everywhere else, so the alpha check can only pass where the mark
        // really went.
        b.Alpha.Set(0, 0, 7);
        ApplyBatchAction(ParseBatchAction(c.Text), b);
        // The size must be right before the mark's position is read, or the read could fall
        // outside the bitmap.
        ASSERT_EQ(b.Width(), c.W);
        ASSERT_EQ(b.Height(), c.H);
        EXPECT_EQ(b.Colour.GetColor(c.X, c.Y), clRed);
        EXPECT_EQ(b.Alpha.Get(c.X, c.Y), 7);
    }
    // Auto correction stretches each channel to 0..255 and leaves alpha alone.
    TLayerBitmap dull(4, 1, RGB(50, 60, 70), 200);
    // Red now runs from 50 to 100, green from 60 to 160 and blue from 70 to 80. Pixel 0 holds all
    // three minima and pixel 3 all three maxima, so they become black and white. One common
    // stretch for all channels would leave them coloured.
    dull.Colour.SetColor(3, 0, RGB(100, 160, 80));
    ApplyBatchAction(ParseBatchAction("autocorrection"), dull);
    EXPECT_EQ(dull.Colour.GetColor(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(dull.Colour.GetColor(3, 0), RGB(255, 255, 255));
    EXPECT_EQ(dull.Alpha.Get(0, 0), 200);
}

TEST(BatchFiles, MatchingByFormatSortedHiddenAndFoldersLeftOut) {
    TScratchDir dir;
    // None of these files is a picture, so the listing has to go by name alone. Only the last
    // extension counts, which leaves out "e.jpg.txt".
    for (const char* name : {"b.jpg", "A.JPG", "c.jpeg", ".hidden.jpg", "d.png", "e.jpg.txt", "f.tif"})
        std::ofstream(dir / name) << "x";
    // A folder is skipped even when its name fits the format.
    fs::create_directory(dir / "folder.jpg");
    // A format covers all its extensions in any case: "jpg" also takes .JPG and .jpeg, and "tiff"
    // below takes .tif.
    EXPECT_EQ(ListBatchFiles(dir.Path().string(), "jpg"), (std::vector<std::string>{"A.JPG", "b.jpg", "c.jpeg"}));
    EXPECT_EQ(ListBatchFiles(dir.Path().string(), "tiff"), (std::vector<std::string>{"f.tif"}));
    EXPECT_EQ(ListBatchFiles(dir.Path().string(), "png"), (std::vector<std::string>{"d.png"}));
    // A folder that cannot be listed is an error, not an empty list.
    EXPECT_THROW(ListBatchFiles((dir / "missing"), "jpg"), ELumivraError);
}

TEST(BatchRun, ConvertAloneWritesEveryFileUnderItsBaseName) {
    TScratchDir src, dst;
    WriteGradient(src / "a.b.jpg", 40, 30);
    WriteGradient(src / "c.jpg", 20, 10);
    WriteGradient(src / "d.png", 20, 10);  // another format: not taken
    TBatchJob job{src.Path().string(), dst.Path().string(), "jpg", "bmp", {"convert"}, 0};
    std::vector<std::pair<int, int>> calls;  // index, progress
    TBatchCallbacks cb;
    // The vector has no lock and the calls are compared in order. The test therefore relies on
    // OnFile being called for one file at a time, in list order.
    cb.OnFile = [&](const TBatchFileResult&, int i, int n, int progress) {
        EXPECT_EQ(n, 2);
        calls.push_back({i, progress});
    };
    const TBatchReport report = RunBatch(job, cb);
    EXPECT_EQ(report.Total, 2);
    EXPECT_EQ(report.Failed(), 0);
    EXPECT_FALSE(report.Cancelled);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 100}}));
    EXPECT_EQ(FolderNames(dst.Path()), (std::set<std::string>{"a.b.bmp", "c.bmp"}));
    // A BMP of the same pixels the JPEG decodes to.
    const auto in = ReadPicture(src / "a.b.jpg"), out = ReadPicture(dst / "a.b.bmp");
    EXPECT_TRUE(in[0].Bitmap.Colour == out[0].Bitmap.Colour);
    EXPECT_EQ(report.Results[0].Width, 40);
}

TEST(BatchRun, OneFileKeepsTheProgressHiddenAndMutesPixelProgress) {
    TScratchDir src, dst;
    WriteGradient(src / "only.png", 64, 48);
    std::vector<int> progress;
    TBatchCallbacks cb;
    cb.OnFile = [&](const TBatchFileResult&, int, int, int p) { progress.push_back(p); };
    // Auto correction reports progress; the batch workers must not reach the hook.
    std::atomic<int> hookCalls{0};
    auto old = SetProgressHook([&](int) { ++hookCalls; });
    const TBatchReport report =
        RunBatch({src.Path().string(), dst.Path().string(), "png", "png", {"autocorrection", "zoom(50)"}, 1}, cb);
    // The lambda refers to a local counter, so the old hook must be back before the test ends, or
    // a later test could call into a dead variable.
    SetProgressHook(old);
    // With a single file the only value reported is 100, so there is nothing in between to show.
    EXPECT_EQ(progress, std::vector<int>{100});
    EXPECT_EQ(hookCalls.load(), 0);
    EXPECT_EQ(report.Written(), 1);
    EXPECT_EQ(ReadPicture(dst / "only.png")[0].Bitmap.Width(), 32);
}

TEST(BatchRun, DamagedFilesAreReportedAndTheOthersWritten) {
    TScratchDir src, dst;
    WriteGradient(src / "a.jpg", 30, 20);
    std::ofstream(src / "b.jpg") << "this is not a JPEG";
    {
        // A JPEG cut in the middle.
        auto bytes = EncodePicture("x.jpg", {TPictureImage{MakeGradient(64, 64), 0}});
        // The first half still begins like a proper JPEG, unlike b.jpg, which is none at all. A
        // picture that breaks off must count as failed and not be written with its lower part
        // missing.
        bytes.resize(bytes.size() / 2);
        std::ofstream(src / "c.jpg", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
    }
    WriteGradient(src / "d.jpg", 30, 20);
    // An output that exists already and would fail to be replaced stays whole: d's target
    // is a folder, so writing it fails.
    fs::create_directory(dst / "d.png");
    // The results follow the sorted names a, b, c, d, so the indices 1 to 3 below are the text
    // file, the cut JPEG and the one whose target is blocked.
    const TBatchReport report = RunBatch({src.Path().string(), dst.Path().string(), "jpg", "png", {"flip vertical"}, 2});
    ASSERT_EQ(report.Results.size(), 4u);
    EXPECT_TRUE(report.Results[0].Ok);
    for (int i : {1, 2, 3}) {
        EXPECT_FALSE(report.Results[std::size_t(i)].Ok) << report.Results[std::size_t(i)].File;
        EXPECT_FALSE(report.Results[std::size_t(i)].Message.empty());
    }
    EXPECT_EQ(report.Failed(), 3);
    // Only the good result and the folder that was there: no temporary or half files.
    EXPECT_EQ(FolderNames(dst.Path()), (std::set<std::string>{"a.png", "d.png"}));
    EXPECT_TRUE(fs::is_directory(dst / "d.png"));
}

TEST(BatchRun, AnyNumberOfWorkersWritesTheSameBytes) {
    TScratchDir src, one, many;
    // The sizes grow from 90 x 70 to 168 x 112, so the files take different time and four workers
    // may finish them out of order. The check of the names below would notice if the report
    // followed that order.
    for (int i = 0; i < 7; ++i) WriteGradient(src / ("p" + std::to_string(i) + ".png"), 90 + i * 13, 70 + i * 7);
    const std::vector<std::string> actions = {"zoom(73)", "autocorrection", "rotate left", "resize(50,41)",
                                              "flip horizontal"};
    const TBatchReport r1 = RunBatch({src.Path().string(), one.Path().string(), "png", "png", actions, 1});
    const TBatchReport r4 = RunBatch({src.Path().string(), many.Path().string(), "png", "png", actions, 4});
    ASSERT_EQ(r1.Written(), 7);
    ASSERT_EQ(r4.Written(), 7);
    for (int i = 0; i < 7; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        EXPECT_EQ(r4.Results[std::size_t(i)].File, name);  // reported in list order
        // Compares whole files, not just pixels, so a worker disturbing another's picture or a
        // changed encoder setting would show.
        EXPECT_EQ(Bytes(one / name), Bytes(many / name)) << name;
    }
}

TEST(BatchRun, JobProblemsStopBeforeAnyFileIsTouched) {
    TScratchDir src, dst;
    WriteGradient(src / "a.jpg", 10, 10);
    const std::string s = src.Path().string(), d = dst.Path().string();
    struct Case {
        // Some rows hold texts that parse without complaint: "zoom(-50)" is a valid action text
        // elsewhere in these tests, but as part of a job it is refused. In the second row the
        // first action is fine, so all actions must be looked at before the first file is started.
        TBatchJob Job;
        const char* Message;  // part of the message
    } cases[] = {
        {{s, d, "jpg", "bmp", {}, 0}, "You must add at least one action"},
        {{s, d, "jpg", "bmp", {"convert", "zoom(1.5)"}, 0}, "zoom(1.5)"},
        {{s, d, "jpg", "bmp", {"zoom(-50)"}, 0}, "zoom(-50)"},
        {{s, d, "jpg", "bmp", {"resize(400,0)"}, 0}, "resize(400,0)"},
        {{s, "", "jpg", "bmp", {"convert"}, 0}, "destination"},
        {{"", d, "jpg", "bmp", {"convert"}, 0}, "source"},
        {{s, d + "/missing", "jpg", "bmp", {"convert"}, 0}, "does not exist"},
        {{s, d, "jpg", "xyz", {"convert"}, 0}, "xyz"},
        {{s + "/missing", d, "jpg", "bmp", {"convert"}, 0}, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            RunBatch(c.Job);
            // ADD_FAILURE, not FAIL, lets the remaining rows run. Only ELumivraError is caught, so
            // the conversion error of "zoom(1.5)" has to arrive as one too.
            ADD_FAILURE() << "no error";
        } catch (const ELumivraError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        // The rows share the destination folder, which must still be empty after each of them.
        EXPECT_TRUE(fs::is_empty(dst.Path()));
    }
}

TEST(BatchRun, SameResultNamesAndCancelling) {
    TScratchDir src, dst;
    // Each width belongs to one source file. "a.jpeg" sorts before "a.jpg", so a result 10 pixels
    // wide proves that the first in the list wrote a.bmp.
    WriteGradient(src / "a.jpeg", 10, 10);
    WriteGradient(src / "a.jpg", 12, 12);
    WriteGradient(src / "b.jpg", 14, 14);
    WriteGradient(src / "c.jpg", 16, 16);
    // a.jpeg and a.jpg would both become a.bmp: the first keeps it.
    TBatchReport r = RunBatch({src.Path().string(), dst.Path().string(), "jpg", "bmp", {"convert"}, 3});
    ASSERT_EQ(r.Results.size(), 4u);
    EXPECT_TRUE(r.Results[0].Ok);
    EXPECT_FALSE(r.Results[1].Ok);
    // The message of the refused file names the one that already has the result name.
    EXPECT_NE(r.Results[1].Message.find("a.jpeg"), std::string::npos);
    EXPECT_EQ(ReadPicture(dst / "a.bmp")[0].Bitmap.Width(), 10);

    // Cancelled after the first file: nothing further is started.
    TScratchDir dst2;
    // Set in the callback and read by the batch while it runs, possibly on another thread, hence
    // atomic.
    std::atomic<bool> cancel{false};
    TBatchCallbacks cb;
    cb.Cancel = &cancel;
    cb.OnFile = [&](const TBatchFileResult&, int, int, int) { cancel = true; };
    // One worker makes the outcome certain: no second file can be under way when the callback sets
    // the flag. Files that were not started are missing from the results, which is why there are
    // fewer than four.
    r = RunBatch({src.Path().string(), dst2.Path().string(), "jpg", "bmp", {"convert"}, 1}, cb);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Written(), 1);
    EXPECT_LT(r.Results.size(), 4u);
    EXPECT_EQ(FolderNames(dst2.Path()), (std::set<std::string>{"a.bmp"}));
}
