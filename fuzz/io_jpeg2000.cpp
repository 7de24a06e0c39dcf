// Fuzz target: the JPEG 2000 reader (boxes and bare code streams).
#include "IoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumivra::fuzz::FuzzPictureReader("fuzz.jp2", data, size);
}
