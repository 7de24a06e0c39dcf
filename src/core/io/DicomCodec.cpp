// DICOM pictures through GDCM. Greyscale pixels go through the modality rescale (slope and
// intercept) and the file's first window centre/width into 8 bits (without a window, the
// range the frames use); MONOCHROME1 is shown inverted. RGB, YBR and palette colour pictures
// are read as colour. Each frame of a multi-frame file is one image ("Frame i").
#include <gdcmImage.h>
#include <gdcmImageApplyLookupTable.h>
#include <gdcmImageReader.h>
#include <gdcmTrace.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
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

} // namespace

TDecoded DecodeDicom(const std::uint8_t* data, std::size_t size) {
    // A DICOM file has a 128-byte preamble and "DICM"; files without it are older
    // ACR-NEMA style data sets, which GDCM reads as well.
    const bool tagged = size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0;
    if (!tagged && size < 8) throw EDecodeError("not a DICOM file (too short)");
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
    if (!ok) throw EDecodeError(tagged ? "damaged DICOM file (its data set or pixels cannot be read)"
                                       : "not a DICOM file (no DICM signature and no picture data set)");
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
    const bool palette = pi == gdcm::PhotometricInterpretation::PALETTE_COLOR;
    const bool ybr = pi == gdcm::PhotometricInterpretation::YBR_FULL;
    const bool rgb = pi == gdcm::PhotometricInterpretation::RGB;
    if (!(grey && samples == 1) && !((rgb || ybr) && samples == 3) && !(palette && samples == 1))
        throw EDecodeError(std::string("DICOM pictures of the kind ") + gdcm::PhotometricInterpretation::GetPIString(pi) +
                           " with " + std::to_string(samples) + " sample(s) a pixel are not supported");
    if (bitsAllocated != 8 && bitsAllocated != 16 && bitsAllocated != 32)
        throw EDecodeError("DICOM pictures of " + std::to_string(bitsAllocated) + " bits a sample are not supported");

    const std::size_t pixelsPerFrame = std::size_t(w) * std::size_t(h);
    TDecoded out;
    if (palette) {
        gdcm::ImageApplyLookupTable lut;
        lut.SetInput(image);
        if (!lut.Apply()) throw EDecodeError("damaged DICOM file (palette)");
        const gdcm::Image& colour = lut.GetOutput();
        const gdcm::PixelFormat cpf = colour.GetPixelFormat();
        const std::size_t bytes = cpf.GetBitsAllocated() / 8;
        if (colour.GetBufferLength() < pixelsPerFrame * std::size_t(frames) * 3 * bytes)
            throw EDecodeError("damaged DICOM file (palette pixels)");
        std::vector<char> buffer(colour.GetBufferLength());
        if (!colour.GetBuffer(buffer.data())) throw EDecodeError("damaged DICOM file (palette pixels)");
        for (std::int64_t f = 0; f < frames; ++f) {
            TPictureImage frame;
            frame.Bitmap.SetSize(int(w), int(h));
            std::uint8_t* c = frame.Bitmap.Colour.Data();
            for (std::size_t i = 0; i < pixelsPerFrame; ++i)
                for (int k = 0; k < 3; ++k) {
                    const std::size_t at = ((std::size_t(f) * pixelsPerFrame + i) * 3 + std::size_t(k)) * bytes;
                    // 16-bit entries keep their high byte.
                    const std::uint8_t v = std::uint8_t(bytes == 2 ? buffer[at + 1] : buffer[at]);
                    c[3 * i + std::size_t(2 - k)] = v;
                }
            out.Images.push_back(std::move(frame));
        }
    } else {
        const std::size_t sampleBytes = std::size_t(bitsAllocated / 8);
        const std::size_t needed = pixelsPerFrame * std::size_t(frames) * std::size_t(samples) * sampleBytes;
        if (image.GetBufferLength() < needed) throw EDecodeError("damaged DICOM file (too few pixels)");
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
    for (std::size_t i = 0; i < out.Images.size(); ++i) out.Images[i].Layer = TPictureLayer{"Frame " + std::to_string(i)};
    return out;
}

} // namespace lumivra::io
