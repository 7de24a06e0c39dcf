#pragma once
// The about window: the program's logo as a frameless window with per-pixel alpha, kept on
// top and centred on the screen; a click closes it.
#include <QDialog>
#include <QImage>

namespace lumivra {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // The logo and its grey mask (the program's own when null).
    explicit TAboutForm(QWidget* parent = nullptr, const QImage& logo = {}, const QImage& mask = {});
    // The logo with the mask as alpha, colours premultiplied.
    const QImage& Picture() const { return FPicture; }
    // Where the window goes on a screen of that size: ((w - 440) div 2, (h - 307) div 2).
    static QPoint Position(const QSize& screen);
    static QImage AboutLogo();  // the splash's logo with the licence and web page lines
    bool Execute();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QImage FPicture;
};

} // namespace lumivra
