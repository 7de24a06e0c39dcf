// Formats whose codecs are still being written.
#include "core/io/Codecs.h"

namespace lumivra::io {
namespace {
// Supplies the decode and encode functions for GIF, TIFF, ICO, JPEG2000 and WebP as bodies that
// throw ELumivraError at once and read none of their arguments. DecodePicture and EncodePicture
// catch that error and put the path before it. Pending is [[noreturn]], so the value-returning
// bodies need no return.
[[noreturn]] void Pending() { throw ELumivraError("this format is not supported yet"); }
} // namespace
TDecoded DecodeGif(const std::uint8_t*, std::size_t) { Pending(); }
TDecoded DecodeTiff(const std::uint8_t*, std::size_t) { Pending(); }
TDecoded DecodeIco(const std::uint8_t*, std::size_t) { Pending(); }
TDecoded DecodeJpeg2000(const std::uint8_t*, std::size_t) { Pending(); }
TDecoded DecodeWebp(const std::uint8_t*, std::size_t) { Pending(); }
TBytes EncodeGif(const std::vector<TPictureImage>&, const TWriteOptions&) { Pending(); }
TBytes EncodeTiff(const std::vector<TPictureImage>&, const TWriteOptions&) { Pending(); }
TBytes EncodeIco(const std::vector<TPictureImage>&, const TWriteOptions&, bool) { Pending(); }
TBytes EncodeJpeg2000(const TLayerBitmap&, const TWriteOptions&, bool) { Pending(); }
TBytes EncodeWebp(const TLayerBitmap&, const TWriteOptions&) { Pending(); }
} // namespace lumivra::io
