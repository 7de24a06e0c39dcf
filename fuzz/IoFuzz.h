#pragma once
// Shared body of the picture reader fuzz targets: decode the bytes as a file of the given
// extension, with a small budget (a few megapixels), so that an input has to be hostile,
// not merely large, to exhaust memory; errors are the expected outcome for most inputs.
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/io/PictureFormats.h"

namespace lumivra::fuzz {

inline int FuzzPictureReader(const char* fileName, const std::uint8_t* data, std::size_t size) {
    io::DecodeLimits().MaxBytes = std::int64_t(1) << 25;
    try {
        DecodePicture(fileName, data, size);
    } catch (const ELumivraError&) {
    }
    return 0;
}

} // namespace lumivra::fuzz
