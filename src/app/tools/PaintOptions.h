#pragma once
// The painting tools' items of the options bar: the brush preview `BrushView` (tag 7, the
// brush stamped once at 22 x 22 in the foreground colour; a click opens the brush editor)
// and, for the Gradient tool (tag 11), the gradient picture `Image3` (a click opens the
// gradient editor) and the three kind buttons (image indexes 58, 59, 60: linear, radial,
// angular).
#include <QImage>
#include <QWidget>

class QToolBar;
class QToolButton;

namespace lumivra {

class TMainForm;
class TZenthBrush;

// The brush preview: brush (a copy is used) at 22 x 22 stamped once at (11, 11) onto a
// picture of the foreground colour with alpha 0. The blur and sharpen modes, which change
// only colours, show their tip's shape; the jitter does not move the preview.
QImage BrushPreviewImage(const TZenthBrush& brush, unsigned foreground);

class TBrushView : public QWidget {
    Q_OBJECT
public:
    explicit TBrushView(TMainForm& form, QWidget* parent = nullptr);
    void Redraw();
    const QImage& Image() const { return FImage; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TMainForm& FForm;
    QImage FImage;
};

class TGradientPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 20;
    explicit TGradientPicture(TMainForm& form, QWidget* parent = nullptr);
    void Redraw();
    const QImage& Image() const { return FImage; }
    QSize sizeHint() const override { return {kWidth + 2, kHeight + 2}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TMainForm& FForm;
    QImage FImage;
};

// Adds the items to the options bar with their tags.
void AddPaintToolOptions(TMainForm& form, QToolBar* bar);
// The kind button of an image index (58, 59, 60), or nullptr.
QToolButton* GradientKindButton(TMainForm& form, int imageIndex);

void RedrawBrushView(TMainForm& form);
void RedrawGradientPicture(TMainForm& form);

} // namespace lumivra
