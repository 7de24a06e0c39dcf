/*
 * Draws a picture at a zoom and scroll position and changes both by mouse. ScrollBy and ZoomTo
 * hold the new position with Limit, repaint and then call Fire, which passes the view on to
 * followers and OnViewChange. SetView ends without Fire, so coupled views cannot call each other
 * in a loop.
 */
#include "app/effects/PreviewView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace lumivra {

namespace {
// Percent; a lower bound above zero also keeps the division by FZoom in ZoomTo valid.
constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 1600.0;
}

TPreviewView::TPreviewView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
}

QSize TPreviewView::ZoomedSize() const {
    return {int(std::lround(FImage.width() * FZoom / 100.0)), int(std::lround(FImage.height() * FZoom / 100.0))};
}

// A 500 pixel wide zoomed picture in a 200 pixel view scrolls from 0 to 300; one that fits stays
// at 0.
void TPreviewView::Limit() {
    const QSize z = ZoomedSize();
    FScrollX = std::clamp(FScrollX, 0, std::max(0, z.width() - width()));
    FScrollY = std::clamp(FScrollY, 0, std::max(0, z.height() - height()));
}

void TPreviewView::SetImage(const QImage& image) {
    FImage = image;
    Limit();
    update();
}

void TPreviewView::SetView(int scrollX, int scrollY, double zoom) {
    FZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    FScrollX = scrollX;
    FScrollY = scrollY;
    Limit();
    update();
}

void TPreviewView::Fire() {
    for (TPreviewView* f : FFollowers) f->SetView(FScrollX, FScrollY, FZoom);
    if (OnViewChange) OnViewChange(this);
}

void TPreviewView::ScrollBy(int dx, int dy) {
    const int x = FScrollX, y = FScrollY;
    FScrollX += dx;
    FScrollY += dy;
    Limit();
    if (x == FScrollX && y == FScrollY) return;
    update();
    Fire();
}

void TPreviewView::ZoomTo(double zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == FZoom) return;
    // Keep the picture point at the centre of the view where it was.
    const double cx = (FScrollX + width() / 2.0) / FZoom, cy = (FScrollY + height() / 2.0) / FZoom;
    // With a 200 pixel view at scroll 0, going from 100 to 200 percent gives cx = 1 and a new
    // scroll of 200 - 100 = 100.
    FZoom = zoom;
    FScrollX = int(std::lround(cx * FZoom - width() / 2.0));
    FScrollY = int(std::lround(cy * FZoom - height() / 2.0));
    Limit();
    update();
    Fire();
}

// Keeps a plain pointer, so other must stay alive as long as this view can fire.
void TPreviewView::Couple(TPreviewView* other) {
    if (!other || other == this) return;
    FFollowers.push_back(other);
    other->SetView(FScrollX, FScrollY, FZoom);
}

void TPreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (FImage.isNull()) return;
    const QSize z = ZoomedSize();
    // Centred along a side where the picture is smaller than the view.
    const int x = z.width() < width() ? (width() - z.width()) / 2 : -FScrollX;
    const int y = z.height() < height() ? (height() - z.height()) / 2 : -FScrollY;
    // Smoothing applies only when shrinking; enlarged pixels keep their hard edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, FZoom < 100.0);
    p.drawImage(QRect(QPoint(x, y), z), FImage);
}

void TPreviewView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) FDragFrom = e->position().toPoint();
}

void TPreviewView::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    const QPoint at = e->position().toPoint();
    // Old minus new position: dragging 5 pixels right lowers the scroll by 5, so the picture
    // follows the pointer.
    ScrollBy(FDragFrom.x() - at.x(), FDragFrom.y() - at.y());
    FDragFrom = at;
}

void TPreviewView::wheelEvent(QWheelEvent* e) {
    // Whole notches of 120 count: 240 zooms by 1.25 twice, 100 to 156.25 percent, while 60 gives
    // no step.
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) return;
    ZoomTo(FZoom * std::pow(1.25, steps));
    e->accept();
}

void TPreviewView::resizeEvent(QResizeEvent*) { Limit(); }

} // namespace lumivra
