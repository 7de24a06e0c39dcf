// "colour": converts a colour between the forms the colour selector shows.
#include <cstdio>
#include <iostream>

#include "cli/CliCommand.h"
#include "core/effects/TokenReader.h"
#include "core/pixels/ColourSpace.h"

namespace {

using namespace lumivra;

// Reads three components from a single R,G,B argument, converts them to each colour form and
// prints one line per form. CMYK, HSB and XYZ are computed from RGB, while LAB is computed from
// the unrounded XYZ values; rounding happens only in the printing.
int RunColour(const std::vector<std::string>& args) {
    if (args.size() != 1) throw cli::EUsageError("expected one colour as R,G,B");
    // The mask keeps the low eight bits, so 300 becomes 44 and each component fits the two hex
    // digits below.
    const int r = Argument(args[0], 0) & 0xFF, g = Argument(args[0], 1) & 0xFF, b = Argument(args[0], 2) & 0xFF;
    int c, m, y, k, h, s, v;
    RgbToCmyk(r, g, b, c, m, y, k);
    RgbToHsv(r, g, b, h, s, v);
    double X, Y, Z;
    RgbToXyz(r, g, b, X, Y, Z);
    std::uint8_t L, A, B;
    XyzToLab(X, Y, Z, L, A, B);
    // Exactly "#", six digits and the terminating zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", r, g, b);
    std::printf("RGB: %d,%d,%d\nCMYK: %d,%d,%d,%d\nLAB: %d,%d,%d\nHSB: %d,%d,%d\nXYZ: %.0f,%.0f,%.0f\nHEX: %s\n", r, g, b,
                c, m, y, k, LabSigned(L), LabSigned(A), LabSigned(B), h, s, v, X, Y, Z, hex);
    return 0;
}

const cli::TRegistration reg{{"colour", "R,G,B", "Show a colour as RGB, CMYK, LAB, HSB, XYZ and HEX", &RunColour}};

} // namespace
