// Fuzz target: the Photoshop reader (layers, masks, merged image).
#include "IoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumivra::fuzz::FuzzPictureReader("fuzz.psd", data, size);
}
