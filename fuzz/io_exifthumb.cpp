// Fuzz target: finding the embedded EXIF thumbnail of a JPEG.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/io/ExifThumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const lumivra::TExifThumbnail t = lumivra::FindExifThumbnail(data, size);
    if (t.Found() && (t.Offset > size || size - t.Offset < t.Length)) std::abort();
    return 0;
}
