// "tool": runs a canvas tool on image 0 of a picture with a press, moves and a release, as
// the editor's mouse would, through the same tool objects.
//
//   lumivra-cli tool NAME IN OUT [--shape S] [--mask-in M] [--mask-out M] [--shift|--alt|--ctrl]
//                    [--fixed W,H] [--tolerance T] [--color RRGGBB] [--alpha A]
//                    [--kind linear|radial|angular] [--gradient FILE.grd]
//                    [--tip FILE] [--mode M] [--size S] [--opacity O] [--jitter J] [--spacing S]
//                    X,Y [X,Y ...]
//
// The painting tools paint in --color (the foreground colour, black by default) with --alpha
// ("iAlpha", 255); "Gradient" fills with --gradient (the default gradient without one) in
// --kind; "Brush" paints with the tip picture --tip in --mode (Color, Gradient, Blur,
// Sharpen; Gradient mode runs through --gradient), --size pixels square; "ColorPicker"
// prints the picked colour as "color: rrggbb".
//
// The selection mask is read from and written to 8-bit greyscale PNG files (0 unselected,
// 255 selected). Each history entry the run records is printed as "history: NAME", then the
// picture's size and the layer's offset (what the Move tool changes).
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <cstdio>
#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliDrawing.h"
#include "core/engines/ZenthBrush.h"
#include "core/engines/ZenthGradient.h"
#include "core/io/PictureFormats.h"
#include "core/io/PictureIO.h"
#include "core/picture/Compositor.h"
#include "core/picture/PicSheet.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/ToolRegistry.h"
#include "core/tools/ToolScript.h"

namespace {

using namespace lumivra;

// The tools the command runs, and what ends each one's work after the release. A tool of
// the registry gets a row here when it can run without a view.
struct TCliTool {
    const char* Name;
    TToolFinish Finish;
};

const TCliTool kCliTools[] = {
    {"Select", TToolFinish::None},
    {"Lasso", TToolFinish::None},
    {"PLasso", TToolFinish::DoubleClick},
    {"MagicWand", TToolFinish::None},
    {"Crop", TToolFinish::ChangeTool},
    {"Move", TToolFinish::None},
    {"Pencil", TToolFinish::None},
    {"Line", TToolFinish::None},
    {"Paint", TToolFinish::None},
    {"Gradient", TToolFinish::None},
    {"ColorPicker", TToolFinish::None},
    {"Brush", TToolFinish::None},
    {"Text", TToolFinish::None},
    {"Shape", TToolFinish::None},
};

const TCliTool* FindCliTool(const std::string& name) {
    for (const TCliTool& t : kCliTools)
        if (name == t.Name) return &t;
    return nullptr;
}

// A document host that answers every question Yes, so a crop is applied.
struct TCliDocumentHost : TSilentDocumentHost {
    bool Confirm(const std::string&) override { return true; }
};


TPoint ParsePoint(const std::string& option, const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) throw cli::EUsageError(option + " expects X,Y, not \"" + text + "\"");
    return {cli::ParseWhole(option, text.substr(0, comma), -1000000, 1000000),
            cli::ParseWhole(option, text.substr(comma + 1), -1000000, 1000000)};
}

