// The format registry, ReadPicture and WritePicture.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string_view>

#include "core/io/ByteSink.h"
#include "core/io/Metadata.h"
#include "core/io/PictureFormats.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

namespace {

using io::TBytes;
using io::TDecoded;

// Turns picture files into images and back, picking the codec from a table by file extension.
// Reading runs from ReadPicture through ReadFileInto to DecodePicture, which may retry with the
// format the bytes show and then applies the colour profile. WritePicture either streams into an
// atomic file sink or writes the finished bytes of EncodePicture, and CheckImagesToEncode runs
// before the codec on both ways. The small wrappers fit codecs of differing signatures to the
// table's function pointers. The table is one shared vector, built on first use; a mutex guards
// registration and lookup by path.
template <TBytes (*Fn)(const TLayerBitmap&, const TWriteOptions&)>
TBytes EncodeFirst(const std::vector<TPictureImage>& images, const TWriteOptions& options, const std::string&) {
    // Single-image formats write the first image and ignore the rest. CheckImagesToEncode has
    // refused an empty list by the time this runs; at() would throw std::out_of_range for one.
    return Fn(images.at(0).Bitmap, options);
}

// The streaming twin of EncodeFirst. The codec is a template argument, not a captured value, so
// each instantiation is a plain function whose address fits TPictureFormat::Write.
template <void (*Fn)(const TLayerBitmap&, const TWriteOptions&, io::TByteSink&)>
void WriteFirst(const std::vector<TPictureImage>& images, const TWriteOptions& options, const std::string&,
                io::TByteSink& out) {
    Fn(images.at(0).Bitmap, options, out);
}
TBytes EncodeGifAll(const std::vector<TPictureImage>& images, const TWriteOptions& options, const std::string&) {
    return io::EncodeGif(images, options);
}
TBytes EncodeTiffAll(const std::vector<TPictureImage>& images, const TWriteOptions& options, const std::string&) {
    return io::EncodeTiff(images, options);
}
TBytes EncodeIcoAll(const std::vector<TPictureImage>& images, const TWriteOptions& options, const std::string&) {
    return io::EncodeIco(images, options, false);
}
// Cursors share the icon encoder; the last argument, true here and false in EncodeIcoAll, is the
// only difference between the two wrappers.
TBytes EncodeCurAll(const std::vector<TPictureImage>& images, const TWriteOptions& options, const std::string&) {
    return io::EncodeIco(images, options, true);
}
TBytes EncodePcxFirst(const std::vector<TPictureImage>& images, const TWriteOptions&, const std::string&) {
    return io::EncodePcx(images.at(0).Bitmap);
}
TBytes EncodeDcxAll(const std::vector<TPictureImage>& images, const TWriteOptions&, const std::string&) {
    return io::EncodeDcx(images);
}
TBytes EncodeTgaFirst(const std::vector<TPictureImage>& images, const TWriteOptions&, const std::string&) {
    return io::EncodeTga(images.at(0).Bitmap);
}
// PNM is one table entry for four extensions, so the encoder gets the extension to pick the
// variant.
TBytes EncodePnmFirst(const std::vector<TPictureImage>& images, const TWriteOptions&, const std::string& ext) {
    return io::EncodePnm(images.at(0).Bitmap, ext);
}
TBytes EncodeWbmpFirst(const std::vector<TPictureImage>& images, const TWriteOptions&, const std::string&) {
    return io::EncodeWbmp(images.at(0).Bitmap);
}
TBytes EncodePsdAll(const std::vector<TPictureImage>& images, const TWriteOptions&, const std::string&) {
    return io::EncodePsd(images);
}

// Serves both the JP2 and the J2K entry. The extension sets the flag: .jp2 passes false, while
// .j2k, .jpc and .j2c pass true.
TBytes EncodeJp2(const std::vector<TPictureImage>& images, const TWriteOptions& options, const std::string& ext) {
    return io::EncodeJpeg2000(images.at(0).Bitmap, options, ext != ".jp2");
}

// The formats in the order of the Open dialog's list. The private formats of the original
// program (.iev vector objects, .lyr layers, .all layers and objects) have no public
// description and are not listed.
std::vector<TPictureFormat> BuiltInFormats() {
    // Fields follow the order of TPictureFormat, and trailing ones left out stay null, so an entry
    // without a last field has no streaming writer. Extensions must be lower case with the dot,
    // because lookup compares them exactly, and the first entry holding one wins. Names are keys
    // too: SniffFormat, WritesExif, FormatKeepsLayers and the GIF and RAW queries compare them as
    // text, so renaming an entry here means changing those places.
    return {
        {"TIFF", "TIFF Bitmap", {".tif", ".tiff", ".fax", ".g3n", ".g3f", ".xif"}, true, &io::DecodeTiff, &EncodeTiffAll},
        {"GIF", "CompuServe Bitmap", {".gif"}, true, &io::DecodeGif, &EncodeGifAll},
        {"JPEG", "JPEG Bitmap", {".jpg", ".jpeg", ".jpe", ".jif"}, false, &io::DecodeJpeg, &EncodeFirst<&io::EncodeJpeg>,
         &WriteFirst<&io::WriteJpeg>},
        {"PCX", "PaintBrush", {".pcx"}, false, &io::DecodePcx, &EncodePcxFirst},
        {"BMP", "Windows Bitmap", {".bmp", ".dib", ".rle"}, false, &io::DecodeBmp, &EncodeFirst<&io::EncodeBmp>,
         &WriteFirst<&io::WriteBmp>},
        {"ICO", "Windows Icon", {".ico"}, true, &io::DecodeIco, &EncodeIcoAll},
        {"CUR", "Windows Cursor", {".cur"}, true, &io::DecodeIco, &EncodeCurAll},
        {"PNG", "Portable Network Graphics", {".png"}, false, &io::DecodePng, &EncodeFirst<&io::EncodePng>,
         &WriteFirst<&io::WritePng>},
        {"DICOM", "DICOM Bitmap", {".dcm", ".dic", ".dicom"}, true, &io::DecodeDicom, nullptr},
        {"WMF", "Windows Metafile", {".wmf"}, false, &io::DecodeWmf, nullptr},
        {"EMF", "Enhanced Windows Metafile", {".emf"}, false, &io::DecodeEmf, nullptr},
        {"TGA", "Targa Bitmap", {".tga", ".targa", ".vda", ".icb", ".vst", ".pix"}, false, &io::DecodeTga, &EncodeTgaFirst},
        {"PNM", "Portable Pixmap, GrayMap, BitMap", {".pxm", ".ppm", ".pgm", ".pbm"}, false, &io::DecodePnm, &EncodePnmFirst},
        {"WBMP", "Wireless Bitmap", {".wbmp"}, false, &io::DecodeWbmp, &EncodeWbmpFirst},
        {"JP2", "JPEG2000", {".jp2"}, false, &io::DecodeJpeg2000, &EncodeJp2},
        {"J2K", "JPEG2000 Code Stream", {".j2k", ".jpc", ".j2c"}, false, &io::DecodeJpeg2000, &EncodeJp2},
        {"DCX", "Multipage PCX", {".dcx"}, true, &io::DecodeDcx, &EncodeDcxAll},
        {"RAW", "Camera RAW",
         {".crw", ".cr2", ".nef", ".raw", ".pef", ".raf", ".x3f", ".bay", ".orf", ".srf", ".mrw", ".dcr", ".sr2"},
         false, &io::DecodeRaw, nullptr},
        {"PSD", "Photoshop PSD", {".psd", ".pdd"}, true, &io::DecodePsd, &EncodePsdAll},
        {"AVI", "Video for Windows", {".avi"}, true, &io::DecodeVideo, nullptr},
        {"MPEG", "Mpeg", {".mpeg", ".mpg"}, true, &io::DecodeVideo, nullptr},
        {"WMV", "Windows Media Video", {".wmv"}, true, &io::DecodeVideo, nullptr},
        {"WEBP", "WebP", {".webp"}, false, &io::DecodeWebp, &EncodeFirst<&io::EncodeWebp>},
        // Registered as a file association of the editor, not in the Open list.
        {"XCF", "GIMP Image", {".xcf"}, true, &io::DecodeXcf, nullptr},
    };
}

// A function-local static is built on first use, so registration works even from the initialiser
// of a static object in another source file.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

// Filled from BuiltInFormats on the first call; C++ makes that initialisation happen once even
// when several threads arrive together. Changes made later by RegisterPictureFormat stay for the
// life of the process.
std::vector<TPictureFormat>& Registry() {
    static std::vector<TPictureFormat> formats = BuiltInFormats();
    return formats;
}

// The common shape of the messages here, such as "a.png: the file is empty". Callers add the path
// once, so text that already carries it must not pass through again.
std::string FileError(const std::string& path, const std::string& problem) { return path + ": " + problem; }

// The format a file's first bytes show, for files whose extension does not match their
// contents (a PNG saved as .jpg is common); nullptr when the bytes are not recognised.
const TPictureFormat* SniffFormat(const std::uint8_t* d, std::size_t n) {
    // The length is tested first, so a buffer shorter than the signature is a mismatch and is not
    // read past its end.
    auto starts = [&](std::initializer_list<std::uint8_t> sig) {
        return n >= sig.size() && std::equal(sig.begin(), sig.end(), d);
    };
    // The tests below form one chain in which the first match wins. Each test that reads d
    // directly checks n before it, and that order within the condition must stay.
    const char* name = nullptr;
    if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) name = "PNG";
    else if (starts({0xFF, 0xD8, 0xFF})) name = "JPEG";
    else if (starts({'G', 'I', 'F', '8'})) name = "GIF";
    else if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) || starts({'I', 'I', 43, 0}) || starts({'M', 'M', 0, 43})) name = "TIFF";
    else if (starts({'B', 'M'}) && n >= 18) name = "BMP";
    else if (n >= 12 && starts({'R', 'I', 'F', 'F'}) && std::equal(d + 8, d + 12, "WEBP")) name = "WEBP";
    else if (starts({0, 0, 0, 0x0C, 'j', 'P', ' ', ' '})) name = "JP2";
    else if (starts({0xFF, 0x4F, 0xFF, 0x51})) name = "J2K";
    else if (starts({'8', 'B', 'P', 'S'})) name = "PSD";
    else if (starts({'g', 'i', 'm', 'p', ' ', 'x', 'c', 'f', ' '})) name = "XCF";
    else if (starts({0xB1, 0x68, 0xDE, 0x3A})) name = "DCX";
    else if (n >= 132 && std::equal(d + 128, d + 132, "DICM")) name = "DICOM";
    else if (starts({0xD7, 0xCD, 0xC6, 0x9A}) || starts({1, 0, 9, 0}) || starts({2, 0, 9, 0})) name = "WMF";
    else if (n >= 44 && starts({1, 0, 0, 0}) && std::equal(d + 40, d + 44, " EMF")) name = "EMF";
    else if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && std::isspace(d[2])) name = "PNM";
    else if (n >= 12 && starts({'R', 'I', 'F', 'F'}) && std::equal(d + 8, d + 12, "AVI ")) name = "AVI";
    else if (starts({0, 0, 1, 0xBA}) || starts({0, 0, 1, 0xB3})) name = "MPEG";
    else if (starts({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11})) name = "WMV";
    else if (n >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] <= 1 && (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8)) name = "PCX";
    if (!name) return nullptr;
    // The name is looked up in the registry, so a format replaced through RegisterPictureFormat is
    // used here with its new decoder.
    for (const auto& f : Registry())
        if (f.Name == name) return &f;
    return nullptr;
}

} // namespace

