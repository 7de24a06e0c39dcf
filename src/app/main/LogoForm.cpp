/*
 * Draws the splash in code and shows it as a translucent, frameless window. The constructor paints
 * a colour picture and a grey mask, merges them into one premultiplied image and sizes the window
 * to it; painting then only copies that image.
 */
#include "app/main/LogoForm.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <cmath>

#include "core/Errors.h"

namespace lumivra {

namespace {
constexpr int kSplashWidth = 440;
constexpr int kSplashHeight = 307;
} // namespace

QImage PremultiplySplash(const QImage& colour0, const QImage& mask0) {
    // The loop below uses one set of coordinates for both pictures, so a smaller mask would be
    // read past its end.
    if (colour0.size() != mask0.size()) throw ELumivraError("The splash pictures differ in size.");
    // Both become 32-bit, so that a scan line can be read as an array of QRgb.
    const QImage colour = colour0.convertToFormat(QImage::Format_RGB32);
    const QImage mask = mask0.convertToFormat(QImage::Format_RGB32);
    QImage out(colour.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        const QRgb* c = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int a = int(std::lround((qRed(m[x]) + qGreen(m[x]) + qBlue(m[x])) / 3.0));
            // With a mask grey of 120, a channel of 200 becomes 200 * 120 / 255 = 94.
            auto ch = [a](int v) { return int(std::lround(v * a / 255.0)); };
            d[x] = qRgba(ch(qRed(c[x])), ch(qGreen(c[x])), ch(qBlue(c[x])), a);
        }
    }
    return out;
}

// Needs a running QGuiApplication, since it draws text.
QImage TLogoForm::ColourPicture() {
    QImage img(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, kSplashWidth, kSplashHeight);
    g.setColorAt(0, QColor(0x1a, 0x23, 0x7e));
    g.setColorAt(0.55, QColor(0x6a, 0x1b, 0x9a));
    g.setColorAt(1, QColor(0xef, 0x6c, 0x00));
    p.fillRect(img.rect(), g);
    QRadialGradient glow(QPointF(330, 90), 120);
    glow.setColorAt(0, QColor(255, 236, 179, 200));
    // Same colour with alpha 0, so the glow fades out and the fill leaves everything beyond the
    // radius of 120 unchanged.
    glow.setColorAt(1, QColor(255, 236, 179, 0));
    p.fillRect(img.rect(), glow);
    p.setPen(Qt::white);
    QFont f;
    // Sizes are in pixels, so the text fits the fixed picture at any screen resolution.
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 70, kSplashWidth, 100), Qt::AlignCenter, QStringLiteral("Lumivra"));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 170, kSplashWidth, 30), Qt::AlignCenter, QStringLiteral("raster image editor"));
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRect(0, 240, kSplashWidth, 20), Qt::AlignCenter,
               QStringLiteral("version ") + QStringLiteral(LUMIVRA_VERSION));
    return img;
}

QImage TLogoForm::MaskPicture() {
    // White inside a rounded card whose edge fades out over a few pixels.
    QImage img(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; black makes the corners transparent.
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        // The greys are 40, 80, 120, 160, 200 and 255. Each card is one pixel further in and
        // covers the middle of the last, leaving a one-pixel ring of every step.
        const int v = 40 * (i + 1) + (i == 5 ? 15 : 0);
        QPainterPath path;
        path.addRoundedRect(QRectF(i, i, kSplashWidth - 2 * i, kSplashHeight - 2 * i), 24 - i, 24 - i);
        p.fillPath(path, QColor(v, v, v));
    }
    return img;
}

TLogoForm::TLogoForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("LogoForm"));
    // Without this the window would be opaque and the mask's soft edge lost.
    setAttribute(Qt::WA_TranslucentBackground);
    FPicture = PremultiplySplash(ColourPicture(), MaskPicture());
    setFixedSize(FPicture.size());
}

void TLogoForm::ShowCentred() {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        // On a 1920 x 1080 screen at the origin this gives 740, 386. Without a primary screen the
        // window is shown unmoved.
        move(g.left() + (g.width() - kSplashWidth) / 2, g.top() + (g.height() - kSplashHeight) / 2);
    }
    show();
}

void TLogoForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Replaces the window's pixels, alpha included, instead of blending over them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, FPicture);
}

} // namespace lumivra
