#pragma once
// The splash window shown during start-up: a frameless window with per-pixel alpha, built
// from a colour picture and a grey mask of the same size.
#include <QImage>
#include <QWidget>

namespace lumivra {

// Combines the two pictures: alpha = the mask pixel's channel average, rounded; each colour
// channel = the colour picture's channel x alpha / 255, rounded (premultiplied alpha).
// The pictures must have the same size; the result is Format_ARGB32_Premultiplied.
QImage PremultiplySplash(const QImage& colour, const QImage& mask);

class TLogoForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogoForm(QWidget* parent = nullptr);
    const QImage& Picture() const { return FPicture; }
    // The two pictures stored with the splash (440 x 307).
    static QImage ColourPicture();
    static QImage MaskPicture();
    // Shows the splash at ((screen width - 440) / 2, (screen height - 307) / 2).
    void ShowCentred();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage FPicture;
};

} // namespace lumivra
