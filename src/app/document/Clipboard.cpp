/*
 * Converts between the core's rasters and QImage, and carries a picture to and from the system
 * clipboard. Colour sits in the rasters as three bytes per pixel, blue first, with alpha in a
 * separate plane, so the converters work row by row and reorder the channels. Writing goes through
 * LayerToImage and reading ends in ImageToLayer, which keeps that byte order in one place for both
 * directions.
 */
#include "app/document/Clipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>

#include <cstring>

#include "core/Errors.h"

namespace lumivra {

namespace {
const QString kPngMime = QStringLiteral("image/png");
} // namespace

QImage LayerToImage(const TLayerBitmap& b) {
    if (b.Empty()) return {};
    QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < b.Height(); ++y) {
        const std::uint8_t* c = b.Colour.Row(y);
        const std::uint8_t* a = b.Alpha.Row(y);
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The bytes are blue, green, red, while qRgba takes red first: bytes 10, 20, 30 with alpha
        // 255 become qRgba(30, 20, 10, 255).
        for (int x = 0; x < b.Width(); ++x, c += 3) out[x] = qRgba(c[2], c[1], c[0], a[x]);
    }
    return img;
}

QImage RasterToImage(const TRaster& r) {
    if (r.Empty()) return {};
    QImage img(r.Width(), r.Height(), QImage::Format_RGB32);
    for (int y = 0; y < r.Height(); ++y) {
        const std::uint8_t* c = r.Row(y);
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < r.Width(); ++x, c += 3) out[x] = qRgb(c[2], c[1], c[0]);
    }
    return img;
}

QImage MaskToImage(const TByteMap& m) {
    if (m.Empty()) return {};
    QImage img(m.Width(), m.Height(), QImage::Format_Grayscale8);
    // Copied row by row because QImage pads its scan lines to four bytes: a mask 5 wide has lines
    // of 8.
    for (int y = 0; y < m.Height(); ++y) std::memcpy(img.scanLine(y), m.Row(y), std::size_t(m.Width()));
    return img;
}

TLayerBitmap ImageToLayer(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    // Throws before the conversion below allocates a second full-size image.
    CheckRasterSize(image.width(), image.height());
    // Brings other formats, such as premultiplied or indexed ones, to plain ARGB32, which the QRgb
    // reads below rely on.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    TLayerBitmap b(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::uint8_t* c = b.Colour.Row(y);
        std::uint8_t* a = b.Alpha.Row(y);
        for (int x = 0; x < img.width(); ++x, c += 3) {
            c[0] = std::uint8_t(qBlue(in[x]));
            c[1] = std::uint8_t(qGreen(in[x]));
            c[2] = std::uint8_t(qRed(in[x]));
            a[x] = std::uint8_t(qAlpha(in[x]));
        }
    }
    return b;
}

// An empty bitmap leaves the present clipboard contents alone.
void PutPictureOnClipboard(const TLayerBitmap& bitmap) {
    QClipboard* cb = QApplication::clipboard();
    if (!cb || bitmap.Empty()) return;
    const QImage img = LayerToImage(bitmap);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    QImage plain(img.size(), QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        // Draws over the white fill, so a fully transparent pixel ends up white. The block ends
        // the painter before plain is handed on.
        QPainter p(&plain);
        p.drawImage(0, 0, img);
    }
    // Not deleted here, as setMimeData passes ownership to the clipboard.
    auto* data = new QMimeData;
    data->setImageData(plain);
    data->setData(kPngMime, png);
    cb->setMimeData(data);
}

std::optional<TLayerBitmap> PictureFromClipboard() {
    const QClipboard* cb = QApplication::clipboard();
    if (!cb) return std::nullopt;
    const QMimeData* data = cb->mimeData();
    if (!data) return std::nullopt;
    QImage img;
    if (data->hasFormat(kPngMime)) img = QImage::fromData(data->data(kPngMime), "PNG");
    // Also reached when PNG data is present but fails to decode, since fromData then gives a null
    // image.
    if (img.isNull() && data->hasImage()) img = qvariant_cast<QImage>(data->imageData());
    if (img.isNull()) return std::nullopt;
    try {
        return ImageToLayer(img);
    } catch (const ELumivraError&) {
        return std::nullopt;  // larger than the program can hold: as if there were no picture
    }
}

} // namespace lumivra
