#pragma once
// The navigator panel of the main window: a thumbnail of the current layer with the part of
// the picture the canvas shows drawn as a red rectangle. Pressing or dragging on the
// thumbnail scrolls the canvas so that the visible area centres on the pointer.
//
// The thumbnail fits the panel less 8 pixels on each side, keeps the layer's proportions and
// sits centred in a frame one pixel wider on every side; it is drawn over magenta, so
// transparent pixels show magenta.
#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "core/pixels/Raster.h"

namespace lumivra {

class TMainForm;
class TPicSheet;

// The thumbnail for a w x h layer in an area of areaW x areaH pixels: as wide as the area
// when the layer is relatively wider, as high otherwise; the other side scaled and rounded
// (at least one pixel).
struct TThumbnailFit {
    int Width = 0;
    int Height = 0;
    double Scale = 0;  // thumbnail pixels per layer pixel
};
TThumbnailFit FitThumbnail(int w, int h, int areaW, int areaH);

// Where the navigator scrolls the canvas for a press at (x, y) on a navW x navH thumbnail,
// whose visible-area rectangle is rectW x rectH: the top-left corner of the visible area in
// view pixels (the layer at the zoom), so that the area centres on the point.
QPoint NavigatorScrollPosition(int layerW, int layerH, double zoom, QPoint at, QSize rect, QSize nav);

class TNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TNavigator(QWidget* parent = nullptr);

    // Sizes the thumbnail to the panel and draws the document's current layer into it
    // (filtered with Hermite when previews are set to quality). nullptr hides the thumbnail.
    void Refresh(TPicSheet* doc);
    void SetPreviewsQuality(bool quality) { FQuality = quality; }
    // The visible part of the picture in picture pixels; becomes the red rectangle.
    void SetVisibleArea(const QRect& picturePixels);

    bool ThumbnailShown() const { return FShown; }
    const TRaster& Bitmap() const { return FBitmap; }    // the navigator bitmap
    double Scale() const { return FScale; }
    QSize ThumbnailSize() const { return {FBitmap.Width(), FBitmap.Height()}; }
    QRect FrameRect() const;                              // panel pixels
    QRect ThumbnailRect() const;                          // panel pixels
    QRect VisibleRect() const { return FVisible; }        // thumbnail pixels
    // The thumbnail as shown: magenta, the bitmap, the red rectangle.
    QImage Rendered() const;

    // A left press or drag at a thumbnail point.
    std::function<void(QPoint thumbnailPoint)> OnNavigate;
    // The panel changed size while a thumbnail was shown (called once the resizing pauses,
    // so dragging a dock edge does not redraw the thumbnail at every step).
    std::function<void()> OnResized;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool FShown = false;
    bool FQuality = true;
    bool FDragging = false;
    TRaster FBitmap;
    QImage FImage;  // FBitmap for drawing
    double FScale = 0;
    QRect FVisible;
    // What the bitmap was drawn from: a refresh that finds the same picture state, size and
    // quality keeps it instead of resampling the whole layer again.
    struct TDrawnFrom {
        const void* Doc = nullptr;
        std::uint64_t Version = 0;
        const void* Pixels = nullptr;
        int Width = 0, Height = 0;
        bool Quality = false;
        bool operator==(const TDrawnFrom&) const = default;
    } FDrawnFrom;
    QTimer FResizeTimer;
};

// Wires the view panels to the main window: navigator scrolling and resizing, and which
// documents the histogram may still show.
void BindViewPanels(TMainForm& form);

} // namespace lumivra