const std::vector<TPictureFormat>& PictureFormats() { return Registry(); }

// Replacing happens in place, which keeps the format's position in the list; a new name goes to
// the end. Appending may move the vector's storage, so pointers and references handed out earlier
// by FindPictureFormat or PictureFormats hold only until a format is added.
void RegisterPictureFormat(TPictureFormat format) {
    std::lock_guard lock(RegistryMutex());
    auto& formats = Registry();
    for (auto& f : formats)
        if (f.Name == format.Name) {
            f = std::move(format);
            return;
        }
    formats.push_back(std::move(format));
}

std::string LowerExtension(const std::string& path) {
    // Only the last path component counts, so a dot in a folder name is not taken for an
    // extension: "my.files/photo" gives "".
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension, so ".png" gives "". The last dot
    // decides otherwise: "a.tar.PNG" gives ".png".
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of a UTF-8 name become where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Goes by the name alone and does not touch the disk, so it works for files that do not exist yet.
// The result points into the registry and is not owned by the caller.
const TPictureFormat* FindPictureFormat(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext.empty()) return nullptr;
    std::lock_guard lock(RegistryMutex());
    for (const auto& f : Registry())
        if (std::find(f.Extensions.begin(), f.Extensions.end(), ext) != f.Extensions.end()) return &f;
    return nullptr;
}

