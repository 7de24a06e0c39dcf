/*
 * Loads shape files and paints them into a raster. LoadShape() reads the file with a size limit
 * and hands the bytes to LoadShapeData(), which converts metafiles to SVG and lets Qt parse the
 * result. The returned shape owns its renderer and can be drawn at different sizes; failures on
 * the way are thrown as ELumivraError with the path in the message.
 */
#include "render/QtShapeProvider.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <fstream>
#include <memory>

#include "core/Errors.h"
#include "core/io/Codecs.h"

namespace lumivra {

namespace {

// Shapes are small drawings; a file larger than this is not one.
constexpr std::size_t kMaxShapeFileBytes = 32u << 20;

// Judges by the first four bytes, not by the file's extension; shorter input is treated as SVG.
// The cast to unsigned matters because a plain char may be signed and would never equal 0xD7.
bool LooksLikeWmf(const std::string& b) {
    const auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 4 && u(0) == 0xD7 && u(1) == 0xCD && u(2) == 0xC6 && u(3) == 0x9A) return true;
    return b.size() >= 4 && (u(0) == 1 || u(0) == 2) && u(1) == 0 && u(2) == 9 && u(3) == 0;
}

class TSvgShape : public IVectorShape {
public:
    TSvgShape(std::string path, std::unique_ptr<QSvgRenderer> renderer)
        : FPath(std::move(path)), FRenderer(std::move(renderer)) {}

    const std::string& FileName() const override { return FPath; }

    void Draw(TRaster& target, const TRect& placement) const override {
        const TRect area = placement.Intersect({0, 0, target.Width(), target.Height()});
        if (area.IsEmpty() || placement.IsEmpty()) return;
        QImage img(area.Width(), area.Height(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            // The whole placement is rendered, shifted into the clipped image. With placement.Left
            // = -10 and area.Left = 0 the drawing starts at x = -10, so clipping neither moves nor
            // rescales it.
            FRenderer->render(&p, QRectF(placement.Left - area.Left, placement.Top - area.Top, placement.Width(),
                                         placement.Height()));
        }
        // Pixels covered at least half take the drawing's colour; the rest keep theirs.
        for (int y = 0; y < area.Height(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            std::uint8_t* dst = target.Pixel(area.Left, area.Top + y);
            for (int x = 0; x < area.Width(); ++x) {
                const QRgb px = src[x];
                if (qAlpha(px) < 128) continue;
                std::uint8_t* d = dst + std::size_t(x) * 3;
                // ARGB32 is not premultiplied, so an edge pixel at alpha 128 still gives its full
                // colour. The target stores blue, green, red.
                d[0] = std::uint8_t(qBlue(px));
                d[1] = std::uint8_t(qGreen(px));
                d[2] = std::uint8_t(qRed(px));
            }
        }
    }

private:
    std::string FPath;
    std::unique_ptr<QSvgRenderer> FRenderer;
};

} // namespace

std::shared_ptr<const IVectorShape> TQtShapeProvider::LoadShapeData(const std::string& path, const std::string& bytes) {
    QByteArray svg;
    if (LooksLikeWmf(bytes)) {
        try {
            const std::string text =
                io::WmfToSvg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            svg = QByteArray(text.data(), qsizetype(text.size()));
        } catch (const ELumivraError& e) {
            throw ELumivraError(path + ": " + e.what());
        }
    } else {
        svg = QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    auto renderer = std::make_unique<QSvgRenderer>();
    // A drawing without a default size is refused as well.
    if (!renderer->load(svg) || !renderer->isValid() || renderer->defaultSize().isEmpty())
        throw ELumivraError(path + ": not a shape picture (an SVG drawing or a Windows metafile)");
    return std::make_shared<TSvgShape>(path, std::move(renderer));
}

std::shared_ptr<const IVectorShape> TQtShapeProvider::LoadShape(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ELumivraError("Cannot open file \"" + path + "\"");
    std::string bytes;
    char buf[65536];
    // The last, short block makes read() fail but still has a count above 0; the next pass reads
    // nothing and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        bytes.append(buf, std::size_t(in.gcount()));
        if (bytes.size() > kMaxShapeFileBytes) throw ELumivraError(path + ": too large for a shape picture");
    }
    // Reaching the end also sets the fail bit, so just bad() tells a real read error.
    if (in.bad()) throw ELumivraError("Cannot read file \"" + path + "\"");
    return LoadShapeData(path, bytes);
}

TQtShapeProvider& SystemShapes() {
    static TQtShapeProvider provider;
    return provider;
}

} // namespace lumivra
