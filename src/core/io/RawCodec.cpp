// Camera RAW files through LibRaw: demosaiced with the camera's white balance into 8-bit
// sRGB, the orientation stored by the camera applied. The embedded preview serves as a
// quick thumbnail.
#include <libraw/libraw.h>

#include <algorithm>
#include <memory>

#include "core/io/Codecs.h"
#include "core/pixels/Transform.h"

namespace lumivra::io {

namespace {

struct TMemImageFree {
    void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};
using TMemImage = std::unique_ptr<libraw_processed_image_t, TMemImageFree>;

[[noreturn]] void RawFail(const char* what, int code) {
    throw EDecodeError(std::string("damaged camera RAW file (") + what + ": " + libraw_strerror(code) + ")");
}

// Opens the file and checks its sizes before anything large is allocated.
std::unique_ptr<LibRaw> OpenRaw(const std::uint8_t* data, std::size_t size, TPixelBudget& budget) {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // LibRaw's own limit on what one file may make it allocate, in megabytes: the program's
    // one size limit for a picture.
    raw->imgdata.params.max_raw_memory_mb = unsigned(std::min<std::int64_t>(2048, DecodeLimits().MaxBytes >> 20) + 1);
    const int rc = raw->open_buffer(const_cast<std::uint8_t*>(data), size);
    if (rc == LIBRAW_FILE_UNSUPPORTED) throw EDecodeError("not a camera RAW file LibRaw knows");
    if (rc != LIBRAW_SUCCESS) RawFail("header", rc);
    const auto& s = raw->imgdata.sizes;
    if (s.raw_width == 0 || s.raw_height == 0 || s.width == 0 || s.height == 0)
        throw EDecodeError("the camera RAW file holds no picture");
    CheckRasterSize(s.raw_width, s.raw_height);
    // LibRaw works on four 16-bit samples a pixel besides the raw data itself.
    budget.Take(s.width, s.height, 8);
    budget.TakePixels(std::int64_t(s.raw_width) * s.raw_height);
    return raw;
}

TPictureImage FromMemImage(const libraw_processed_image_t& m, TPixelBudget& budget) {
    if (m.type != LIBRAW_IMAGE_BITMAP || m.bits != 8 || (m.colors != 1 && m.colors != 3))
        throw EDecodeError("the camera RAW file gave a picture of an unexpected kind");
    budget.Take(m.width, m.height);
    if (std::size_t(m.data_size) < std::size_t(m.width) * m.height * std::size_t(m.colors))
        throw EDecodeError("the camera RAW file gave a picture of the wrong size");
    TPictureImage image;
    image.Bitmap.SetSize(m.width, m.height);
    const std::uint8_t* p = m.data;
    std::uint8_t* c = image.Bitmap.Colour.Data();
    const std::size_t n = std::size_t(m.width) * m.height;
    for (std::size_t i = 0; i < n; ++i) {
        if (m.colors == 3) {
            c[3 * i] = p[3 * i + 2], c[3 * i + 1] = p[3 * i + 1], c[3 * i + 2] = p[3 * i];
        } else {
            c[3 * i] = c[3 * i + 1] = c[3 * i + 2] = p[i];
        }
    }
    return image;
}

} // namespace

TDecoded DecodeRaw(const std::uint8_t* data, std::size_t size) {
    TPixelBudget budget;
    auto raw = OpenRaw(data, size, budget);
    auto& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.output_color = 1;  // sRGB
    params.user_flip = -1;    // the camera's orientation
    if (int rc = raw->unpack(); rc != LIBRAW_SUCCESS) RawFail("raw data", rc);
    if (int rc = raw->dcraw_process(); rc != LIBRAW_SUCCESS) RawFail("processing", rc);
    int rc = LIBRAW_SUCCESS;
    TMemImage image(raw->dcraw_make_mem_image(&rc));
    if (!image || rc != LIBRAW_SUCCESS) RawFail("output", rc);
    TDecoded out;
    out.Images.push_back(FromMemImage(*image, budget));
    return out;
}

TPictureImage DecodeRawThumbnail(const std::uint8_t* data, std::size_t size) {
    TPixelBudget budget;
    auto raw = OpenRaw(data, size, budget);
    if (raw->imgdata.thumbnail.tlength == 0) throw EDecodeError("the camera RAW file has no preview");
    if (int rc = raw->unpack_thumb(); rc != LIBRAW_SUCCESS) RawFail("preview", rc);
    int rc = LIBRAW_SUCCESS;
    TMemImage thumb(raw->dcraw_make_mem_thumb(&rc));
    if (!thumb || rc != LIBRAW_SUCCESS) RawFail("preview", rc);
    TPictureImage image;
    if (thumb->type == LIBRAW_IMAGE_JPEG) {
        TDecoded decoded = DecodeJpeg(thumb->data, thumb->data_size);
        if (decoded.Images.empty()) throw EDecodeError("the camera RAW file's preview is empty");
        image = std::move(decoded.Images[0]);
    } else {
        image = FromMemImage(*thumb, budget);
    }
    // The preview is stored as the sensor sees it: turn it as the camera was held.
    switch (raw->imgdata.sizes.flip) {
    case 3: RotateQuarters(image.Bitmap, 2); break;
    case 5: RotateQuarters(image.Bitmap, -1); break;
    case 6: RotateQuarters(image.Bitmap, 1); break;
    default: break;
    }
    return image;
}

} // namespace lumivra::io
