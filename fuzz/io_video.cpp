// Fuzz target: the video frame reader (FFmpeg).
#include "IoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumivra::fuzz::FuzzPictureReader("fuzz.avi", data, size);
}
