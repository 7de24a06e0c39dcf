// Commands over the painting engines: gradient and curve preset files, the gradient fill,
// curves and brush strokes on pictures.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "core/engines/GradientFill.h"
#include "core/engines/ZenthBrush.h"
#include "core/engines/ZenthCurve.h"
#include "core/engines/ZenthGradient.h"
#include "core/io/PictureIO.h"

namespace {

using namespace lumivra;

// Holds seven commands that read, write or apply gradient presets, curve presets and brush
// strokes. The parsers at the top turn words into numbers, points and colours and throw a usage
// error on bad text. Commands that paint share one path: read the first image, change it in
// memory, then write it as a single-image file. Because writing comes last, a malformed argument
// stops a command before its output is touched.
int ParseInt(const std::string& text, const char* what) {
    std::size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        // stoi throws both on text without a number and on overflow; zero marks either case for
        // the check below.
        used = 0;
    }
    // used counts the characters read, so "12abc" gives 2 of 5 and is refused instead of passing
    // as 12.
    if (used == 0 || used != text.size()) throw cli::EUsageError(std::string("not a number for ") + what + ": '" + text + "'");
    return v;
}

// "X,Y"
TPoint ParsePoint(const std::string& text) {
    // Splits at the first comma. "10,-5" gives 10 and -5; for "1,2,3" the rest "2,3" is refused by
    // ParseInt.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) throw cli::EUsageError("expected a point as X,Y: '" + text + "'");
    return {ParseInt(text.substr(0, comma), "x"), ParseInt(text.substr(comma + 1), "y")};
}

// "RRGGBB" or "#RRGGBB" as red, green, blue.
void ParseHex(std::string text, int& r, int& g, int& b) {
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    unsigned v = 0;
    int used = 0;
    // The %n stores how many characters were read and isn't counted in sscanf's result, hence the
    // comparison with 1. "12zz34" stops after 2 characters and fails.
    if (text.size() != 6 || std::sscanf(text.c_str(), "%6x%n", &v, &used) != 1 || used != 6)
        throw cli::EUsageError("expected a colour as RRGGBB: '" + text + "'");
    // "ff8000" gives 255, 128 and 0.
    r = int(v >> 16) & 0xFF, g = int(v >> 8) & 0xFF, b = int(v) & 0xFF;
}

TLayerBitmap ReadFirstImage(const std::string& path) {
    std::vector<TPictureImage> images = ReadPicture(path);
    if (images.empty()) throw ELumivraError("The file \"" + path + "\" holds no picture.");
    // The explicit move is needed because a member of a vector element isn't moved on return by
    // itself; without it the pixels would be copied.
    return std::move(images.front().Bitmap);
}

// Takes the bitmap by value so that callers can move theirs in and no pixels are copied.
void WriteImage(const std::string& path, TLayerBitmap bitmap) {
    std::vector<TPictureImage> images(1);
    images[0].Bitmap = std::move(bitmap);
    WritePicture(path, images);
}

int RunGradient(const std::vector<std::string>& args) {
    if (args.size() != 1) throw cli::EUsageError("expected one .grd file");
    TZenthGradient g;
    g.Load(args[0]);
    std::printf("Name: %s\nStops: %d\n", g.Name.c_str(), g.Count());
    for (const TGradientStop& s : g.Stops)
        std::printf("%d:%d:%02x%02x%02x\n", s.Position, s.Opacity, s.Red & 0xFF, s.Green & 0xFF, s.Blue & 0xFF);
    return 0;
}

int RunGradientMake(const std::vector<std::string>& args) {
    if (args.size() < 4) throw cli::EUsageError("expected a file, a name and at least two stops");
    TZenthGradient g;
    g.Name = args[1];
    // Drops whatever stops a new gradient starts with, so that the preset holds only those given.
    g.Stops.clear();
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& s = args[i];
        // The second search starts just after the first colon. In "50:255:ff0000" the colons are
        // at 2 and 6, giving position 50, opacity 255 and colour ff0000.
        const std::size_t c1 = s.find(':'), c2 = s.find(':', c1 == std::string::npos ? 0 : c1 + 1);
        if (c1 == std::string::npos || c2 == std::string::npos)
            throw cli::EUsageError("expected a stop as POSITION:OPACITY:RRGGBB: '" + s + "'");
        int r, gr, b;
        ParseHex(s.substr(c2 + 1), r, gr, b);
        // InsertStop takes the opacity last, after the colour, unlike the order in the text.
        g.InsertStop(ParseInt(s.substr(0, c1), "position"), r, gr, b, ParseInt(s.substr(c1 + 1, c2 - c1 - 1), "opacity"));
    }
    g.Save(args[0]);
    return 0;
}

int RunGradientFill(const std::vector<std::string>& args) {
    if (args.size() < 5 || args.size() > 7) throw cli::EUsageError("expected IN OUT KIND X1,Y1 X2,Y2 [GRD] [ALPHA]");
    TGradientKind kind;
    if (args[2] == "linear")
        kind = TGradientKind::Linear;
    else if (args[2] == "radial")
        kind = TGradientKind::Radial;
    else if (args[2] == "angular")
        kind = TGradientKind::Angular;
    else
        throw cli::EUsageError("the kind is linear, radial or angular");
    // Without a GRD argument the gradient is drawn as it is constructed. ALPHA is recognised by
    // its place, so it can be given only together with GRD.
    TZenthGradient g;
    if (args.size() > 5) g.Load(args[5]);
    const int alpha = args.size() > 6 ? ParseInt(args[6], "alpha") : 255;
    TLayerBitmap layer = ReadFirstImage(args[0]);
    // The points are parsed only here, after the input was read but still before anything is
    // written.
    DrawGradient(layer, g, kind, ParsePoint(args[3]), ParsePoint(args[4]), alpha);
    WriteImage(args[1], std::move(layer));
    return 0;
}