// The list is written out by hand and not built from the registry, so a format added with
// RegisterPictureFormat does not appear until a line is added here.
std::vector<TFileFilter> OpenDialogFilters() {
    // One pattern per format keeps this entry short; it serves as both the visible text and the
    // filter.
    const std::string common =
        "*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;*.jp2;*.j2k;*.dcx;"
        "*.crw;*.psd;*.avi;*.mpg;*.wmv";
    return {
        {"Common Graphic Files (" + common + ")", common},
        {"All Files (*.*)", "*.*"},
        {"TIFF Bitmap (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)", "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif"},
        {"CompuServe Bitmap (*.gif)", "*.gif"},
        {"JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)", "*.jpg;*.jpeg;*.jpe;*.jif"},
        {"PaintBrush (*.pcx)", "*.pcx"},
        {"Windows Bitmap (*.bmp;*.dib;*.rle)", "*.bmp;*.dib;*.rle"},
        {"Windows Icon (*.ico)", "*.ico"},
        {"Windows Cursor (*.cur)", "*.cur"},
        {"Portable Network Graphics (*.png)", "*.png"},
        {"DICOM Bitmap (*.dcm;*.dic;*.dicom)", "*.dcm;*.dic;*.dicom"},
        {"Windows Metafile (*.wmf)", "*.wmf"},
        {"Enhanced Windows Metafile (*.emf)", "*.emf"},
        {"Targa Bitmap (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix)", "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
        {"Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)", "*.pxm;*.ppm;*.pgm;*.pbm"},
        {"Wireless Bitmap (*.wbmp)", "*.wbmp"},
        {"JPEG2000 (*.jp2)", "*.jp2"},
        {"JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c)", "*.j2k;*.jpc;*.j2c"},
        {"Multipage PCX (*.dcx)", "*.dcx"},
        {"Camera RAW (*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2)",
         "*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2"},
        {"Photoshop PSD (*.psd)", "*.psd"},
        {"Видео для Windows (*.avi)", "*.avi"},
        {"Mpeg (*.mpeg;*.mpg)", "*.mpeg;*.mpg"},
        {"Windows Media Video (*.wmv)", "*.wmv"},
    };
}

// Two entries share the pattern *.bmp, so the file name cannot tell the OS/2 variant from the
// Windows one; that choice travels in TWriteOptions::BmpOs2.
std::vector<TFileFilter> SaveDialogFilters() {
    return {
        {"JPEG Bitmap (JPG)", "*.jpg"},
        {"CompuServe Bitmap (GIF)", "*.gif"},
        {"TIFF Bitmap (TIF)", "*.tif"},
        {"PaintBrush (PCX)", "*.pcx"},
        {"Portable Network Graphics (PNG)", "*.png"},
        {"Windows Bitmap (BMP)", "*.bmp"},
        {"OS/2 Bitmap (BMP)", "*.bmp"},
        {"Targa Bitmap (TGA)", "*.tga"},
        {"Portable PixMap (PXM)", "*.pxm"},
        {"Portable PixMap (PPM)", "*.ppm"},
        {"Portable GreyMap (PGM)", "*.pgm"},
        {"Portable Bitmap (PBM)", "*.pbm"},
        {"JPEG2000 (JP2)", "*.jp2"},
        {"JPEG2000 Code Stream (J2K)", "*.j2k"},
        {"Multipage PCX (DCX)", "*.dcx"},
    };
}

namespace {

// Reads a whole file into a vector of the given kind; refuses folders and files above 1 GiB.
template <class TVector>
TVector ReadFileInto(const std::string& path) {
    constexpr std::uint64_t kMaxFileSize = std::uint64_t(1) << 30;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ELumivraError(FileError(path, std::string("cannot open the file (") + std::strerror(errno) + ")"));
    // Closes the descriptor on every way out, including the throws below and a failed allocation.
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw ELumivraError(FileError(path, "cannot read the file"));
    if (S_ISDIR(st.st_mode)) throw ELumivraError(FileError(path, "is a folder, not a picture"));
    TVector bytes;
    if (S_ISREG(st.st_mode)) {
        if (std::uint64_t(st.st_size) > kMaxFileSize) throw ESizeError(FileError(path, "the file is too large (over 1 GiB)"));
        // The size is only a first guess. It may be 0 for an empty file or out of date if the file
        // changes, and the loop below copes with both.
        bytes = TVector(std::size_t(st.st_size));
    }
    // A regular file is read in one go into its size; pipes and the like (and a file that
    // grew meanwhile) in steps, up to the same limit.
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // Full: one byte more tells whether the file goes on before growing the buffer.
            std::uint8_t probe = 0;
            // For a regular file that did not change, this read returns 0 and ends the loop
            // without a second buffer. It also lets a file of exactly 1 GiB pass, since only a
            // byte beyond that is refused.
            const ssize_t more = ::read(fd, &probe, 1);
            // A signal interrupted the call before it read anything, so the same step is tried
            // again.
            if (more < 0 && errno == EINTR) continue;
            if (more < 0)
                throw ELumivraError(FileError(path, std::string("cannot read the file (") + std::strerror(errno) + ")"));
            if (more == 0) break;
            if (bytes.size() >= kMaxFileSize) throw ESizeError(FileError(path, "the file is too large (over 1 GiB)"));
            // Doubling keeps the total copying in proportion to the size: a pipe goes from 0 to
            // 65536, then 131072, and so on up to the limit. The buffer was below the limit here,
            // so the new one is larger and has room for the probe byte.
            TVector bigger(std::min<std::size_t>(kMaxFileSize, std::max<std::size_t>(65536, bytes.size() * 2)));
            std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(used), bigger.begin());
            // The probe byte has already been consumed from the file, so it must be stored or the
            // data would lose a byte.
            bigger[used++] = probe;
            bytes = std::move(bigger);
            continue;
        }
        // A read may return fewer bytes than asked for, so used moves on by what arrived and the
        // loop continues.
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ELumivraError(FileError(path, std::string("cannot read the file (") + std::strerror(errno) + ")"));
        }
        if (n == 0) break;
        used += std::size_t(n);
    }
    // The end came before the buffer was full, as with a pipe or a file that shrank. The result is
    // cut to the bytes read, so that decoders do not see the unused tail as data.
    if (used != bytes.size()) {
        TVector exact(used);
        std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(used), exact.begin());
        bytes = std::move(exact);
    }
    return bytes;
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) { return ReadFileInto<std::vector<std::uint8_t>>(path); }

