#pragma once
// TAngleButton: a round dial that picks an angle with the mouse.
#include <QWidget>

#include <functional>

namespace lumivra {

class TAngleButton : public QWidget {
    Q_OBJECT
public:
    explicit TAngleButton(QWidget* parent = nullptr);

    int Angle() const { return FAngle; }
    // Setting the angle from code does not repaint.
    void SetAngle(int a) { FAngle = a; }
    // The angle the mouse at (x, y) gives: degrees, clockwise from the right, -179..179.
    static int AngleAt(int x, int y, int width, int height);

    std::function<void(TAngleButton*)> OnChange;

signals:
    void Changed(int angle);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Track(int x, int y);
    int FAngle = 0;
};

} // namespace lumivra
