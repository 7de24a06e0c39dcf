// Fuzz target: the EXIF reader (exiv2 over the bytes of any picture file), as the browser
// and the info list read every file they are shown.
#include <cstdint>

#include "core/io/Exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)lumivra::ReadExif(data, size);  // never throws for the contents of a file
    return 0;
}
