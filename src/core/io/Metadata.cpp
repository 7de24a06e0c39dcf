// Colour profiles and EXIF blocks through exiv2.
#include "core/io/Metadata.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

#include "core/Errors.h"
#include "core/pixels/Transform.h"

namespace lumivra {

namespace {

// Reads colour profiles and EXIF from picture files, and prepares and embeds EXIF for saving. EXIF
// travels between these functions as one encoded block of bytes, which is decoded wherever a tag
// is needed. Failures while reading or preparing count as having no metadata, while a failure to
// embed throws. The functions that use exiv2 from outside call Mute first; it sets the library's
// process-wide log level just once, even with several threads.
void Mute() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Takes an image that is opened but not yet read. Errors from exiv2 pass through to the callers,
// which catch them.
TPictureMetadata FromImage(Exiv2::Image& image) {
    TPictureMetadata m;
    image.readMetadata();
    if (image.iccProfileDefined()) {
        const Exiv2::DataBuf* icc = image.iccProfile();
        if (icc && icc->pData_ && icc->size_ > 0) m.IccProfile.assign(icc->pData_, icc->pData_ + icc->size_);
    }
    // Works on a copy, so removing the profile tags does not touch the image.
    Exiv2::ExifData exif = image.exifData();
    // The profile is kept on its own (TIFF files hold it among their tags).
    for (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.InterColorProfile")); it != exif.end();
         it = exif.findKey(Exiv2::ExifKey("Exif.Image.InterColorProfile")))
        exif.erase(it);
    if (!exif.empty()) {
        Exiv2::Blob blob;
        // Encoding needs a definite byte order; an image that states none is encoded as
        // little-endian.
        const Exiv2::ByteOrder order = image.byteOrder() == Exiv2::bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian;
        Exiv2::ExifParser::encode(blob, order, exif);
        m.Exif.assign(blob.begin(), blob.end());
    }
    return m;
}

// Returns true only when at least one tag was decoded, so an empty, a damaged and a tagless block
// all look alike to the callers.
bool Decode(const std::vector<std::uint8_t>& block, Exiv2::ExifData& exif) {
    if (block.empty()) return false;
    try {
        Exiv2::ExifParser::decode(exif, block.data(), std::uint32_t(block.size()));
        return !exif.empty();
    } catch (const std::exception&) {
        return false;
    }
}

void EraseKey(Exiv2::ExifData& exif, const char* key) {
    // A key may occur more than once, and erasing makes the found iterator unusable, so the search
    // starts afresh until nothing is left.
    for (auto it = exif.findKey(Exiv2::ExifKey(key)); it != exif.end(); it = exif.findKey(Exiv2::ExifKey(key)))
        exif.erase(it);
}

} // namespace

TPictureMetadata ReadPictureMetadata(const std::string& path) {
    Mute();
    try {
        auto image = Exiv2::ImageFactory::open(path);
        if (!image.get()) return {};
        return FromImage(*image);
    } catch (const std::exception&) {
        // Metadata is optional for showing a picture. A failure also drops what had been read by
        // then, such as a profile found before damaged EXIF.
        return {};
    }
}

TPictureMetadata ReadPictureMetadata(const std::uint8_t* data, std::size_t size) {
    Mute();
    try {
        auto image = Exiv2::ImageFactory::open(data, long(size));
        if (!image.get()) return {};
        return FromImage(*image);
    } catch (const std::exception&) {
        return {};
    }
}

int ExifOrientation(const std::vector<std::uint8_t>& block) {
    Mute();
    Exiv2::ExifData exif;
    if (!Decode(block, exif)) return 1;
    try {
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == exif.end() || it->count() == 0) return 1;
        const long o = it->toLong(0);
        // EXIF defines 1 to 8; a stored 0 or 9 counts as 1, which means upright.
        return o >= 1 && o <= 8 ? int(o) : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

void ApplyExifOrientation(TLayerBitmap& bitmap, int orientation) {
    switch (orientation) {
    case 2: FlipHorizontal(bitmap); break;
    case 3: RotateQuarters(bitmap, 2); break;
    case 4: FlipVertical(bitmap); break;
    case 5:  // mirrored about the top-left to bottom-right diagonal
        // The turn must come before the mirroring; the other way round gives the other diagonal.
        // In a picture 3 wide and 2 high, the pixel at row 0, column 2 turns to row 2, column 1
        // and is then mirrored to row 2, column 0.
        RotateQuarters(bitmap, 1);
        FlipHorizontal(bitmap);
        break;
    case 6: RotateQuarters(bitmap, 1); break;
    case 7:  // mirrored about the other diagonal
        RotateQuarters(bitmap, -1);
        FlipHorizontal(bitmap);
        break;
    case 8: RotateQuarters(bitmap, -1); break;
    default: break;
    }
}

// Adapts a block read from one file to a newly written picture of the given size. An empty result
// means there is nothing to embed.
std::vector<std::uint8_t> ExifForSaving(const std::vector<std::uint8_t>& block, int width, int height) {
    Mute();
    Exiv2::ExifData exif;
    if (!Decode(block, exif)) return {};
    try {
        // The thumbnail shows the picture as it was.
        Exiv2::ExifThumb(exif).erase();
        // Tags that describe how another file stored its pixels.
        for (const char* key :
             {"Exif.Image.ImageWidth", "Exif.Image.ImageLength", "Exif.Image.BitsPerSample", "Exif.Image.Compression",
              "Exif.Image.PhotometricInterpretation", "Exif.Image.StripOffsets", "Exif.Image.StripByteCounts",
              "Exif.Image.RowsPerStrip", "Exif.Image.SamplesPerPixel", "Exif.Image.PlanarConfiguration",
              "Exif.Image.TileWidth", "Exif.Image.TileLength", "Exif.Image.TileOffsets", "Exif.Image.TileByteCounts",
              "Exif.Image.ExtraSamples", "Exif.Image.SampleFormat", "Exif.Image.SubIFDs", "Exif.Image.NewSubfileType",
              "Exif.Image.JPEGInterchangeFormat", "Exif.Image.JPEGInterchangeFormatLength", "Exif.Image.Predictor",
              "Exif.Image.InterColorProfile", "Exif.Image.YCbCrSubSampling", "Exif.Image.YCbCrPositioning",
              "Exif.Photo.InteroperabilityTag"})
            EraseKey(exif, key);
        // These groups were reached through the SubIFDs and interoperability pointers erased
        // above. erase returns the next element, so the loop steps on by itself only when it keeps
        // a tag.
        for (auto it = exif.begin(); it != exif.end();)
            it = it->groupName() == "Iop" || it->groupName().rfind("SubImage", 0) == 0 ? exif.erase(it) : std::next(it);
        // The pixels written are stored upright, at their own size.
        if (exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end())
            exif["Exif.Image.Orientation"] = std::uint16_t(1);
        // Unlike the orientation, which is only changed where it exists, the two sizes are added
        // when missing.
        exif["Exif.Photo.PixelXDimension"] = std::uint32_t(width);
        exif["Exif.Photo.PixelYDimension"] = std::uint32_t(height);
        Exiv2::Blob blob;
        // Keeps the block's own byte order, read from its first byte: 'M' starts a big-endian
        // block, and everything else is written little-endian.
        Exiv2::ExifParser::encode(blob, block.size() > 1 && block[0] == 'M' ? Exiv2::bigEndian : Exiv2::littleEndian,
                                  exif);
        return std::vector<std::uint8_t>(blob.begin(), blob.end());
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::uint8_t> EmbedExif(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& block) {
    Mute();
    Exiv2::ExifData exif;
    // With no usable tags the file comes back byte for byte as it was.
    if (!Decode(block, exif)) return file;
    try {
        auto image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
        if (!image.get()) throw ELumivraError("cannot write the EXIF data");
        image->readMetadata();
        // The file's own tags stay (a TIFF file describes its pixels and profile with them);
        // the block's tags are added over them.
        Exiv2::ExifData merged = image->exifData();
        // add appends without looking for an existing tag, so the old one is erased first. If the
        // block repeats a key, its last value stays.
        for (const Exiv2::Exifdatum& d : exif) {
            EraseKey(merged, d.key().c_str());
            merged.add(d);
        }
        image->setExifData(merged);
        // The rewrite goes to the image's own memory, not to file, so the result has to be read
        // back from there; its length may have changed.
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // Reading starts at the current position, which the rewrite may have moved.
        io.seek(0, Exiv2::BasicIo::beg);
        const long size = io.size();
        Exiv2::DataBuf buffer = io.read(size);
        if (buffer.size_ != size) throw ELumivraError("cannot write the EXIF data");
        return std::vector<std::uint8_t>(buffer.pData_, buffer.pData_ + buffer.size_);
    } catch (const ELumivraError&) {
        // Our own error already has its full text and passes on unchanged, without the prefix
        // added below.
        throw;
    } catch (const std::exception& e) {
        throw ELumivraError(std::string("cannot write the EXIF data: ") + e.what());
    }
}

} // namespace lumivra
