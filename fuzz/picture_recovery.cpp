// Fuzz target: the recovery file reader; what it reads writes and reads back the same.
#include <cstdint>
#include <cstdlib>

#include "core/Errors.h"
#include "core/picture/Recovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivra;
    TRecoveredPicture d;
    try {
        d = DecodeRecovery(data, size);
    } catch (const ELumivraError&) {
        return 0;
    }
    const std::vector<std::uint8_t> again = EncodeRecovery(d);
    const TRecoveredPicture back = DecodeRecovery(again.data(), again.size());
    if (back.Picture.LayerCount() != d.Picture.LayerCount() || back.FileName != d.FileName) std::abort();
    return 0;
}
