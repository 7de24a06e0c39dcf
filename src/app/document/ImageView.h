#pragma once
// TImageView: the canvas widget of a document. It shows the picture's composite at a zoom of
// 10..1600 %, scrolls, converts between view and picture coordinates, draws the background
// around the picture, the animated selection outline and the pixel grid, and hands mouse
// events and an overlay hook to the tools.
//
// The picture arrives through a compositor callback that fills a rectangle of the picture
// flattened over the background colour (32-bit words 0xFFRRGGBB). The view keeps that
// composite, plus a scaled copy when zoomed out, so that a repaint only copies pixels.
#include <QAbstractScrollArea>
#include <QImage>
#include <QLine>
#include <QTimer>

#include <functional>
#include <vector>

#include "core/picture/Compositor.h"
#include "core/pixels/Colour.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// What the overlay hook draws on: the back buffer of the exposed part of the view, whose
// top-left pixel is the view point Origin.
struct TBackBuffer {
    QImage& Image;
    QPoint Origin;
};

class TImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Fills rectangle r of the picture into dst (the word of r's top-left; rows strideWords
    // apart) as 0xFFRRGGBB, over the background: the checkerboard with "PhotoStyle", else
    // the background colour.
    using TCompositor =
        std::function<void(const QRect& r, quint32* dst, int strideWords, const TCompositeBackground& background)>;

    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    // The picture: its size and the routine that composites a rectangle of it.
    void SetPicture(int width, int height, TCompositor compositor);
    int PictureWidth() const { return FWidth; }
    int PictureHeight() const { return FHeight; }
    // A rectangle of the picture changed (an empty rectangle: all of it).
    void InvalidatePicture(const QRect& r = QRect());

    // Selection mask (picture size; 0 = not selected). Null or all zero: no selection.
    // The view keeps the pointer; call SelectionChanged after the mask was written.
    void SetSelectionMask(const TByteMap* mask);
    void SelectionChanged();
    bool HasSelectionOutline() const { return !FAntsH.empty() || !FAntsV.empty(); }

    // Zoom in percent; limits are the document's business (SetZoom), the view takes any
    // value above 0. anchor: a view point that keeps the picture point under it.
    double Zoom() const { return FZoom; }
    void SetZoom(double percent);
    void SetZoomAt(double percent, QPoint anchor);
    // Zoom filter: false none (nearest pixel), true fast linear (smoothed when zoomed out).
    bool SmoothZoom() const { return FSmooth; }
    void SetSmoothZoom(bool smooth);
    // Delay in milliseconds before a zoomed-out view is drawn filtered (0: at once).
    void SetDelayedZoomFilter(int ms) { FFilterDelay = ms; }

    // Scroll position: the view pixel of the zoomed picture at the viewport's left/top.
    int ViewX() const;
    int ViewY() const;
    void SetViewXY(int x, int y);

    // Conversions between viewport pixels and picture pixels.
    int XScr2Bmp(int x) const;
    int YScr2Bmp(int y) const;
    int XBmp2Scr(int x) const;
    int YBmp2Scr(int y) const;
    // The viewport rectangle where the picture is drawn.
    QRect PictureRect() const;
    // The part of the picture that is visible, in picture pixels.
    QRect VisiblePictureRect() const;

    // Look.
    void SetColours(TColor winColor, TColor backColor, bool drawFrame, bool photoStyle);
    void SetSelectionColours(TColor c1, TColor c2);
    // 70 minus the animation speed of the options: the lower, the faster the outline runs.
    void SetSelectionAnimation(int value);
    // Pixel grid above this zoom, "Grid" or "Points" (any other kind draws none).
    void SetGrid(int zoomThreshold, const QString& kind);

    // Renders the exposed part of the viewport into img as a paint would (benchmarks, tests).
    void RenderTo(QImage& img, const QRect& viewRect);

    // Repaints a part of the viewport (view pixels): an overlay that changed there.
    void UpdateViewRect(const QRect& r);
    // The cursor over the picture.
    void SetViewCursor(const QCursor& c);

    // The pointer moved over the viewport (view pixels), or left it (inside false).
    std::function<void(QPoint at, bool inside)> OnPointer;
    // Events for the document and the tools (view pixels).
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnDoubleClick;
    // A key pressed while the view has the focus; true when it was used.
    std::function<bool(int key, Qt::KeyboardModifiers)> OnKey;
    std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    std::function<void(TBackBuffer&)> OnDrawBackBuffer;
    std::function<void()> OnViewChange;                     // scroll or zoom
    std::function<void(int notches, QPoint at)> OnWheel;    // positive = away from the user

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    int ZoomedWidth() const;
    int ZoomedHeight() const;
    int OriginX() const;
    int OriginY() const;
    void UpdateScrollBars();
    void RebuildScaled(bool smooth);
    void UpdateScaledRegion(const QRect& pictureRect, bool smooth);
    void BuildMaps();
    void DrawPicture(QImage& buf, const QRect& viewRect);
    void DrawGrid(QImage& buf, const QRect& viewRect);
    void DrawAnts(QImage& buf, const QRect& viewRect);
    QRect AntsViewBounds() const;
    TCompositeBackground Background() const { return {FBackColor, FPhotoStyle}; }

    int FWidth = 0;
    int FHeight = 0;
    TCompositor FCompositor;
    QImage FFlat;    // composite over the background colour, picture size (RGB32)
    QImage FScaled;  // FFlat at the zoom, while the zoom is below 100 %
    bool FScaledSmooth = false;
    std::vector<int> FMapX, FMapY;  // zoomed picture pixel -> picture pixel (zoom >= 100)
    double FZoom = 100.0;
    bool FSmooth = false;
    int FFilterDelay = 0;
    QTimer FFilterTimer;

    TColor FWinColor = 8421504;
    TColor FBackColor = 16711935;
    bool FDrawFrame = true;
    bool FPhotoStyle = true;
    TColor FSel1 = 0xFFFFFF;
    TColor FSel2 = 0;
    int FGridThreshold = 800;
    QString FGridKind = QStringLiteral("Grid");

    const TByteMap* FMask = nullptr;
    std::vector<QLine> FAntsH, FAntsV;  // outline runs in picture pixels
    QRect FAntsBounds;
    int FAntsPhase = 0;
    QTimer FAntsTimer;
};

} // namespace lumivra
