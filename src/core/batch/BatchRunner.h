#pragma once
// Batch processing: one list of actions applied to every picture file of a folder, each
// result written under the same base name into another folder in a chosen format.
//
// Actions are short texts, as the Batch window stores them: zoom(150), autocorrection,
// rotate left, rotate right, flip horizontal, flip vertical, convert, resize(400,300). They
// are read with the token reader: token 1 is the action's name, token 2 its qualifier, and
// the numbers are Argument(text, 1) and Argument(text, 2) (missing ones are 0).
//
// The files run in parallel, one per worker thread; each file's result depends only on the
// file and the actions, so any number of workers writes the same bytes. A file that cannot
// be read or written is reported and the run goes on with the next one; results are written
// through a temporary file and a rename, so no output is ever half-written.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"

namespace lumivra {

// The Batch window's list of default actions, in order.
const std::vector<std::string>& BatchDefaultActions();

// The text stored for a dropped default action. typed holds the texts typed into its input
// boxes, unchanged (zoom: the percentage; resize image: width, height). Unknown defaults are
// stored as they are.
std::string BatchActionText(const std::string& defaultAction, const std::vector<std::string>& typed = {});

enum class TBatchActionKind {
    Zoom,
    AutoCorrection,
    RotateLeft,
    RotateRight,
    FlipHorizontal,
    FlipVertical,
    Resize,
    Convert,   // changes nothing: the run only writes the new format
    Unknown,   // any other text: changes nothing either
};

struct TBatchAction {
    TBatchActionKind Kind = TBatchActionKind::Unknown;
    int Arg1 = 0;  // zoom: percent; resize: width
    int Arg2 = 0;  // resize: height
    std::string Text;
};

// Reads one action text. A number holding a "." (zoom(1.5)) throws EConvertError naming the
// action.
TBatchAction ParseBatchAction(const std::string& text);

// Applies one action to a picture (colour and alpha). Zoom and resize resample with the
// Lanczos-3 filter; zoom rounds width x p / 100 and height x p / 100 to the nearest integer.
// A size past the raster limits throws ESizeError; a size of 0 or less empties the picture.
void ApplyBatchAction(const TBatchAction& action, TLayerBitmap& picture);

// The files of folder whose extension is the allowed format (any letter case; "jpg" also
// takes .jpeg and .jpe, "tiff" also .tif), sorted by name without regard to letter case.
// Hidden files and sub-folders are left out. Throws ELumivraError when the folder cannot be
// read.
std::vector<std::string> ListBatchFiles(const std::string& folder, const std::string& allow);

// The output name of a source file: its name up to its last "." (a.b.jpg gives a.b), then
// "." and the format: a.b.bmp.
std::string BatchOutputName(const std::string& fileName, const std::string& format);

// The progress shown after the file at index i (from 0) of n is done: i x 100 / (n - 1)
// rounded to the nearest integer, 100 when n is 1. Below 100 the bar shows it; at 100 it is
// hidden.
int BatchProgress(int i, int n);

struct TBatchJob {
    std::string SourceFolder;
    std::string DestFolder;
    std::string Allow = "jpg";    // the source files' format
    std::string Format = "jpg";   // the results' format (extension without the dot)
    std::vector<std::string> Actions;
    int Jobs = 0;                 // worker threads; 0 = one per core
};

struct TBatchFileResult {
    std::string File;     // source file name (no folder)
    std::string Output;   // output file name (no folder)
    bool Ok = false;
    std::string Message;  // why the file failed
    int Width = 0;        // size of the written picture
    int Height = 0;
};

struct TBatchReport {
    int Total = 0;                          // files that matched
    std::vector<TBatchFileResult> Results;  // the files done, in list order
    bool Cancelled = false;                 // the run stopped before every file was done
    int Failed() const;
    int Written() const;
};

struct TBatchCallbacks {
    // Called once per file in list order (index from 0, of total), with the progress value
    // of BatchProgress. Calls come from the runner's worker threads, one at a time.
    std::function<void(const TBatchFileResult& result, int index, int total, int progress)> OnFile;
    // When it becomes true, no further file is started; files already started finish.
    const std::atomic<bool>* Cancel = nullptr;
};

// Checks the job, then runs it. Problems of the job itself throw ELumivraError before any
// file is touched: an empty action list ("You must add at least one action"), an action
// that cannot be read, a zoom or resize that leaves no picture, a folder that is not given
// or cannot be read, or a format that cannot be written. Problems of single files are
// reported in the results.
TBatchReport RunBatch(const TBatchJob& job, const TBatchCallbacks& callbacks = {});

} // namespace lumivra