int RunCurve(const std::vector<std::string>& args) {
    if (args.size() != 1) throw cli::EUsageError("expected one .crv file");
    TZenthCurve c;
    c.LoadFromFile(args[0]);
    std::printf("Points: %d\n", c.Count());
    // Prints points in the X,Y form that curve-make accepts, so the listing can be fed back to it.
    for (const TCurvePoint& p : c.Points) std::printf("%d,%d\n", p.X, p.Y);
    return 0;
}

int RunCurveMake(const std::vector<std::string>& args) {
    if (args.size() < 2) throw cli::EUsageError("expected a file and the points");
    TZenthCurve c;
    // As with gradient stops, the points a new curve starts with must not mix with the given ones.
    c.Points.clear();
    for (std::size_t i = 1; i < args.size(); ++i) {
        const TPoint p = ParsePoint(args[i]);
        c.AddPoint(p.X, p.Y);
    }
    c.SaveToFile(args[0]);
    return 0;
}

int RunCurveApply(const std::vector<std::string>& args) {
    if (args.size() < 3 || args.size() > 4) throw cli::EUsageError("expected IN OUT CRV [rgb|red|green|blue]");
    TCurveChannel channel = TCurveChannel::RGB;
    if (args.size() == 4) {
        const std::string& ch = args[3];
        if (ch == "red")
            channel = TCurveChannel::Red;
        else if (ch == "green")
            channel = TCurveChannel::Green;
        else if (ch == "blue")
            channel = TCurveChannel::Blue;
        else if (ch != "rgb")
            throw cli::EUsageError("the channel is rgb, red, green or blue");
    }
    TZenthCurve c;
    c.LoadFromFile(args[2]);
    TLayerBitmap layer = ReadFirstImage(args[0]);
    // Gets just the colour bitmap; the layer's alpha is written back as it was read.
    ApplyCurve(layer.Colour, c, channel);
    WriteImage(args[1], std::move(layer));
    return 0;
}

int RunBrush(const std::vector<std::string>& args) {
    if (args.size() < 7)
        throw cli::EUsageError("expected IN OUT TIP MODE SIZE RRGGBB X,Y [X,Y...]");
    TZenthBrush brush;
    brush.FileName = args[2];
    brush.Mode = args[3];
    // The comparison is exact, so "color" in lower case is refused.
    if (brush.Mode != "Color" && brush.Mode != "Gradient" && brush.Mode != "Blur" && brush.Mode != "Sharpen")
        throw cli::EUsageError("the mode is Color, Gradient, Blur or Sharpen");
    const int size = ParseInt(args[4], "size");
    if (size < 1 || size > 200) throw cli::EUsageError("the size is 1..200");
    // One size sets both sides.
    brush.Width = brush.Height = size;
    int r, g, b;
    ParseHex(args[5], r, g, b);
    brush.Color = RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
    // Comes after the tip, mode, size and colour are set and before the first mark, so it works
    // with the final settings.
    brush.Prepare();
    TLayerBitmap layer = ReadFirstImage(args[0]);
    TPoint previous = ParsePoint(args[6]);
    // The stamp makes a single point leave a mark, as the loop below then has nothing to do.
    brush.Stamp(layer, previous.X, previous.Y);
    for (std::size_t i = 7; i < args.size(); ++i) {
        const TPoint p = ParsePoint(args[i]);
        brush.Stroke(layer, previous, p);
        // Each stroke starts where the last one ended: points A, B, C give a stamp at A, then
        // strokes A to B and B to C.
        previous = p;
    }
    WriteImage(args[1], std::move(layer));
    return 0;
}

// Each object below ties one command name to its function. The argument text is only shown to the
// user, so a change to what a function accepts must be repeated here by hand.
const cli::TRegistration regGradient{{"gradient", "FILE.grd", "Show the name and stops of a gradient preset", &RunGradient}};
const cli::TRegistration regGradientMake{{"gradient-make", "OUT.grd NAME POSITION:OPACITY:RRGGBB...",
                                          "Write a gradient preset from its stops", &RunGradientMake}};
const cli::TRegistration regGradientFill{{"gradient-fill", "IN OUT linear|radial|angular X1,Y1 X2,Y2 [GRD] [ALPHA]",
                                          "Fill a picture with a gradient dragged from X1,Y1 to X2,Y2",
                                          &RunGradientFill}};
const cli::TRegistration regCurve{{"curve", "FILE.crv", "Show the points of a curve preset", &RunCurve}};
const cli::TRegistration regCurveMake{{"curve-make", "OUT.crv X,Y...", "Write a curve preset from its points",
                                       &RunCurveMake}};
const cli::TRegistration regCurveApply{{"curve-apply", "IN OUT CRV [rgb|red|green|blue]",
                                        "Apply a curve preset to a picture", &RunCurveApply}};
const cli::TRegistration regBrush{{"brush", "IN OUT TIP Color|Gradient|Blur|Sharpen SIZE RRGGBB X,Y [X,Y...]",
                                   "Paint a brush stroke through the points", &RunBrush}};

} // namespace
