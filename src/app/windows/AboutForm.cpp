/*
 * Shows the logo as a shaped, translucent dialog. The constructor merges colours and mask into one
 * picture, which then gives the window its size, its shape and its whole content. Execute runs the
 * dialog, and releasing a mouse button accepts it.
 */
#include "app/windows/AboutForm.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/main/Help.h"
#include "app/main/LogoForm.h"
#include "app/services/Prompt.h"

namespace lumivra {

QImage TAboutForm::AboutLogo() {
    QImage img = TLogoForm::ColourPicture();
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRect(0, 258, img.width(), 16), Qt::AlignCenter,
               QStringLiteral("Free software under the GNU General Public License, version 3 or later"));
    p.drawText(QRect(0, 274, img.width(), 16), Qt::AlignCenter, QString::fromUtf8(kLumivraWebPage));
    return img;
}

TAboutForm::TAboutForm(QWidget* parent, const QImage& logo, const QImage& mask)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Lumivra"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Logo and mask fall back separately, so a caller may replace just one of them.
    FPicture = PremultiplySplash(logo.isNull() ? AboutLogo() : logo, mask.isNull() ? TLogoForm::MaskPicture() : mask);
    setFixedSize(FPicture.size());
    // Where the desktop has no compositor the window's shape still follows the logo.
    setMask(QBitmap::fromImage(FPicture.createAlphaMask(Qt::ThresholdAlphaDither)));
}

// For a 1920 by 1080 screen this gives 740,386; the result is relative to that screen's corner.
QPoint TAboutForm::Position(const QSize& screen) {
    return {(screen.width() - 440) / 2, (screen.height() - 307) / 2};
}

bool TAboutForm::Execute() { return TPrompt::Exec(*this) == QDialog::Accepted; }

void TAboutForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const QScreen* s = parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // The screen's own corner is added because a second screen does not start at 0,0 of the
    // desktop.
    if (s) move(s->geometry().topLeft() + Position(s->geometry().size()));
}

void TAboutForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode copies the alpha as it is; the default mode would blend the picture with what
    // the window already holds.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, FPicture);
}

void TAboutForm::mouseReleaseEvent(QMouseEvent*) { accept(); }

void TAboutForm::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    raise();  // stays above every other window
}

} // namespace lumivra
