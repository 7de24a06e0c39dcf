// Fuzz target: the curve preset (.crv) reader, then evaluation, inversion and application.
#include <cstdint>
#include <cstdlib>

#include "core/Errors.h"
#include "core/engines/ZenthCurve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivra;
    TZenthCurve c;
    try {
        c.FromBytes(data, size);
    } catch (const ELumivraError&) {
        return 0;
    }
    TZenthCurve back;
    back.FromBytes(c.ToBytes());
    if (back.Points != c.Points) std::abort();
    if (c.Count() > 2000) return 0;  // evaluation is linear in the point count
    TRaster r(16, 16);
    for (int i = 0; i < 256; ++i) r.Data()[i * 3 % r.SizeBytes()] = std::uint8_t(i);
    ApplyCurve(r, c, TCurveChannel::RGB);
    ApplyCurve(r, c, TCurveChannel::Green);
    c.Invert();
    for (int i = 0; i < 256; ++i) (void)c.Evaluate(std::uint8_t(i));
    return 0;
}