std::vector<TPictureImage> DecodePicture(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const TPictureFormat* format = FindPictureFormat(path);
    if (!format) {
        const std::string ext = LowerExtension(path);
        throw ELumivraError(FileError(path, ext.empty() ? "the file name has no extension, so its picture format is unknown"
                                                        : "unknown picture format \"" + ext + "\""));
    }
    // The format tests stand before the size test because ReadPicture passes a null pointer and
    // size 0 just to get these messages.
    if (!format->Decode)
        throw ELumivraError(FileError(path, format->Description + " (" + format->Name + ") pictures cannot be opened yet"));
    if (size == 0) throw ELumivraError(FileError(path, "the file is empty"));
    TDecoded decoded;
    // The outer try puts the path before errors from the first decoder and from the retry alike; a
    // bare throw in the inner handler lands in the outer handlers.
    try {
        try {
            decoded = format->Decode(data, size);
        } catch (const io::EDecodeError& e) {
            // Wrong signature: read the file as what its bytes show, if that is a format we know.
            const TPictureFormat* actual = std::string_view(e.what()).starts_with("not a") ? SniffFormat(data, size) : nullptr;
            // The retry depends on decoders starting their wrong-signature message with "not a";
            // other decode errors are passed on, as the file is then of the right kind but
            // damaged. Formats with the same decoder are not retried, since JP2 and J2K, for
            // instance, would only run the same function again.
            if (!actual || actual == format || actual->Decode == format->Decode) throw;
            decoded = actual->Decode(data, size);
        }
    } catch (const ESizeError& e) {
        // Thrown anew as ESizeError, so a size problem keeps its type while the message gains the
        // path.
        throw ESizeError(FileError(path, e.what()));
    } catch (const ELumivraError& e) {
        throw ELumivraError(FileError(path, e.what()));
    } catch (const std::bad_alloc&) {
        throw ESizeError(FileError(path, "not enough memory to read the picture"));
    } catch (const std::length_error&) {
        // A container asked for more than its maximum size throws length_error instead of
        // bad_alloc; to the user both mean the same.
        throw ESizeError(FileError(path, "not enough memory to read the picture"));
    }
    if (decoded.Images.empty()) throw ELumivraError(FileError(path, "the file holds no picture"));
    // The profile belongs to the whole file, so it is applied to the colour of each image; alpha
    // is not passed to it.
    if (!decoded.IccProfile.empty())
        for (auto& image : decoded.Images) io::ApplyIccProfile(image.Bitmap.Colour, decoded.IccProfile);
    // A member of a local object is not moved implicitly on return, so without std::move all the
    // pixels would be copied.
    return std::move(decoded.Images);
}

