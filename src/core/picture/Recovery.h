#pragma once
// Recovery files: a copy of an open document that the editor writes in the background while
// the picture has unsaved changes, so that a crash or a killed session loses little. A file
// holds what a restored picture needs: every layer (name, pixels, alpha, offset, visible and
// locked flags, opacity, blend mode, mask-layer flag), the current layer, the selection, the
// document's file name and its animation flag and frame delay. The history is not kept: a
// restored picture's history starts anew.
//
// Layout (numbers little-endian): "LUMIVRAREC" 0x1A 0x0A, u32 version (1), u32 CRC-32 of
// everything after it, u64 size of the payload, then the payload compressed with zlib.
// Reading checks all of it and refuses a damaged or cut file with ELumivraError.
#include <cstdint>
#include <string>
#include <vector>

#include "core/picture/Picture.h"

namespace lumivra {

struct TRecoveredPicture {
    std::string FileName;  // the document's file, web address or new picture's name
    bool Animated = false;
    int FrameDelay = 0;
    TPicture Picture;
};

std::vector<std::uint8_t> EncodeRecovery(const TRecoveredPicture& document);
TRecoveredPicture DecodeRecovery(const std::uint8_t* data, std::size_t size);
// The file around a payload (header, checksum, compression): what EncodeRecovery does after
// laying out the picture. The fuzz target uses it to reach the payload reader.
std::vector<std::uint8_t> WrapRecoveryPayload(const std::uint8_t* payload, std::size_t size);

// Writes through a temporary file renamed over path when complete; reads a whole file.
void WriteRecoveryFile(const std::string& path, const TRecoveredPicture& document);
TRecoveredPicture ReadRecoveryFile(const std::string& path);

} // namespace lumivra
