/*
 * Applies a list of text actions to the pictures of one folder and writes the results to another,
 * using several threads. RunBatch parses and checks the whole job first, and a bad job throws
 * before any picture is read. It then lists the files, settles their result names and lets the
 * workers take indexes from a shared counter. ProcessFile reads, changes and writes one picture
 * and turns its failures into a message, so the rest of the batch goes on. Finished results wait
 * under a mutex until they can be reported in list order.
 */
#include "core/batch/BatchRunner.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "core/Errors.h"
#include "core/effects/BitmapFX.h"
#include "core/effects/TokenReader.h"
#include "core/io/PictureFormats.h"
#include "core/io/PictureIO.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Resample.h"
#include "core/pixels/Transform.h"

namespace lumivra {

namespace fs = std::filesystem;

namespace {

// The cast matters for bytes above 127: where char is signed they would be negative, and tolower
// is undefined for such values.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The extensions a format name of the "Allow formats:" list stands for.
std::vector<std::string> AllowedExtensions(const std::string& allow) {
    // Case and one leading dot make no difference: ".JPG" becomes "jpg" and allows all three JPEG
    // extensions. A name without a row below stands for itself, so "png" allows ".png".
    std::string a = Lower(allow);
    if (!a.empty() && a[0] == '.') a.erase(0, 1);
    if (a == "jpg" || a == "jpeg") return {".jpg", ".jpeg", ".jpe"};
    if (a == "tiff" || a == "tif") return {".tiff", ".tif"};
    return {"." + a};
}

std::string PathIn(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

// Rethrowing is the way to get at the type behind an exception_ptr. bad_alloc must be caught
// before std::exception, its base, or its own message would never be used.
std::string DescribeFailure(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        return "not enough memory for this picture";
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

// One file: read image 0, apply the actions in order, write the result.
TBatchFileResult ProcessFile(const TBatchJob& job, const std::vector<TBatchAction>& actions,
                             const std::string& file, const std::string& output) {
    TBatchFileResult r;
    r.File = file;
    r.Output = output;
    // Nothing may escape from here: the function runs on worker threads, where an uncaught
    // exception would end the program.
    try {
        std::vector<TPictureImage> images = ReadPicture(PathIn(job.SourceFolder, file));
        if (images.empty() || images[0].Bitmap.Empty()) throw ELumivraError("the file holds no picture");
        TLayerBitmap picture = std::move(images[0].Bitmap);
        // The bitmap has been moved out, so this frees the file's other images before the actions
        // need memory.
        images.clear();
        for (const TBatchAction& a : actions) ApplyBatchAction(a, picture);
        if (picture.Empty()) throw ELumivraError("the actions leave no picture to write");
        // The size must be read before the bitmap is moved into the result list below.
        r.Width = picture.Width();
        r.Height = picture.Height();
        std::vector<TPictureImage> result;
        result.push_back({std::move(picture), 0});
        WritePicture(PathIn(job.DestFolder, output), result);
        // Reached when WritePicture has returned, so a failed write goes to the catch block and
        // leaves a message instead.
        r.Ok = true;
    } catch (...) {
        r.Message = DescribeFailure(std::current_exception());
    }
    return r;
}

} // namespace

const std::vector<std::string>& BatchDefaultActions() {
    // These texts are also keys: BatchActionText compares against "zoom", "auto correction" and
    // "resize image" literally, so renaming one here needs the same change there. The others pass
    // through unchanged and are read by ParseBatchAction as they stand.
    static const std::vector<std::string> list = {"zoom",         "auto correction", "rotate left", "rotate right",
                                                  "flip horizontal", "flip vertical", "convert",     "resize image"};
    return list;
}

std::string BatchActionText(const std::string& defaultAction, const std::vector<std::string>& typed) {
    // A missing value becomes empty text instead of reading past the end. "resize image" with 640
    // and 480 gives "resize(640,480)"; "zoom" with nothing typed gives "zoom()".
    auto arg = [&typed](std::size_t i) { return i < typed.size() ? typed[i] : std::string(); };
    if (defaultAction == "zoom") return "zoom(" + arg(0) + ")";
    if (defaultAction == "auto correction") return "autocorrection";
    if (defaultAction == "resize image") return "resize(" + arg(0) + "," + arg(1) + ")";
    return defaultAction;
}

TBatchAction ParseBatchAction(const std::string& text) {
    TBatchAction a;
    a.Text = text;
    // The first token picks the action and the second its direction, both without regard to case,
    // as in "Rotate Left". A text that fits no branch raises no error here; Kind just keeps its
    // initial value.
    const std::string name = Lower(Token(text, 1));
    const std::string qualifier = Lower(Token(text, 2));
    try {
        if (name == "zoom") {
            a.Kind = TBatchActionKind::Zoom;
            a.Arg1 = Argument(text, 1);
        } else if (name == "resize") {
            a.Kind = TBatchActionKind::Resize;
            a.Arg1 = Argument(text, 1);
            a.Arg2 = Argument(text, 2);
        } else if (name == "autocorrection") {
            a.Kind = TBatchActionKind::AutoCorrection;
        } else if (name == "rotate" && qualifier == "left") {
            a.Kind = TBatchActionKind::RotateLeft;
        } else if (name == "rotate" && qualifier == "right") {
            a.Kind = TBatchActionKind::RotateRight;
        } else if (name == "flip" && qualifier == "horizontal") {
            a.Kind = TBatchActionKind::FlipHorizontal;
        } else if (name == "flip" && qualifier == "vertical") {
            a.Kind = TBatchActionKind::FlipVertical;
        } else if (name == "convert") {
            a.Kind = TBatchActionKind::Convert;
        }
    } catch (const EConvertError& e) {
        // Rethrown with the action's text in front, so that the user can tell which entry of the
        // list has the bad number.
        throw EConvertError("Action " + text + ": " + e.what());
    }
    return a;
}

void ApplyBatchAction(const TBatchAction& action, TLayerBitmap& picture) {
    switch (action.Kind) {
    case TBatchActionKind::Zoom: {
        const double p = action.Arg1;
        // Arg1 is a percentage: 1000 x 600 at 50 gives 500 x 300. The sizes are long long so that
        // a huge percentage can be checked before it is narrowed to int. A small one can round to
        // 0, as 10 pixels at 1 percent do; the size check is then skipped and the 0 goes on to
        // Resample.
        const long long w = RoundEven(double(picture.Width()) * p / 100.0);
        const long long h = RoundEven(double(picture.Height()) * p / 100.0);
        if (w > 0 && h > 0) CheckRasterSize(w, h);
        // The clamp keeps both sides within int, and the lower bound of -1 lets a size that isn't
        // positive stay so.
        Resample(picture, picture, int(std::clamp<long long>(w, -1, kMaxRasterSide)),
                 int(std::clamp<long long>(h, -1, kMaxRasterSide)), TResampleFilter::Lanczos3);
        break;
    }
    case TBatchActionKind::Resize:
        if (action.Arg1 > 0 && action.Arg2 > 0) CheckRasterSize(action.Arg1, action.Arg2);
        Resample(picture, picture, action.Arg1, action.Arg2, TResampleFilter::Lanczos3);
        break;
    case TBatchActionKind::AutoCorrection: AutoContrast(picture.Colour); break;
    // The batch actions keep their long-standing mapping: "rotate left" makes the main
    // window's Rotate Right turn (a quarter clockwise) and "rotate right" its Rotate Left
    // turn, so saved action lists give the pictures they always gave.
    case TBatchActionKind::RotateLeft: RotateQuarters(picture, 1); break;
    case TBatchActionKind::RotateRight: RotateQuarters(picture, -1); break;
    case TBatchActionKind::FlipHorizontal: FlipHorizontal(picture); break;
    case TBatchActionKind::FlipVertical: FlipVertical(picture); break;
    // Converting needs no pixel work: the format comes from job.Format, through the result name.
    case TBatchActionKind::Convert:
    case TBatchActionKind::Unknown: break;
    }
}

std::vector<std::string> ListBatchFiles(const std::string& folder, const std::string& allow) {
    const std::vector<std::string> exts = AllowedExtensions(allow);
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) throw ELumivraError("The source folder " + folder + " cannot be read: " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw ELumivraError("The source folder " + folder + " cannot be read: " + ec.message());
        // A separate error code, so that one entry whose type cannot be read is skipped and the
        // listing carries on.
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        const std::string ext = LowerExtension(name);
        if (std::find(exts.begin(), exts.end(), ext) != exts.end()) names.push_back(name);
    }
    // Directory order is unspecified, so the sort makes runs repeatable, and RunBatch relies on it
    // to decide which file keeps a shared result name. Case is ignored first, then settles ties:
    // "a.png" comes before "B.png", and "A.png" before "a.png".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

std::string BatchOutputName(const std::string& fileName, const std::string& format) {
    // The last dot counts: "a.b.jpg" written as png becomes "a.b.png". A name without a dot just
    // gets the extension added.
    const std::size_t dot = fileName.rfind('.');
    return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + "." + format;
}

int BatchProgress(int i, int n) {
    // Also avoids dividing by zero for a single file. i counts from 0, so with 5 files index 2
    // gives 50 and index 4 gives 100.
    if (n <= 1) return 100;
    return int(RoundEven(double(i) * 100.0 / double(n - 1)));
}

int TBatchReport::Failed() const {
    // Counts delivered results. After a cancelled run, files that were not reached are in neither
    // Failed nor Written, while Total still includes them.
    return int(std::count_if(Results.begin(), Results.end(), [](const TBatchFileResult& r) { return !r.Ok; }));
}

int TBatchReport::Written() const { return int(Results.size()) - Failed(); }

TBatchReport RunBatch(const TBatchJob& job, const TBatchCallbacks& callbacks) {
    // --- the job itself, checked before any file is touched
    if (job.Actions.empty()) throw ELumivraError("You must add at least one action");
    std::vector<TBatchAction> actions;
    for (const std::string& text : job.Actions) {
        TBatchAction a = ParseBatchAction(text);
        // Checked here because these sizes would fail for every file in the same way.
        if ((a.Kind == TBatchActionKind::Zoom && a.Arg1 <= 0) ||
            (a.Kind == TBatchActionKind::Resize && (a.Arg1 <= 0 || a.Arg2 <= 0)))
            throw ELumivraError("The action " + text + " leaves no picture: sizes must be above 0");
        actions.push_back(std::move(a));
    }
    if (job.SourceFolder.empty()) throw ELumivraError("Choose a source folder");
    if (job.DestFolder.empty()) throw ELumivraError("Choose a destination folder");
    std::string format = job.Format;
    if (!format.empty() && format[0] == '.') format.erase(0, 1);
    // The lookup takes a file name, hence the made-up "x." in front. A format without Encode can't
    // be written and is refused.
    const TPictureFormat* out = FindPictureFormat("x." + format);
    if (format.empty() || !out || !out->Encode)
        throw ELumivraError("Pictures cannot be written in the format \"" + job.Format + "\"");
    std::error_code ec;
    if (!fs::is_directory(job.DestFolder, ec))
        throw ELumivraError("The destination folder " + job.DestFolder + " does not exist");
    const std::vector<std::string> files = ListBatchFiles(job.SourceFolder, job.Allow);

    TBatchReport report;
    const int n = int(files.size());
    report.Total = n;
    if (n == 0) return report;

    // Two sources with the same base name (a.jpg and a.jpeg, or A.jpg and a.JPG on a file
    // system that tells them apart) would write the same result: the first one in list order
    // keeps it, the others are reported.
    std::vector<std::string> outputs(static_cast<std::size_t>(n));
    // An empty entry means the file is not finished yet; deliver stops at the first one it meets.
    std::vector<std::optional<TBatchFileResult>> results(static_cast<std::size_t>(n));
    std::map<std::string, std::string> claimed;
    for (int i = 0; i < n; ++i) {
        const std::string& f = files[std::size_t(i)];
        outputs[std::size_t(i)] = BatchOutputName(f, format);
        // emplace leaves an existing entry alone, so pos->second is still the first source that
        // claimed the name. Filling in the result now makes the workers skip this file.
        auto [pos, fresh] = claimed.emplace(outputs[std::size_t(i)], f);
        if (!fresh) {
            TBatchFileResult r;
            r.File = f;
            r.Output = outputs[std::size_t(i)];
            r.Message = "not written: " + pos->second + " has the same result name " + r.Output;
            results[std::size_t(i)] = std::move(r);
        }
    }

    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1. The
    // next line drops threads that would have no file to work on.
    unsigned workers = job.Jobs > 0 ? unsigned(job.Jobs) : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min<unsigned>(workers, unsigned(n));

    std::atomic<int> next{0};
    std::mutex mutex;       // guards results, delivered and the callback
    int delivered = 0;      // results handed to OnFile, in list order
    // If file 2 finishes before files 0 and 1, its result waits here until theirs are in. OnFile
    // runs with the mutex held and often on a worker thread: calls never overlap, but a slow
    // callback holds up the other workers.
    auto deliver = [&] {    // called with mutex held
        while (delivered < n && results[std::size_t(delivered)]) {
            const int i = delivered++;
            report.Results.push_back(*results[std::size_t(i)]);
            if (callbacks.OnFile) callbacks.OnFile(report.Results.back(), i, n, BatchProgress(i, n));
        }
    };
    auto work = [&] {
        // Progress of the pixel routines belongs to the thread that installed the hook.
        TMutedProgress muted;
        for (;;) {
            // Cancel is looked at before an index is taken, never after. A file already begun is
            // finished, and since indexes are handed out in sequence, the results form an unbroken
            // run from the start of the list.
            if (callbacks.Cancel && callbacks.Cancel->load()) return;
            const int i = next.fetch_add(1);
            if (i >= n) return;
            bool skip;
            {
                // The lock covers just this look-up. Holding it during ProcessFile would make the
                // pictures run one after another.
                std::lock_guard<std::mutex> lock(mutex);
                skip = results[std::size_t(i)].has_value();
            }
            TBatchFileResult r;
            if (!skip) r = ProcessFile(job, actions, files[std::size_t(i)], outputs[std::size_t(i)]);
            std::lock_guard<std::mutex> lock(mutex);
            if (!skip) results[std::size_t(i)] = std::move(r);
            deliver();
        }
    };
    std::vector<std::thread> pool;
    try {
        // Counting starts at 1 because the calling thread runs work() too: 4 workers mean 3 new
        // threads.
        for (unsigned t = 1; t < workers; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones started (and this one) do the work.
    }
    work();
    // The threads use this function's locals by reference, so they must all have ended before it
    // returns; destroying an unjoined thread would also terminate the program.
    for (std::thread& t : pool) t.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        deliver();
    }
    // Judged by the results and not by the flag: a cancel that arrives after the last file was
    // taken doesn't mark the run as cancelled.
    report.Cancelled = int(report.Results.size()) < n;
    return report;
}

} // namespace lumivra
