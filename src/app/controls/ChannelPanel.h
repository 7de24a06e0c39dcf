#pragma once
// TChannelPanel: one row of the layers panel. On the left a 22-pixel strip with the eye
// picture (the layer is visible), then the layer's thumbnail, an optional mask thumbnail and
// the caption; the lock picture sits in the bottom-right corner. The row is drawn in the
// highlight colour when it is the current layer, in the button-face colour otherwise.
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace lumivra {

// A picture of the row that reports a mouse release inside it.
class TRowImage : public QLabel {
    Q_OBJECT
public:
    explicit TRowImage(QWidget* parent = nullptr);
    std::function<void(QMouseEvent*)> OnRelease;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TChannelPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripWidth = 22;     // eye strip on the left
    static constexpr int kThumbGap = 6;        // strip -> thumbnail
    static constexpr int kMaskGap = 4;         // thumbnail -> mask thumbnail
    static constexpr int kCaptionGap = 14;     // last picture -> caption
    static constexpr int kLockSize = 16;
    static constexpr int kDefaultHeight = 25;

    explicit TChannelPanel(QWidget* parent = nullptr);

    QString ChannelCaption() const { return FCaption; }
    bool ChannelVisible() const { return FVisible; }
    bool ChannelLocked() const { return FLocked; }
    bool ChannelDrawable() const { return FDrawable; }
    bool WithMask() const { return FWithMask; }
    // Each setter repaints the row only when the value changes.
    void SetChannelCaption(const QString& s);
    void SetChannelVisible(bool v);
    void SetChannelLocked(bool v);
    void SetChannelDrawable(bool v);
    void SetWithMask(bool v);

    // The layer index the row shows.
    int Tag() const { return FTag; }
    void SetTag(int t) { FTag = t; }

    // The thumbnail and the mask thumbnail; each picture takes its image's size.
    void SetThumbnail(const QImage& img);
    void SetMaskImage(const QImage& img);
    QImage Thumbnail() const { return FThumbImage; }
    QImage MaskImage() const { return FMaskImage; }

    // The parts, for the panel and for tests.
    QWidget* EyeStrip() const { return FStrip; }
    TRowImage* EyeImage() const { return FEye; }
    TRowImage* LockImage() const { return FLock; }
    TRowImage* ThumbnailImage() const { return FThumb; }
    TRowImage* MaskThumbnailImage() const { return FMask; }
    QLabel* CaptionLabel() const { return FCaptionLabel; }
    // The row's colour: highlight for the current layer, button face otherwise.
    QColor RowColour() const;

    // The two pictures, drawn once (white parts transparent).
    // Kept as images: a static pixmap would outlive the application object.
    static const QImage& VisiblePicture();
    static const QImage& LockPicture();

    // Fired after the eye or lock flag was toggled by a click, and on a caption click.
    std::function<void(TChannelPanel*)> OnVisibleClick;
    std::function<void(TChannelPanel*)> OnLockedClick;
    std::function<void(TChannelPanel*)> OnCaptionClick;
    // A mouse button released over the row, its thumbnails or (right button) its caption.
    std::function<void(TChannelPanel*, Qt::MouseButton, QPoint globalPos)> OnRowRelease;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void LayoutParts();
    void ApplyColour();
    void RowRelease(QMouseEvent* e);

    QString FCaption;
    bool FVisible = true;
    bool FLocked = false;
    bool FDrawable = true;
    bool FWithMask = false;
    int FTag = 0;
    QImage FThumbImage;
    QImage FMaskImage;

    QWidget* FStrip;
    TRowImage* FEye;
    TRowImage* FLock;
    TRowImage* FThumb;
    TRowImage* FMask;
    QLabel* FCaptionLabel;
};

} // namespace lumivra
