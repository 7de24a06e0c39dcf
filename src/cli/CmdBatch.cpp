// "batch": applies a list of actions to every picture of a folder (the Batch window's run).
#include <charconv>
#include <iostream>

#include "cli/CliCommand.h"
#include "core/batch/BatchRunner.h"

namespace {

using namespace lumivra;

// Turns the command line into one TBatchJob, hands it to RunBatch with a callback that prints a
// line per file, then makes a summary and an exit code from the returned report. Options may stand
// anywhere; the words left over are, in order, the source folder, the destination folder and the
// actions. Options, word count and action names are checked before RunBatch starts, so a usage
// error comes before any picture is processed.
int RunBatchCommand(const std::vector<std::string>& args) {
    TBatchJob job;
    std::vector<std::string> plain;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances i past the value, so the loop doesn't read it again as an option or a folder; a
        // stays bound to the option, which the error message names.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--allow") {
            job.Allow = value();
        } else if (a == "--format") {
            job.Format = value();
        } else if (a == "--jobs") {
            const std::string& v = value();
            int n = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // from_chars stops at the first character that is no digit, so "8x" leaves end short
            // of the text's end and is refused, like "" and "300".
            if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 256)
                throw cli::EUsageError("--jobs expects a whole number from 1 to 256, not \"" + v + "\"");
            job.Jobs = n;
        } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
            throw cli::EUsageError("unknown option " + a);
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() < 2) throw cli::EUsageError("expected a source folder, a destination folder and actions");
    job.SourceFolder = plain[0];
    job.DestFolder = plain[1];
    job.Actions.assign(plain.begin() + 2, plain.end());
    if (job.Actions.empty()) throw cli::EUsageError("You must add at least one action");
    // The parsed action is dropped here: the job carries the texts, and this pass only refuses
    // unknown ones early.
    for (const std::string& text : job.Actions)
        if (ParseBatchAction(text).Kind == TBatchActionKind::Unknown)
            throw cli::EUsageError("unknown action \"" + text +
                                   "\" (zoom(P), autocorrection, \"rotate left\", \"rotate right\", "
                                   "\"flip horizontal\", \"flip vertical\", convert, resize(W,H))");

    TBatchCallbacks cb;
    cb.OnFile = [](const TBatchFileResult& r, int, int, int) {
        if (r.Ok)
            std::cout << "ok     " << r.File << " -> " << r.Output << " (" << r.Width << " x " << r.Height << ")\n";
        else
            std::cout << "FAILED " << r.File << ": " << r.Message << "\n";
        // Flushed per file so that progress shows at once even when the output is piped.
        std::cout.flush();
    };
    const TBatchReport report = RunBatch(job, cb);
    if (report.Total == 0)
        std::cout << "batch: no " << job.Allow << " files in " << job.SourceFolder << "\n";
    else
        std::cout << "batch: " << report.Written() << " written, " << report.Failed() << " failed, of "
                  << report.Total << " files\n";
    // A folder without matching files is no failure: with nothing failed or cancelled the exit
    // code is 0.
    return report.Failed() > 0 || report.Cancelled ? 1 : 0;
}

const cli::TRegistration reg{
    {"batch", "SRC DST [--allow jpg] [--format jpg] [--jobs N] ACTION...",
     "Apply actions (zoom(P), autocorrection, \"rotate left\", \"rotate right\", \"flip horizontal\", "
     "\"flip vertical\", convert, resize(W,H)) in order to every SRC picture of the allowed format and write "
     "each to DST under its base name; files run in parallel (--jobs, default one per core); exit 1 when any "
     "file failed",
     &RunBatchCommand}};

} // namespace
