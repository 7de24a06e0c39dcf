// Fuzz target: the enhanced metafile recogniser (EMF files are refused with a reason).
#include "IoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumivra::fuzz::FuzzPictureReader("fuzz.emf", data, size);
}
