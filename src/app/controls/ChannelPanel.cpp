/*
 * Builds one clickable layer row out of child labels and places them by hand, without a Qt layout.
 * The setters store a flag or picture, update the label that shows it and call LayoutParts when
 * sizes may have changed. Releases on the labels come in through their OnRelease hooks: the eye
 * and the lock flip their own flag first and then notify, while the other labels and the bare row
 * report through RowRelease.
 */
#include "app/controls/ChannelPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace lumivra {

// ---------------------------------------------------------------- pictures

namespace {

QImage DrawVisible() {
    QImage pm(16, 16, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline of an eye: two arcs meeting at the corners.
    QPainterPath lids;
    lids.moveTo(1.5, 8);
    lids.quadTo(8, 1, 14.5, 8);
    lids.quadTo(8, 15, 1.5, 8);
    p.setPen(QPen(QColor(20, 20, 20), 1.3));
    p.setBrush(QColor(235, 235, 235));
    p.drawPath(lids);
    // Iris and pupil.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 120));
    p.drawEllipse(QPointF(8, 8), 3.2, 3.2);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
    return pm;
}

QImage DrawLock() {
    QImage pm(16, 16, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Shackle.
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(4.5, 8);
    shackle.lineTo(4.5, 5);
    // Starts at the left end of the circle, (4.5, 5), and sweeps clockwise over the top to (11.5,
    // 5), so both straight legs join it without a gap.
    shackle.arcTo(QRectF(4.5, 1.5, 7, 7), 180, -180);
    shackle.lineTo(11.5, 8);
    p.drawPath(shackle);
    // Body with a key hole.
    p.setPen(QPen(QColor(110, 80, 10), 1));
    p.setBrush(QColor(222, 170, 40));
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 0));
    p.drawEllipse(QPointF(8, 10.5), 1.2, 1.2);
    p.drawRect(QRectF(7.4, 10.5, 1.2, 2.8));
    return pm;
}

} // namespace

const QImage& TChannelPanel::VisiblePicture() {
    static const QImage pm = DrawVisible();
    return pm;
}

const QImage& TChannelPanel::LockPicture() {
    static const QImage pm = DrawLock();
    return pm;
}

// ---------------------------------------------------------------- TRowImage

TRowImage::TRowImage(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

// Qt sends the release to the label that took the press even when the mouse has since left it, so
// the position is checked: pressing, sliding off and letting go does not count as a click here.
void TRowImage::mouseReleaseEvent(QMouseEvent* e) {
    if (OnRelease && rect().contains(e->position().toPoint()))
        OnRelease(e);
    else
        QLabel::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- TChannelPanel

TChannelPanel::TChannelPanel(QWidget* parent) : QWidget(parent) {
    // Without this the Window colour that ApplyColour puts in the palette would not be painted
    // behind the row.
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    resize(200, kDefaultHeight);

    FStrip = new QWidget(this);
    FStrip->setObjectName(QStringLiteral("EyeStrip"));
    FEye = new TRowImage(FStrip);
    FEye->setObjectName(QStringLiteral("Eye"));
    FEye->setFixedSize(16, 16);
    // FVisible starts as true, and SetChannelVisible(true) would return early, so the first eye
    // picture has to be set here.
    FEye->setPixmap(QPixmap::fromImage(VisiblePicture()));
    FLock = new TRowImage(this);
    FLock->setObjectName(QStringLiteral("Lock"));
    FLock->setFixedSize(kLockSize, kLockSize);
    FThumb = new TRowImage(this);
    FThumb->setObjectName(QStringLiteral("Thumbnail"));
    FMask = new TRowImage(this);
    FMask->setObjectName(QStringLiteral("MaskThumbnail"));
    FMask->hide();
    auto* caption = new TRowImage(this);
    caption->setObjectName(QStringLiteral("Caption"));
    FCaptionLabel = caption;

    FEye->OnRelease = [this](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton) return;
        // The flag flips before the callback runs, so the handler reads the new state from
        // ChannelVisible. The lock below works the same way.
        SetChannelVisible(!FVisible);
        if (OnVisibleClick) OnVisibleClick(this);
    };
    FLock->OnRelease = [this](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton) return;
        SetChannelLocked(!FLocked);
        if (OnLockedClick) OnLockedClick(this);
    };
    caption->OnRelease = [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) {
            if (OnCaptionClick) OnCaptionClick(this);
        } else {
            RowRelease(e);
        }
    };
    FThumb->OnRelease = [this](QMouseEvent* e) { RowRelease(e); };
    FMask->OnRelease = [this](QMouseEvent* e) { RowRelease(e); };

    ApplyColour();
    // A resize of a hidden widget sends its event only when the widget is shown, so the parts are
    // placed here once.
    LayoutParts();
}