std::vector<TPictureImage> SingleImage(TLayerBitmap bitmap) {
    std::vector<TPictureImage> images(1);
    images[0].Bitmap = std::move(bitmap);
    return images;
}

std::vector<TPictureImage> ReadPicture(const std::string& path) {
    const TPictureFormat* format = FindPictureFormat(path);
    // Asking first avoids reading a large file that could not be decoded anyway.
    if (!format || !format->Decode) return DecodePicture(path, nullptr, 0);  // throws the right message
    // Read into fresh pages without a clearing pass (the file can be hundreds of megabytes).
    const TPixelBytes bytes = ReadFileInto<TPixelBytes>(path);
    return DecodePicture(path, bytes.data(), bytes.size());
}

namespace {

// Refuses what no format can write, naming the file; format may be null.
void CheckImagesToEncode(const std::string& path, const TPictureFormat* format, const std::vector<TPictureImage>& images) {
    // Must come first, as the tests after it read through format.
    if (!format) {
        const std::string ext = LowerExtension(path);
        throw ELumivraError(FileError(path, ext.empty() ? "the file name has no extension, so the picture format is unknown"
                                                        : "unknown picture format \"" + ext + "\""));
    }
    // Either function is enough: EncodePicture can build the bytes from Write alone.
    if (!format->Encode && !format->Write)
        throw ELumivraError(FileError(path, format->Description + " (" + format->Name + ") pictures cannot be saved yet"));
    if (images.empty()) throw ELumivraError(FileError(path, "there is no picture to save"));
    for (const auto& image : images) {
        if (image.Bitmap.Empty()) throw ELumivraError(FileError(path, "cannot save an empty picture"));
        // Alpha is a separate raster, so its size has to be compared with the colour's before an
        // encoder walks both together.
        if (image.Bitmap.Alpha.Width() != image.Bitmap.Width() || image.Bitmap.Alpha.Height() != image.Bitmap.Height())
            throw ELumivraError(FileError(path, "the picture's alpha channel does not match its size"));
    }
}

// Whether the EXIF data kept from the file the picture came from goes into this file.
bool WritesExif(const TPictureFormat& format, const TWriteOptions& options) {
    // EncodePicture and WritePicture both ask this function, so they agree on when EXIF is needed;
    // if they differed, a streamed file could go out without it.
    return !options.Exif.empty() &&
           (format.Name == "JPEG" || format.Name == "PNG" || format.Name == "TIFF" || format.Name == "WEBP");
}

} // namespace

