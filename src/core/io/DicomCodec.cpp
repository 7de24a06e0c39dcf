// DICOM pictures through GDCM. Greyscale pixels go through the modality rescale (slope and
// intercept) and the file's first window centre/width into 8 bits (without a window, the
// range the frames use); MONOCHROME1 is shown inverted. RGB and YBR pictures are read as
// colour (palette colour pictures are refused: GDCM's palette code stops on damaged tables).
// Each frame of a multi-frame file is one image ("Frame i").
#include <gdcmDictEntry.h>
#include <gdcmDicts.h>
#include <gdcmGlobal.h>
#include <gdcmImage.h>
#include <gdcmImageReader.h>
#include <gdcmMediaStorage.h>
#include <gdcmTrace.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

constexpr int kMaxFrames = 10000;

// The first value of a decimal string element ("40\400" gives 40); NaN when absent.
double FirstDecimal(const gdcm::DataSet& ds, std::uint16_t group, std::uint16_t element) {
    const gdcm::Tag tag(group, element);
    if (!ds.FindDataElement(tag)) return std::numeric_limits<double>::quiet_NaN();
    const gdcm::DataElement& de = ds.GetDataElement(tag);
    const gdcm::ByteValue* bv = de.GetByteValue();
    if (!bv || bv->GetLength() == 0) return std::numeric_limits<double>::quiet_NaN();
    std::string text(bv->GetPointer(), std::min<std::size_t>(bv->GetLength(), 64));
    text = text.substr(0, text.find('\\'));
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? std::numeric_limits<double>::quiet_NaN() : v;
}

std::uint8_t Clamp8(double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// The structure of a data set, walked before GDCM sees it: every element's length must fit
// in what encloses it. GDCM trusts the lengths it reads (it allocates what a hostile length
// says and stops on assertions when the data ends), so damaged files are refused here.
class TDicomWalker {
public:
    TDicomWalker(const std::uint8_t* d, std::size_t n) : FData(d), FSize(n) {}

    // Checks the file; throws EDecodeError naming what is wrong.
    void Check() {
        std::size_t pos = 132;
        {
            // The file meta group is always explicit little-endian.
            std::string syntax;
            while (pos + 8 <= FSize && U16(pos, false) == 0x0002) {
                const std::uint16_t element = U16(pos + 2, false);
                std::size_t valuePos = 0;
                const std::uint64_t length = Header(pos, true, false, valuePos);
                if (length == kUndefined || length > FSize - valuePos) Fail("file meta information");
                if (element == 0x0010)
                    syntax.assign(reinterpret_cast<const char*>(FData + valuePos), std::size_t(length));
                if (element == 0x0002) CheckStorageClass(valuePos, std::size_t(length));
                pos = valuePos + std::size_t(length);
            }
            while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' ')) syntax.pop_back();
            // The transfer syntaxes GDCM decodes: plain little-endian, JPEG, JPEG-LS, JPEG 2000
            // and RLE (the retired big-endian syntax takes GDCM's byte-swapping paths, which
            // stop on assertions for damaged values).
            static const char* const syntaxes[] = {
                "1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.4.50",
                "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.80",
                "1.2.840.10008.1.2.4.81", "1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91", "1.2.840.10008.1.2.5"};
            if (syntax.empty()) Fail("no transfer syntax");
            if (syntax == "1.2.840.10008.1.2.1.99") throw EDecodeError("deflated DICOM files are not supported");
            if (std::none_of(std::begin(syntaxes), std::end(syntaxes), [&](const char* k) { return syntax == k; }))
                throw EDecodeError("DICOM files of the transfer syntax \"" + syntax + "\" are not supported");
            if (syntax == "1.2.840.10008.1.2") FExplicit = false;
        }
        Walk(pos, FSize, 0, false);
        CheckImageDescription();
    }

