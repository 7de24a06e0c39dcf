// Fuzz target: the recovery file reader (seeds: payloads, fuzz/corpus/picture_recovery/*.payload). The input is the payload (the layers, selection
// and names as laid out before compression), wrapped into a file with a right checksum so
// that mutations reach the payload reader; the header and checksum themselves are checked
// by the core tests byte by byte. What was read writes and reads back the same.
#include <cstdint>
#include <cstdlib>

#include "core/Errors.h"
#include "core/picture/Recovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivra;
    const std::vector<std::uint8_t> file = WrapRecoveryPayload(data, size);
    TRecoveredPicture d;
    try {
        d = DecodeRecovery(file.data(), file.size());
    } catch (const ELumivraError&) {
        return 0;
    }
    const std::vector<std::uint8_t> again = EncodeRecovery(d);
    const TRecoveredPicture back = DecodeRecovery(again.data(), again.size());
    if (back.Picture.LayerCount() != d.Picture.LayerCount() || back.FileName != d.FileName ||
        back.Picture.Layers.CurrentIndex() != d.Picture.Layers.CurrentIndex() ||
        back.Picture.HasSelection() != d.Picture.HasSelection())
        std::abort();
    return 0;
}
