// Fuzz target: the gradient preset (.grd) reader, then everything a loaded gradient feeds.
#include <cstdint>
#include <cstdlib>

#include "core/Errors.h"
#include "core/engines/ZenthGradient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivra;
    TZenthGradient g;
    try {
        g.FromBytes(data, size);
    } catch (const ELumivraError&) {
        return 0;
    }
    // What was read writes and reads back to the same gradient.
    TZenthGradient back;
    back.FromBytes(back.ToBytes());
    back.FromBytes(g.ToBytes());
    if (back.Name != g.Name || back.Stops != g.Stops) std::abort();
    if (g.Count() > 1000) return 0;  // lookups are linear in the stop count
    for (int x = -10; x <= 110; ++x) {
        TGradientColor c{-1, -1, -1, -1};
        if (g.ColorAt(x * 1.0, c) &&
            (c.Red < 0 || c.Red > 255 || c.Green < 0 || c.Green > 255 || c.Blue < 0 || c.Blue > 255 ||
             c.Opacity < 0 || c.Opacity > 255))
            std::abort();
    }
    TRaster preview(31, 9);
    g.DrawPreview(preview);
    g.DrawEditorGrid(preview);
    return 0;
}