// "RRGGBB" or "#RRGGBB".
TColor ParseColour(const std::string& option, std::string text) {
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    unsigned v = 0;
    int used = 0;
    if (text.size() != 6 || std::sscanf(text.c_str(), "%6x%n", &v, &used) != 1 || used != 6)
        throw cli::EUsageError(option + " expects a colour as RRGGBB, not \"" + text + "\"");
    return RGB(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

std::string ColourText(TColor c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}

bool LooksLikePoint(const std::string& s) {
    return !s.empty() && s.find(',') != std::string::npos && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-');
}

// --- 8-bit greyscale PNG for the masks

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    PutU32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

void WriteMaskPng(const std::string& path, const TByteMap& mask) {
    const int w = mask.Width(), h = mask.Height();
    std::vector<std::uint8_t> raw;
    raw.reserve(std::size_t(w + 1) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no row filter
        for (int x = 0; x < w; ++x) raw.push_back(mask.Row(y)[x] ? 255 : 0);
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK)
        throw ELumivraError(path + ": the mask could not be compressed");
    packed.resize(size);
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    PutU32(ihdr, std::uint32_t(w));
    PutU32(ihdr, std::uint32_t(h));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit greyscale, deflate, no filter, no interlace
    PutChunk(out, "IHDR", ihdr);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    WriteFileAtomically(path, out);
}

// Any picture file: a pixel is selected where its colour is not black.
void ReadMask(const std::string& path, TSelection& sel) {
    const std::vector<TPictureImage> images = ReadPicture(path);
    const TRaster& c = images.front().Bitmap.Colour;
    if (c.Width() != sel.Width() || c.Height() != sel.Height())
        throw ELumivraError(path + ": the mask is " + std::to_string(c.Width()) + " x " + std::to_string(c.Height()) +
                            ", the picture " + std::to_string(sel.Width()) + " x " + std::to_string(sel.Height()));
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const std::uint8_t* p = c.Pixel(x, y);
            sel.Set(x, y, (p[0] | p[1] | p[2]) ? 255 : 0);
        }
    sel.UpdateFromMask();
}

int RunTool(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::optional<std::string> maskIn, maskOut;
    TToolScript script;
    THeadlessToolHost host;
    TZenthBrush brush;
    TZenthGradient gradient;
    std::optional<std::string> tip, gradientFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--shift") script.Keys |= ssShift;
        else if (a == "--alt") script.Keys |= ssAlt;
        else if (a == "--ctrl") script.Keys |= ssCtrl;
        else if (a == "--mask-in") maskIn = value();
        else if (a == "--mask-out") maskOut = value();
        else if (a == "--shape") {
            script.Shape = value();
            if (script.Shape != "Rectangle" && script.Shape != "Oval" && script.Shape != "HLine" && script.Shape != "VLine")
                throw cli::EUsageError("--shape is Rectangle, Oval, HLine or VLine, not \"" + script.Shape + "\"");
        } else if (a == "--fixed") {
            const TPoint p = ParsePoint(a, value());
            if (p.X < 0 || p.Y < 0) throw cli::EUsageError("--fixed expects sizes of 0 or more");
            host.ToolOptions.FixedWidth = p.X;
            host.ToolOptions.FixedHeight = p.Y;
        } else if (a == "--tolerance") {
            host.ToolOptions.MagicWandTolerance = host.ToolOptions.FillTolerance = cli::ParseWhole(a, value(), 0, 255);
        } else if (a == "--color") {
            host.Fore = ParseColour(a, value());
        } else if (a == "--alpha") {
            host.Alpha = cli::ParseWhole(a, value(), 0, 255);
        } else if (a == "--kind") {
            const std::string k = value();
            const char* kinds[] = {"linear", "radial", "angular"};
            const auto it = std::find(std::begin(kinds), std::end(kinds), k);
            if (it == std::end(kinds)) throw cli::EUsageError("--kind is linear, radial or angular, not \"" + k + "\"");
            host.ToolOptions.GradientKind = int(it - std::begin(kinds));
        } else if (a == "--gradient") {
            gradientFile = value();
        } else if (a == "--tip") {
            tip = value();
        } else if (a == "--mode") {
            brush.Mode = value();
            if (brush.Mode != "Color" && brush.Mode != "Gradient" && brush.Mode != "Blur" && brush.Mode != "Sharpen")
                throw cli::EUsageError("--mode is Color, Gradient, Blur or Sharpen, not \"" + brush.Mode + "\"");
        } else if (a == "--size") {
            brush.Width = brush.Height = cli::ParseWhole(a, value(), 1, 200);
        } else if (a == "--opacity") {
            brush.Opacity = std::uint8_t(cli::ParseWhole(a, value(), 1, 255));
        } else if (a == "--jitter") {
            brush.Jitter = std::uint8_t(cli::ParseWhole(a, value(), 0, 20));
        } else if (a == "--spacing") {
            brush.Spacing = cli::ParseWhole(a, value(), 1, 20);
        } else if (a.size() > 1 && a[0] == '-' && !LooksLikePoint(a)) {
            throw cli::EUsageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 4) throw cli::EUsageError("expected NAME IN OUT and at least one point X,Y");
    const TCliTool* tool = FindCliTool(positional[0]);
    if (!tool) {
        std::string names;
        for (const TCliTool& t : kCliTools) names += std::string(names.empty() ? "" : ", ") + t.Name;
        throw cli::EUsageError("unknown tool \"" + positional[0] + "\" (tools: " + names + ")");
    }
    script.Tool = tool->Name;
    script.Finish = tool->Finish;
    for (std::size_t i = 3; i < positional.size(); ++i) script.Points.push_back(ParsePoint("a point", positional[i]));
    if (gradientFile) gradient.Load(*gradientFile);
    host.GradientEngine = &gradient;
    if (script.Tool == "Brush") {
        if (!tip) throw cli::EUsageError("the Brush needs a tip picture (--tip FILE)");
        brush.FileName = *tip;
        brush.Color = host.Fore;
        if (gradientFile) brush.Gradient.Assign(gradient);
        brush.Prepare();
        host.BrushEngine = &brush;
    }

    TCliDocumentHost docHost;
    TPicSheet doc(&docHost);
    std::vector<TPictureImage> images = ReadPicture(positional[1]);
    TLayer layer;
    layer.Name = "Background";
    layer.Bitmap = std::move(images.front().Bitmap);
    doc.Pic.Layers.Append(std::move(layer));
    if (maskIn) ReadMask(*maskIn, doc.Pic.Selection());
    doc.FileName = positional[1];
    doc.RecordAction(doc.FileName, false);
    const int before = doc.History.Count();

    RunToolScript(doc, host, script);

    for (int i = before; i < doc.History.Count(); ++i) std::cout << "history: " << doc.History.Entry(i).Name << "\n";
    if (script.Tool == "ColorPicker") std::cout << "color: " << ColourText(host.Fore) << "\n";
    WritePicture(positional[2], SingleImage(FlattenForSaving(doc.Pic.Layers)));
    if (maskOut) WriteMaskPng(*maskOut, doc.Pic.Selection().Mask());
    std::cout << "size: " << doc.Pic.Width() << "x" << doc.Pic.Height() << "\n";
    // The picture file holds the layer's pixels; where the layer now sits is told here.
    const TLayer& moved = doc.Pic.CurrentLayer();
    std::cout << "layer-offset: " << moved.PosX << "," << moved.PosY << "\n";
    return 0;
}

const cli::TRegistration reg{
    {"tool",
     "NAME IN OUT [--shape S] [--mask-in M] [--mask-out M] [--shift|--alt|--ctrl] [--fixed W,H] [--tolerance T] "
     "[--color RRGGBB] [--alpha A] [--kind linear|radial|angular] [--gradient GRD] [--tip FILE] "
     "[--mode Color|Gradient|Blur|Sharpen] [--size S] [--opacity O] [--jitter J] [--spacing S] X,Y [X,Y ...]",
     "Run a canvas tool (Select, Lasso, PLasso, MagicWand, Crop, Move, Pencil, Line, Paint, Gradient, ColorPicker, "
     "Brush) with a press, moves and a release",
     &RunTool}};

} // namespace