QColor TChannelPanel::RowColour() const {
    return QApplication::palette().color(FDrawable ? QPalette::Highlight : QPalette::Button);
}

// Child labels inherit this palette, so the caption's text colour changes along with the
// background. FDrawable starts as true, which makes a new row highlighted until it is told
// otherwise.
void TChannelPanel::ApplyColour() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, RowColour());
    pal.setColor(QPalette::WindowText,
                 QApplication::palette().color(FDrawable ? QPalette::HighlightedText : QPalette::ButtonText));
    setPalette(pal);
}

void TChannelPanel::SetChannelCaption(const QString& s) {
    if (s == FCaption) return;
    FCaption = s;
    FCaptionLabel->setText(s);
    LayoutParts();
}

void TChannelPanel::SetChannelVisible(bool v) {
    if (v == FVisible) return;
    FVisible = v;
    if (v)
        FEye->setPixmap(QPixmap::fromImage(VisiblePicture()));
    else
        FEye->clear();
}

// Clearing removes only the picture. The label keeps its fixed 16 by 16 size and still takes
// clicks, which is how an unlocked row can be locked again; the eye relies on the same.
void TChannelPanel::SetChannelLocked(bool v) {
    if (v == FLocked) return;
    FLocked = v;
    if (v)
        FLock->setPixmap(QPixmap::fromImage(LockPicture()));
    else
        FLock->clear();
}

void TChannelPanel::SetChannelDrawable(bool v) {
    if (v == FDrawable) return;
    FDrawable = v;
    ApplyColour();
    update();
}

void TChannelPanel::SetWithMask(bool v) {
    if (v == FWithMask) return;
    FWithMask = v;
    FMask->setVisible(v);
    LayoutParts();
}

void TChannelPanel::SetThumbnail(const QImage& img) {
    FThumbImage = img;
    FThumb->setPixmap(QPixmap::fromImage(img));
    FThumb->setFixedSize(img.size());
    LayoutParts();
}

void TChannelPanel::SetMaskImage(const QImage& img) {
    FMaskImage = img;
    FMask->setPixmap(QPixmap::fromImage(img));
    FMask->setFixedSize(img.size());
    LayoutParts();
}

// Places the parts from left to right, each starting where the previous one ends. With a 20-pixel
// thumbnail it sits at x = 22 + 6 = 28 and ends at 48; a 20-pixel mask then goes to 52 and the
// caption to 72 + 14 = 86, or to 62 without a mask.
void TChannelPanel::LayoutParts() {
    const int w = width(), h = height();
    FStrip->setGeometry(0, 0, kStripWidth, h);
    FEye->move((kStripWidth - FEye->width()) / 2, (h - FEye->height()) / 2);
    FLock->move(w - 18, h - 18);
    const int tx = kStripWidth + kThumbGap;
    FThumb->move(tx, (h - FThumb->height()) / 2);
    int right = tx + FThumb->width();
    if (FWithMask) {
        FMask->move(right + kMaskGap, (h - FMask->height()) / 2);
        right = FMask->x() + FMask->width();
    }
    FCaptionLabel->adjustSize();
    FCaptionLabel->move(right + kCaptionGap, (h - FCaptionLabel->height()) / 2);
    // A long caption can reach into the corner; the lock stays on top so that it remains visible
    // and clickable.
    FLock->raise();
}

void TChannelPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutParts();
}

// The event may come from a child label, whose local position means nothing to the row's listener,
// so the global position is passed on.
void TChannelPanel::RowRelease(QMouseEvent* e) {
    if (OnRowRelease) OnRowRelease(this, e->button(), e->globalPosition().toPoint());
}

void TChannelPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint()))
        RowRelease(e);
    else
        QWidget::mouseReleaseEvent(e);
}

} // namespace lumivra