private:
    static constexpr std::uint64_t kUndefined = 0xFFFFFFFFu;

    [[noreturn]] void Fail(const char* what) const {
        throw EDecodeError(std::string("damaged DICOM file (") + what + ")");
    }
    std::uint16_t U16(std::size_t at, bool big) const {
        if (at + 2 > FSize) Fail("truncated");
        return big ? std::uint16_t(FData[at] << 8 | FData[at + 1]) : std::uint16_t(FData[at] | FData[at + 1] << 8);
    }
    std::uint32_t U32(std::size_t at, bool big) const {
        return big ? (std::uint32_t(U16(at, true)) << 16) | U16(at + 2, true) : U16(at, false) | (std::uint32_t(U16(at + 2, false)) << 16);
    }
    // Reads an element header at pos; gives the value's length and where the value starts.
    std::uint64_t Header(std::size_t pos, bool explicitVr, bool big, std::size_t& valuePos) const {
        const std::uint16_t group = U16(pos, big);
        if (group == 0xFFFE || !explicitVr) {  // items and delimiters have no VR
            valuePos = pos + 8;
            return U32(pos + 4, big);
        }
        if (pos + 8 > FSize) Fail("truncated");
        const char vr[3] = {char(FData[pos + 4]), char(FData[pos + 5]), 0};
        static const char* const known[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO",
                                            "LT", "OB", "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ",
                                            "SS", "ST", "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV"};
        if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return std::strcmp(vr, k) == 0; }))
            Fail("unknown value representation");
        // A standard element must carry the kind of value the standard gives it (GDCM stops on
        // an assertion when, say, the number of columns is stored as text).
        const gdcm::Tag tag(U16(pos, big), U16(pos + 2, big));
        if (!tag.IsPrivate()) {
            const gdcm::VR expected = gdcm::Global::GetInstance().GetDicts().GetDictEntry(tag).GetVR();
            if (expected != gdcm::VR::INVALID && !expected.Compatible(gdcm::VR(gdcm::VR::GetVRType(vr))))
                Fail("a value of the wrong kind");
        }
        static const char* const longForms[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
        for (const char* l : longForms)
            if (std::strcmp(vr, l) == 0) {
                valuePos = pos + 12;
                return U32(pos + 8, big);
            }
        valuePos = pos + 8;
        return U16(pos + 6, big);
    }
    // Walks elements from pos to end (or to an item delimiter when untilDelimiter).
    std::size_t Walk(std::size_t pos, std::size_t end, int depth, bool untilDelimiter) {
        if (depth > 32) Fail("sequences nested too deeply");
        std::uint32_t lastTag = 0;
        while (pos < end) {
            if (end - pos < 8) Fail("truncated element");
            const std::uint16_t group = U16(pos, FBigEndian), element = U16(pos + 2, FBigEndian);
            // Elements of a data set come in ascending order of their tags.
            const std::uint32_t tag = (std::uint32_t(group) << 16) | element;
            if (group != 0xFFFE) {
                if (tag <= lastTag && lastTag != 0) Fail("elements out of order");
                lastTag = tag;
            }
            std::size_t valuePos = 0;
            const std::uint64_t length = Header(pos, FExplicit, FBigEndian, valuePos);
            if (valuePos > end) Fail("truncated element");
            if (group == 0xFFFE && element == 0xE00D) {  // item delimiter
                if (!untilDelimiter) Fail("stray item delimiter");
                return valuePos;
            }
            if (++FElements > 1000000) Fail("too many elements");
            if (length != kUndefined) {
                if (length > end - valuePos) Fail("an element is longer than the file");
                if (depth == 0 && group == 0x0028) Remember(element, valuePos, std::size_t(length));
                if (depth == 0 && group == 0x0008 && element == 0x0016) CheckStorageClass(valuePos, std::size_t(length));
                pos = valuePos + std::size_t(length);
                continue;
            }
            // Undefined length: a sequence of items, or encapsulated pixel fragments.
            pos = valuePos;
            for (;;) {
                if (end - pos < 8) Fail("sequence not ended");
                const std::uint16_t g = U16(pos, FBigEndian), e = U16(pos + 2, FBigEndian);
                const std::uint32_t l = U32(pos + 4, FBigEndian);
                if (g != 0xFFFE) Fail("sequence without items");
                pos += 8;
                if (e == 0xE0DD) break;  // sequence delimiter
                if (e != 0xE000) Fail("unknown item");
                if (l == kUndefined) {
                    pos = Walk(pos, end, depth + 1, true);
                } else {
                    if (l > end - pos) Fail("an item is longer than the file");
                    pos += l;
                }
            }
        }
        if (untilDelimiter) Fail("item not ended");
        return pos;
    }

    // A storage class GDCM knows as something other than a picture (a report, a study
    // record...) makes its picture reader stop on an assertion: such files are refused here.
    // The class is looked up as written and as far as its first space or NUL, as GDCM may
    // read it either way.
    void CheckStorageClass(std::size_t at, std::size_t length) const {
        const std::string uid(reinterpret_cast<const char*>(FData + at), std::min<std::size_t>(length, 128));
        std::string trimmed = uid;
        while (!trimmed.empty() && (trimmed.back() == '\0' || trimmed.back() == ' ')) trimmed.pop_back();
        const std::string cut = uid.substr(0, uid.find_first_of(std::string(" \0", 2)));
        for (const std::string& u : {trimmed, cut}) {
            const gdcm::MediaStorage::MSType ms = gdcm::MediaStorage::GetMSType(u.c_str());
            if (ms != gdcm::MediaStorage::MS_END && !gdcm::MediaStorage::IsImage(ms))
                throw EDecodeError("the DICOM file holds no picture (its storage class is \"" + trimmed + "\")");
        }
    }

    // The picture's description (group 0028 of the top-level data set), checked before GDCM
    // reads it: GDCM stops on assertions for values outside what it handles.
    void Remember(std::uint16_t element, std::size_t at, std::size_t length) {
        if (length == 2 && (element == 0x0002 || element == 0x0006 || element == 0x0010 || element == 0x0011 ||
                            element == 0x0100 || element == 0x0101 || element == 0x0102 || element == 0x0103))
            FNumbers[element] = U16(at, FBigEndian);
        else if (element == 0x0002 || element == 0x0006 || element == 0x0010 || element == 0x0011 ||
                 (element >= 0x0100 && element <= 0x0103))
            FNumbers[element] = -1;  // not one number
        if (element == 0x1052 || element == 0x1053)
            FRescale[element].assign(reinterpret_cast<const char*>(FData + at), std::min<std::size_t>(length, 64));
        if (element == 0x0004) {
            FPhotometric.assign(reinterpret_cast<const char*>(FData + at), length);
            while (!FPhotometric.empty() && (FPhotometric.back() == ' ' || FPhotometric.back() == '\0')) FPhotometric.pop_back();
        }
    }
    long Number(std::uint16_t element, long absent) const {
        const auto it = FNumbers.find(element);
        return it == FNumbers.end() ? absent : it->second;
    }
    void CheckImageDescription() const {
        const long samples = Number(0x0002, 1), bits = Number(0x0100, -1), stored = Number(0x0101, bits);
        const long high = Number(0x0102, stored - 1), sign = Number(0x0103, 0), planar = Number(0x0006, 0);
        if (Number(0x0010, -1) < 1 || Number(0x0011, -1) < 1) throw EDecodeError("the DICOM file holds no picture");
        static const char* const kinds[] = {"MONOCHROME1", "MONOCHROME2", "RGB", "YBR_FULL", "YBR_FULL_422",
                                            "YBR_ICT", "YBR_RCT", "YBR_PARTIAL_420"};
        const bool greyKind = FPhotometric == "MONOCHROME1" || FPhotometric == "MONOCHROME2";
        if (std::none_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return FPhotometric == k; }) ||
            samples != (greyKind ? 1 : 3))
            throw EDecodeError("DICOM pictures of the kind \"" + FPhotometric + "\" with " + std::to_string(samples) +
                               " sample(s) a pixel are not supported");
        if ((bits != 8 && bits != 16 && bits != 32) || stored < 1 || stored > bits || high != stored - 1 ||
            (sign != 0 && sign != 1) || (planar != 0 && planar != 1))
            throw EDecodeError("DICOM pictures of " + std::to_string(bits) + " allocated and " + std::to_string(stored) +
                               " stored bits a sample are not supported");
        // The modality rescale divides by its slope: an intercept needs a slope, and the slope
        // must be a number other than 0.
        if (!FRescale.empty()) {
            const auto slope = FRescale.find(0x1053);
            std::string text = slope == FRescale.end() ? std::string() : slope->second;
            text = text.substr(0, text.find('\\'));
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || !std::isfinite(v) || v == 0)
                throw EDecodeError("damaged DICOM file (its rescale slope is missing or 0)");
        }
    }

    const std::uint8_t* FData;
    std::size_t FSize;
    std::map<std::uint16_t, long> FNumbers;
    std::string FPhotometric;
    std::map<std::uint16_t, std::string> FRescale;
    bool FExplicit = true;
    bool FBigEndian = false;
    std::size_t FElements = 0;
};

} // namespace

