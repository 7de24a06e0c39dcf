/*
 * Draws a thumbnail of the current layer with the canvas's visible part outlined, and turns
 * presses on it into canvas scroll positions. Refresh builds the bitmap and its scale;
 * SetVisibleArea converts picture pixels with that scale, so it has to run again after a Refresh
 * that changed the size. Mouse input leaves through OnNavigate, which BindViewPanels ties to
 * scrolling the canvas and then to UpdateNavigator, which moves the rectangle. Resizing takes a
 * similar path through a short timer and OnResized.
 */
#include "app/panels/ViewPanels.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>

#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/panels/HistogramPanel.h"
#include "app/main/MainForm.h"
#include "app/panels/PixelPreview.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/RasterOps.h"
#include "core/pixels/Resample.h"

namespace lumivra {

namespace {

constexpr TColor kMagenta = 0xFF00FF;

} // namespace

// A 400 x 100 layer in a 200 x 100 area: 400 * 100 > 200 * 100, so the width decides, the scale is
// 0.5 and the result 200 x 50. Equal proportions take the height branch. A layer without area
// returns all zeros, scale included.
TThumbnailFit FitThumbnail(int w, int h, int areaW, int areaH) {
    TThumbnailFit f;
    if (w <= 0 || h <= 0) return f;
    areaW = std::max(1, areaW);
    areaH = std::max(1, areaH);
    // w / h > areaW / areaH, compared exactly.
    if (std::int64_t(w) * areaH > std::int64_t(areaW) * h) {
        f.Scale = double(areaW) / w;
        f.Width = areaW;
        // A 1000 x 1 layer in a 100 x 100 area would get height 0.1, which rounds to 0; the
        // minimum keeps one row.
        f.Height = int(std::max<long long>(1, RoundEven(h * f.Scale)));
    } else {
        f.Scale = double(areaH) / h;
        f.Height = areaH;
        f.Width = int(std::max<long long>(1, RoundEven(w * f.Scale)));
    }
    return f;
}

// Half the rectangle is taken off the point to get its corner, then thumbnail pixels become view
// pixels. Layer width 1000 at zoom 50, thumbnail width 100, rectangle width 20, x = 60: 500 * (60
// - 10) / 100 = 250. The result is not limited here: x = 5 gives -25.
QPoint NavigatorScrollPosition(int layerW, int layerH, double zoom, QPoint at, QSize rect, QSize nav) {
    if (nav.width() <= 0 || nav.height() <= 0) return {};
    const double x = layerW * zoom / 100.0 * (at.x() - rect.width() / 2) / nav.width();
    const double y = layerH * zoom / 100.0 * (at.y() - rect.height() / 2) / nav.height();
    return {int(RoundEven(x)), int(RoundEven(y))};
}

// ---------------------------------------------------------------- TNavigator

TNavigator::TNavigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NavigatorBox"));
    setMinimumSize(200, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    FResizeTimer.setSingleShot(true);
    FResizeTimer.setInterval(40);
    connect(&FResizeTimer, &QTimer::timeout, this, [this] {
        // Tested again because a Refresh may have hidden the thumbnail while the timer was
        // running.
        if (FShown && OnResized) OnResized();
    });
}

void TNavigator::Refresh(TPicSheet* doc) {
    // Any Refresh ends a drag; further moves are ignored until the next press.
    FDragging = false;
    if (!doc || doc->Pic.LayerCount() == 0 || doc->Pic.CurrentLayer().Bitmap.Empty()) {
        FShown = false;
        FBitmap = TRaster();
        FImage = QImage();
        FVisible = QRect();
        FDrawnFrom = {};
        update();
        return;
    }
    const TLayerBitmap& layer = doc->Pic.CurrentLayer().Bitmap;
    const TThumbnailFit fit = FitThumbnail(layer.Width(), layer.Height(), width() - 16, height() - 16);
    // Set before the early return, so the scale matches the present fit even when the bitmap is
    // kept.
    FScale = fit.Scale;
    // The pointers serve for comparison only. Since FQuality is part of the key, a changed quality
    // setting takes effect at the next Refresh.
    const TDrawnFrom from{doc, doc->Version(), layer.Colour.Data(), fit.Width, fit.Height, FQuality};
    if (FShown && from == FDrawnFrom) return;
    FDrawnFrom = from;
    TLayerBitmap scaled;
    ResampleThumbnail(layer, scaled, fit.Width, fit.Height, FQuality ? TResampleFilter::Hermite : TResampleFilter::None);
    // The navigator bitmap: magenta, with the layer drawn over it through its alpha.
    FBitmap = FlattenOver(scaled, kMagenta);
    FImage = RasterToImage(FBitmap);
    FShown = true;
    update();
}

void TNavigator::SetVisibleArea(const QRect& r) {
    if (r.isEmpty()) {
        // A null rectangle makes Rendered leave out the outline.
        FVisible = QRect();
    } else {
        // At scale 0.25 the area (100, 40) of 400 x 200 becomes (25, 10) of 100 x 50.
        FVisible = QRect(int(RoundEven(r.x() * FScale)), int(RoundEven(r.y() * FScale)),
                         int(RoundEven(r.width() * FScale)), int(RoundEven(r.height() * FScale)));
    }
    update();
}

QRect TNavigator::FrameRect() const {
    // A 184 x 92 bitmap in a 200 x 108 panel gets a 186 x 94 frame at (7, 7), which puts the
    // thumbnail itself at (8, 8).
    const int fw = FBitmap.Width() + 2, fh = FBitmap.Height() + 2;
    return {(width() - fw) / 2, (height() - fh) / 2, fw, fh};
}

QRect TNavigator::ThumbnailRect() const { return FrameRect().adjusted(1, 1, -1, -1); }

QImage TNavigator::Rendered() const {
    QImage img(FBitmap.Width(), FBitmap.Height(), QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled before anything is drawn. Drawing is in
    // thumbnail coordinates, which FVisible already uses.
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    p.drawImage(0, 0, FImage);
    if (!FVisible.isNull()) {
        // Outlined like a GDI rectangle: the right and bottom edges lie inside the area.
        p.setPen(QPen(Qt::red, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(FVisible.x(), FVisible.y(), FVisible.width() - 1, FVisible.height() - 1);
    }
    return img;
}

void TNavigator::paintEvent(QPaintEvent*) {
    if (!FShown) return;
    QPainter p(this);
    const QRect frame = FrameRect();
    p.setPen(palette().color(QPalette::Dark));
    // drawRect with a one-pixel pen covers one pixel more than the given size, hence the reduction
    // by one.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.drawImage(ThumbnailRect().topLeft(), Rendered());
}

void TNavigator::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Starting a running timer restarts it, so OnResized comes 40 ms after the last resize event.
    if (FShown) FResizeTimer.start();
}

void TNavigator::mousePressEvent(QMouseEvent* e) {
    if (!FShown || e->button() != Qt::LeftButton) return;
    const QPoint pt = e->position().toPoint();
    if (!ThumbnailRect().contains(pt)) return;
    // Set before the callback, so that a Refresh made inside it can still end the drag.
    FDragging = true;
    if (OnNavigate) OnNavigate(pt - ThumbnailRect().topLeft());
}

void TNavigator::mouseMoveEvent(QMouseEvent* e) {
    // Once a drag has begun the pointer may leave the thumbnail, so the point passed on can be
    // negative or beyond its size. The button test stops moves if the release was not received.
    if (!FShown || !FDragging || !(e->buttons() & Qt::LeftButton)) return;
    if (OnNavigate) OnNavigate(e->position().toPoint() - ThumbnailRect().topLeft());
}

void TNavigator::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) FDragging = false;
}

// ---------------------------------------------------------------- main window

void TMainForm::UpdateNavigator() {
    TPicSheet* d = DocumentShown() ? ActiveDocument() : nullptr;
    if (!d) return;
    // 1. The zoom slider follows without setting the zoom again.
    FZoomSlider->SetValueSilently(int(RoundEven(d->Zoom())));
    // 2, 3. The visible-area rectangle.
    if (TPicSheetTab* tab = TabOf(d->Slot)) FNavigator->SetVisibleArea(tab->Pic()->VisiblePictureRect());
    // 4.
    FPixelPreview->Refresh(d);
}

void BindViewPanels(TMainForm& form) {
    TNavigator* nav = form.Navigator();
    // The callbacks keep a reference to the form and the plain navigator pointer, so both must
    // exist for as long as the callbacks can be called.
    nav->OnNavigate = [&form, nav](QPoint at) {
        TPicSheet* d = form.DocumentShown() ? form.ActiveDocument() : nullptr;
        TPicSheetTab* tab = d ? form.TabOf(d->Slot) : nullptr;
        if (!tab) return;
        const TLayer& layer = d->Pic.CurrentLayer();
        const QPoint to = NavigatorScrollPosition(layer.Width(), layer.Height(), d->Zoom(), at,
                                                  nav->VisibleRect().size(), nav->ThumbnailSize());
        tab->Pic()->SetViewXY(to.x(), to.y());
        // Moves the red rectangle to the new scroll position; the thumbnail itself is not redrawn.
        form.UpdateNavigator();
    };
    // The thumbnail follows the panel's size.
    nav->OnResized = [&form, nav] {
        if (!form.DocumentShown()) return;
        // Refresh goes first because it sets the new scale, with which UpdateNavigator then
        // converts the visible area.
        nav->Refresh(form.ActiveDocument());
        form.UpdateNavigator();
    };
    // The pointer is looked up in the document table before it is read, so one whose document has
    // left the table is compared but not dereferenced. A document that is found must also be open.
    form.Histogram()->DocumentAlive = [&form](const TPicSheet* p) {
        const TDocumentTable& docs = form.Documents();
        for (int i = 0; i < kDocumentSlots; ++i)
            if (docs.Document(i) == p) return p->Open;
        return false;
    };
}

} // namespace lumivra
