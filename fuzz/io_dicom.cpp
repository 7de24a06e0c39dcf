// Fuzz target: the DICOM reader (GDCM, windowing, frames).
#include "IoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumivra::fuzz::FuzzPictureReader("fuzz.dcm", data, size);
}