TDecoded DecodeDicom(const std::uint8_t* data, std::size_t size) {
    // A DICOM file has a 128-byte preamble and "DICM". Older ACR-NEMA data sets without it
    // are not read: GDCM reads them along paths that stop on assertions for damaged values.
    if (size < 132 || std::memcmp(data + 128, "DICM", 4) != 0) throw EDecodeError("not a DICOM file (no DICM signature)");
    TDicomWalker(data, size).Check();
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    gdcm::ImageReader reader;
    reader.SetStream(in);
    bool ok = false;
    try {
        ok = reader.Read();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) throw EDecodeError("damaged DICOM file (its data set or pixels cannot be read)");
    gdcm::Image& image = reader.GetImage();
    const unsigned* dims = image.GetDimensions();
    const std::int64_t w = dims[0], h = dims[1];
    const std::int64_t frames = image.GetNumberOfDimensions() >= 3 ? std::max(1u, dims[2]) : 1;
    if (frames > kMaxFrames) throw EDecodeError("damaged DICOM file (" + std::to_string(frames) + " frames)");
    TPixelBudget budget;
    for (std::int64_t f = 0; f < frames; ++f) budget.Take(w, h);

    const gdcm::PixelFormat pf = image.GetPixelFormat();
    const int samples = pf.GetSamplesPerPixel();
    const int bitsAllocated = pf.GetBitsAllocated();
    const int bitsStored = std::clamp(int(pf.GetBitsStored()), 1, std::max(1, bitsAllocated));
    const bool isSigned = pf.GetPixelRepresentation() == 1;
    const gdcm::PhotometricInterpretation::PIType pi = image.GetPhotometricInterpretation();
    const bool grey = pi == gdcm::PhotometricInterpretation::MONOCHROME1 || pi == gdcm::PhotometricInterpretation::MONOCHROME2;
    const bool ybr = pi == gdcm::PhotometricInterpretation::YBR_FULL;
    const bool rgb = pi == gdcm::PhotometricInterpretation::RGB;
    if (!(grey && samples == 1) && !((rgb || ybr) && samples == 3))
        throw EDecodeError(std::string("DICOM pictures of the kind ") + gdcm::PhotometricInterpretation::GetPIString(pi) +
                           " with " + std::to_string(samples) + " sample(s) a pixel are not supported");
    if (bitsAllocated != 8 && bitsAllocated != 16 && bitsAllocated != 32)
        throw EDecodeError("DICOM pictures of " + std::to_string(bitsAllocated) + " bits a sample are not supported");

    const std::size_t pixelsPerFrame = std::size_t(w) * std::size_t(h);
    TDecoded out;
    {
        const std::size_t sampleBytes = std::size_t(bitsAllocated / 8);
        const std::size_t needed = pixelsPerFrame * std::size_t(frames) * std::size_t(samples) * sampleBytes;
        if (image.GetBufferLength() < needed) throw EDecodeError("damaged DICOM file (too few pixels)");
        // Uncompressed pixels must all be in the file before a buffer is made for them.
        const gdcm::Tag pixelData(0x7FE0, 0x0010);
        const gdcm::DataSet& ds = reader.GetFile().GetDataSet();
        if (ds.FindDataElement(pixelData)) {
            const gdcm::ByteValue* bv = ds.GetDataElement(pixelData).GetByteValue();
            if (bv && bv->GetLength() < needed) throw EDecodeError("damaged DICOM file (too few pixels)");
        }
        std::vector<char> buffer(image.GetBufferLength());
        if (!image.GetBuffer(buffer.data())) throw EDecodeError("damaged DICOM file (its pixels cannot be decoded)");
        const std::uint8_t* raw = reinterpret_cast<const std::uint8_t*>(buffer.data());
        auto sample = [&](std::size_t index) -> double {
            std::uint32_t v = 0;
            std::memcpy(&v, raw + index * sampleBytes, sampleBytes);  // the buffer is little-endian
            if (bitsStored < 32) v &= (std::uint32_t(1) << bitsStored) - 1;
            if (isSigned && bitsStored < 32 && (v >> (bitsStored - 1)) & 1) return double(std::int64_t(v) - (std::int64_t(1) << bitsStored));
            return isSigned && bitsStored == 32 ? double(std::int32_t(v)) : double(v);
        };
        if (grey) {
            const double slope = image.GetSlope() == 0 ? 1.0 : image.GetSlope();
            const double intercept = image.GetIntercept();
            const gdcm::DataSet& ds = reader.GetFile().GetDataSet();
            double centre = FirstDecimal(ds, 0x0028, 0x1050);
            double width = FirstDecimal(ds, 0x0028, 0x1051);
            const std::size_t count = pixelsPerFrame * std::size_t(frames);
            if (!std::isfinite(centre) || !std::isfinite(width) || width < 1) {
                // No usable window: spread the values the frames use over 0..255.
                double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
                for (std::size_t i = 0; i < count; ++i) {
                    const double v = sample(i) * slope + intercept;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                width = std::max(1.0, hi - lo + 1);
                centre = lo + width / 2;
            }
            const bool invert = pi == gdcm::PhotometricInterpretation::MONOCHROME1;
            for (std::int64_t f = 0; f < frames; ++f) {
                TPictureImage frame;
                frame.Bitmap.SetSize(int(w), int(h));
                std::uint8_t* c = frame.Bitmap.Colour.Data();
                for (std::size_t i = 0; i < pixelsPerFrame; ++i) {
                    const double x = sample(std::size_t(f) * pixelsPerFrame + i) * slope + intercept;
                    // The linear window function: (x - (c - 0.5)) / (w - 1) + 0.5 of the range.
                    double y;
                    if (width <= 1)
                        y = x < centre - 0.5 ? 0 : 255;
                    else if (x <= centre - 0.5 - (width - 1) / 2)
                        y = 0;
                    else if (x > centre - 0.5 + (width - 1) / 2)
                        y = 255;
                    else
                        y = ((x - (centre - 0.5)) / (width - 1) + 0.5) * 255;
                    std::uint8_t v = Clamp8(y);
                    if (invert) v = std::uint8_t(255 - v);
                    c[3 * i] = c[3 * i + 1] = c[3 * i + 2] = v;
                }
                out.Images.push_back(std::move(frame));
            }
        } else {
            const bool planar = image.GetPlanarConfiguration() == 1;
            const double scale = bitsStored > 8 ? 255.0 / double((std::uint64_t(1) << bitsStored) - 1) : 1.0;
            for (std::int64_t f = 0; f < frames; ++f) {
                TPictureImage frame;
                frame.Bitmap.SetSize(int(w), int(h));
                std::uint8_t* c = frame.Bitmap.Colour.Data();
                const std::size_t base = std::size_t(f) * pixelsPerFrame * 3;
                for (std::size_t i = 0; i < pixelsPerFrame; ++i) {
                    double v[3];
                    for (int k = 0; k < 3; ++k)
                        v[k] = sample(base + (planar ? std::size_t(k) * pixelsPerFrame + i : 3 * i + std::size_t(k))) * scale;
                    if (ybr) {
                        const double y = v[0], cb = v[1] - 128, cr = v[2] - 128;
                        v[0] = y + 1.402 * cr;
                        v[1] = y - 0.344136 * cb - 0.714136 * cr;
                        v[2] = y + 1.772 * cb;
                    }
                    c[3 * i] = Clamp8(v[2]);
                    c[3 * i + 1] = Clamp8(v[1]);
                    c[3 * i + 2] = Clamp8(v[0]);
                }
                out.Images.push_back(std::move(frame));
            }
        }
    }
    // Frames of a multi-frame file become layers named by their number; a single picture
    // opens like any other.
    if (out.Images.size() > 1)
        for (std::size_t i = 0; i < out.Images.size(); ++i) out.Images[i].Layer = TPictureLayer{"Frame " + std::to_string(i)};
    return out;
}

} // namespace lumivra::io