std::vector<std::uint8_t> EncodePicture(const std::string& path, const std::vector<TPictureImage>& images,
                                        const TWriteOptions& options) {
    const TPictureFormat* format = FindPictureFormat(path);
    // Stands outside the try because its messages already carry the path and would otherwise get
    // it twice.
    CheckImagesToEncode(path, format, images);
    try {
        std::vector<std::uint8_t> bytes;
        if (format->Encode) {
            bytes = format->Encode(images, options, LowerExtension(path));
        } else {
            // A format that only streams is collected in memory, so callers get the bytes either
            // way.
            io::TMemorySink sink(bytes);
            format->Write(images, options, LowerExtension(path), sink);
        }
        // The EXIF data, made true for what is written.
        if (WritesExif(*format, options)) {
            const TLayerBitmap& first = images.front().Bitmap;
            // The size of the first image replaces what the source file recorded, since the
            // picture may have been cropped or resized since. An empty result leaves the encoded
            // bytes as they are.
            const std::vector<std::uint8_t> exif = ExifForSaving(options.Exif, first.Width(), first.Height());
            if (!exif.empty()) bytes = EmbedExif(bytes, exif);
        }
        return bytes;
    } catch (const ELumivraError& e) {
        throw ELumivraError(FileError(path, e.what()));
    } catch (const std::bad_alloc&) {
        throw ESizeError(FileError(path, "not enough memory to save the picture"));
    }
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    io::TAtomicFileSink file(path);
    file.Write(bytes.data(), bytes.size());
    // The target is replaced only here; if Write throws, Commit is not reached.
    file.Commit();
}

