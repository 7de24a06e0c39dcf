// Fuzz target: the GIMP picture reader (layers, tiles, masks).
#include "IoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumivra::fuzz::FuzzPictureReader("fuzz.xcf", data, size);
}
