/*
 * Turns the mouse position into an angle around the widget's centre and paints a dial with a hand
 * at that angle. Left-button drags and the release of any button go through Track, which stores
 * the angle before it calls OnChange and emits Changed, so listeners already read the new value.
 */
#include "app/controls/AngleButton.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace lumivra {

TAngleButton::TAngleButton(QWidget* parent) : QWidget(parent) { resize(40, 40); }

// Screen y grows downward, so the angles run clockwise. Multiplying by 57 and truncating keeps a
// half turn at 179, and straight down gives 1.5708 * 57 = 89; paintEvent divides by the same 57.
int TAngleButton::AngleAt(int x, int y, int width, int height) {
    return int(std::trunc(std::atan2(double(y - height / 2), double(x - width / 2)) * 57.0));
}

void TAngleButton::Track(int x, int y) {
    FAngle = AngleAt(x, y, width(), height());
    if (OnChange) OnChange(this);
    emit Changed(FAngle);
    update();
}

void TAngleButton::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) Track(int(e->position().x()), int(e->position().y()));
}

void TAngleButton::mouseReleaseEvent(QMouseEvent* e) { Track(int(e->position().x()), int(e->position().y())); }

void TAngleButton::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    QImage buf(w, h, QImage::Format_RGB888);
    const QPalette& pal = palette();
    buf.fill(pal.color(QPalette::Window));
    {
        QPainter p(&buf);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(pal.color(QPalette::Button));
        p.setPen(QPen(pal.color(QPalette::Dark), 1));
        p.drawEllipse(0, 0, w - 1, h - 1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pal.color(QPalette::Light), 2));
        p.drawEllipse(2, 2, w - 5, h - 5);
        const QColor ink = pal.color(QPalette::WindowText);
        p.fillRect(w / 2 - 1, h / 2 - 1, 3, 3, ink);
        p.setPen(QPen(ink, 1));
        const double a = FAngle / 57.0;
        p.drawLine(w / 2, h / 2, int(w / 2 + std::cos(a) * w / 2), int(h / 2 + std::sin(a) * h / 2));
    }
    QPainter(this).drawImage(0, 0, buf);
}

} // namespace lumivra