void WritePicture(const std::string& path, const std::vector<TPictureImage>& images, const TWriteOptions& options) {
    const TPictureFormat* format = FindPictureFormat(path);
    // Formats that stream write straight into the file, without the whole file in memory;
    // EXIF is spliced into finished bytes, so pictures carrying it take the other way.
    if (format && format->Write && !WritesExif(*format, options)) {
        // Checked before the sink is created, so a refused picture does not start a file.
        CheckImagesToEncode(path, format, images);
        io::TAtomicFileSink file(path);
        try {
            format->Write(images, options, LowerExtension(path), file);
        } catch (const ELumivraError& e) {
            // Errors raised while writing to the sink may already begin with the path; those pass
            // unchanged, and only messages from the encoder get it added.
            if (std::string_view(e.what()).starts_with(path + ": ")) throw;
            throw ELumivraError(FileError(path, e.what()));
        } catch (const std::bad_alloc&) {
            throw ESizeError(FileError(path, "not enough memory to save the picture"));
        }
        // Reached only after the encoder has finished, so a failure halfway does not put a partial
        // file in place of the old one.
        file.Commit();
        return;
    }
    // An unknown format also ends up here, and EncodePicture throws the message for it before any
    // file is started.
    WriteFileAtomically(path, EncodePicture(path, images, options));
}

std::optional<TPictureImage> ReadEmbeddedThumbnail(const std::string& path) {
    const TPictureFormat* format = FindPictureFormat(path);
    // Other formats return before the file is opened, so browsing a mixed folder costs no reading
    // for them.
    if (!format || format->Name != "RAW") return std::nullopt;
    // Read outside the try, since ReadWholeFile already names the path in its errors.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    try {
        return io::DecodeRawThumbnail(bytes.data(), bytes.size());
    } catch (const ESizeError& e) {
        throw ESizeError(FileError(path, e.what()));
    } catch (const ELumivraError& e) {
        // A RAW file without a preview is a normal case and gives nothing. It is recognised by the
        // decoder's exact text, so the two wordings must change together.
        if (std::string_view(e.what()) == "the camera RAW file has no preview") return std::nullopt;
        throw ELumivraError(FileError(path, e.what()));
    } catch (const std::bad_alloc&) {
        throw ESizeError(FileError(path, "not enough memory to read the preview"));
    }
}

bool FormatKeepsLayers(const std::string& path) {
    const TPictureFormat* format = FindPictureFormat(path);
    return format && (format->Name == "PSD" || format->Name == "DCX");
}

bool IsVideoFormat(const std::string& path) {
    const TPictureFormat* format = FindPictureFormat(path);
    // Compares the decoder instead of names, so AVI, MPEG and WMV are covered, as is any format
    // registered later with DecodeVideo.
    return format && format->Decode == &io::DecodeVideo;
}

int PresetIconDepth(const TRaster& image) {
    const int c = CountColours(image);
    // The first limit that fits decides: 2 colours give 4, 17 give 8 and 257 give 32.
    return c <= 1 ? 1 : c <= 16 ? 4 : c <= 256 ? 8 : 32;
}

// Decodes the whole file to count, so it costs as much as opening it and throws the same errors.
// The result is at least 1, because DecodePicture refuses a file without images.
int PictureImageCount(const std::string& path) { return int(ReadPicture(path).size()); }

bool IsAnimatedGif(const std::string& path) {
    const TPictureFormat* format = FindPictureFormat(path);
    // Decided by the extension, so other files are not opened.
    if (!format || format->Name != "GIF") return false;
    return ReadPicture(path).size() > 1;
}

int GifFrameDelay(const std::string& path) {
    const TPictureFormat* format = FindPictureFormat(path);
    if (!format || format->Name != "GIF") return 0;
    // Milliseconds become hundredths by whole-number division, which drops the rest: 45 ms gives
    // 4.
    return ReadPicture(path).at(0).DelayMs / 10;
}

} // namespace lumivra
