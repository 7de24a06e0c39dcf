// "web-save": Save for Web from the shell. The picture goes through the same preview round
// trip as in the editor's window (scratch file, size, decode), the size and the gauge text are
// printed, and the file the preview measured is written to OUT.
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliDrawing.h"
#include "cli/CliOptions.h"
#include "core/io/PictureFormats.h"
#include "core/io/WebSave.h"

namespace {

using namespace lumivra;

constexpr int kGaugeWidth = 81;  // the window's gauge, in pixels


// The index of a colour count in the window's list (2, 4, ..., 256).
int ColourIndex(const std::string& text) {
    // ParseWhole keeps the number within 2 to 256; the loop then wants an exact match with one of
    // the eight list entries. 16 gives index 3, while 100 is in range but matches nothing and ends
    // in the error below.
    const int n = cli::ParseWhole("--colors", text, 2, 256);
    for (int i = 0; i < 8; ++i)
        if (WebColourCount(i) == n) return i;
    throw cli::EUsageError("--colors expects 2, 4, 8, 16, 32, 64, 128 or 256, not \"" + text + "\"");
}

// Removes the scratch file however the command ends.
struct TScratch {
    std::string Path;
    ~TScratch() {
        // The error_code overload reports a failed removal in ec instead of throwing. An exception
        // leaving a destructor would terminate the program, and the file may not exist yet if the
        // preview failed early.
        std::error_code ec;
        std::filesystem::remove(Path, ec);
    }
};

int RunWebSave(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    TWebSaveSettings s;
    // As in "convert": JPEG is baseline with standard tables unless asked, PNG is true colour
    // unless a colour count is given.
    s.JpegHuffman = false;
    s.JpegProgressive = false;
    s.Png8 = false;
    // An explicit --format takes precedence over OUT's extension, so OUT may then have any name.
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop doesn't read it
        // again as a file or an option. An option at the very end has no value and is a usage
        // error.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--format") {
            const std::string& v = value();
            if (v == "gif") s.Format = TWebFormat::Gif;
            else if (v == "jpeg" || v == "jpg") s.Format = TWebFormat::Jpeg;
            else if (v == "png") s.Format = TWebFormat::Png;
            else throw cli::EUsageError("--format expects gif, jpeg or png, not \"" + v + "\"");
            formatGiven = true;
        } else if (a == "--quality") {
            s.JpegQuality = cli::ParseWhole(a, value(), 1, 100);
        } else if (a == "--smoothing") {
            s.JpegSmoothing = cli::ParseWhole(a, value(), 0, 100);
        } else if (a == "--progressive") {
            s.JpegProgressive = true;
        } else if (a == "--optimize") {
            s.JpegHuffman = true;
        } else if (a == "--colorspace") {
            s.JpegColourSpace = cli::ParseJpegColourSpace(value());
        } else if (a == "--colors") {
            // The format may still be open here, since --format can come later or be derived from
            // OUT. Both palette indexes are therefore set, and the one for the chosen format is
            // there whichever it turns out to be.
            s.GifColoursIndex = s.PngColoursIndex = ColourIndex(value());
            s.Png8 = true;
        } else if (a == "--filter") {
            s.PngFilter = cli::ParsePngRowFilter(value());
        } else if (a == "--compression") {
            s.PngCompression = cli::ParseWhole(a, value(), 0, 9);
        } else if (a == "--alpha") {
            s.PngAlpha = true;
        } else if (a == "--interlace") {
            s.GifInterlaced = true;
        } else if (a == "--transparent") {
            s.GifTransparent = true;
        } else if (a == "--limit") {
            s.LimitKb = cli::ParseWhole(a, value(), 1, 1 << 20);
        } else if (a.rfind("--", 0) == 0) {
            // Just a leading "--" marks an unknown option; an argument with a single dash, such as
            // "-x", is taken as a file name below.
            throw cli::EUsageError("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) throw cli::EUsageError("expected an input and an output file");
    if (!formatGiven) {
        // Settled after the whole command line is read, because OUT is known only then. This must
        // come before the scratch name is built, which takes its extension from s.Format.
        const std::string ext = LowerExtension(files[1]);
        if (ext == ".gif") s.Format = TWebFormat::Gif;
        else if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") s.Format = TWebFormat::Jpeg;
        else if (ext == ".png") s.Format = TWebFormat::Png;
        else throw cli::EUsageError("give --format gif, jpeg or png for an output file that is not .gif, .jpg or .png");
    }

    const std::vector<TPictureImage> images = ReadPicture(files[0]);
    // The process id in the name keeps two commands running at once from sharing a scratch file.
    // The object is declared before MakeWebPreview is called, so its destructor also cleans up
    // when the preview or the write to OUT throws.
    TScratch scratch{(std::filesystem::temp_directory_path() /
                      ("lumivra-web-" + std::to_string(::getpid()) + WebExtension(s.Format)))
                         .string()};
    // at(0) throws for a file that yields no images, where [0] would be undefined; main prints
    // that exception and returns 1.
    const TWebPreview preview = MakeWebPreview(images.at(0).Bitmap, s, scratch.Path);
    // OUT is written from the bytes held in memory, so it doesn't depend on the scratch file,
    // which goes away on return.
    WriteFileAtomically(files[1], preview.Bytes);

    const TWebGauge gauge = WebSizeGauge(preview.Size, s.LimitKb, kGaugeWidth);
    std::cout << "size: " << preview.Size << " bytes\n";
    std::cout << "gauge: " << gauge.Text;
    if (gauge.PastLimit)
        std::cout << " (past the limit of " << s.LimitKb << " Kb)\n";
    else
        std::cout << " (" << gauge.Length << " of " << kGaugeWidth << " pixels, limit " << s.LimitKb << " Kb)\n";
    return 0;
}

// The second text is the command's syntax: main prints it after the name in the help and again
// below a usage error, so it must be kept in step with the options parsed above.
const cli::TRegistration reg{{"web-save",
                              "IN OUT [--format gif|jpeg|png] [--quality Q] [--smoothing S] [--progressive] "
                              "[--optimize] [--colorspace rgb|gray|ycbcr|cmyk|ycbcrk] [--colors 2|4|..|256] "
                              "[--filter none|sub|paeth] [--compression 0..9] [--alpha] [--interlace] [--transparent] "
                              "[--limit KB]",
                              "Save for Web: write OUT as GIF, JPEG or PNG (PNG-8 with --colors, else PNG-24; "
                              "--alpha keeps a PNG-24's alpha) and print its size and the size gauge's text",
                              &RunWebSave}};

} // namespace
