/*
 * Draws a picture from two cached images: FFlat, the composite at picture size, and FScaled, a
 * reduced copy used below 100 %. A changed rectangle passes through InvalidatePicture, which
 * composites it into FFlat again, refreshes the matching part of FScaled and requests a repaint;
 * painting then copies rows and lays grid, overlay and outline over them. Conversions, maps and
 * scroll ranges all follow FZoom, so a zoom change must rebuild the maps before the scaled copy,
 * and the scroll ranges before the scroll position. Input events leave through callbacks, which
 * may be empty.
 */
#include "app/document/ImageView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumivra {

namespace {

// With a fractional zoom, a product that should be a whole number can come out a hair below it,
// and floor would then land one pixel short. Adding this first prevents that.
constexpr double kEps = 1e-9;

QRgb ToRgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

} // namespace

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Qt does not clear the viewport before a paint, so every exposed pixel must be written;
    // DrawPicture starts by filling the whole buffer for that reason.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and OnPointer would miss plain
    // hovering.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);  // Esc and Enter reach the tools
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    FFilterTimer.setSingleShot(true);
    connect(&FFilterTimer, &QTimer::timeout, this, [this] {
        // Checked again at the timeout, because the filter may have been switched since the timer
        // was started, or the smooth copy already built.
        if (FZoom < 100.0 && FSmooth && !FScaledSmooth) {
            RebuildScaled(true);
            viewport()->update();
        }
    });
    connect(&FAntsTimer, &QTimer::timeout, this, [this] {
        if (!HasSelectionOutline() || !isVisible()) return;
        // The dash pattern is 4 on and 4 off, so it repeats after 8 steps and the wrap from 7 to 0
        // does not show as a jump.
        FAntsPhase = (FAntsPhase + 1) % 8;
        viewport()->update(AntsViewBounds());
    });
    // Gives a tick of 100 - 58 = 42 ms until the options set another value.
    SetSelectionAnimation(70 - 128);
}

TImageView::~TImageView() = default;

void TImageView::SetPicture(int width, int height, TCompositor compositor) {
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    FCompositor = std::move(compositor);
    FFlat = FWidth > 0 && FHeight > 0 ? QImage(FWidth, FHeight, QImage::Format_RGB32) : QImage();
    FScaled = QImage();
    // The maps must fit the new size before InvalidatePicture runs, since the unfiltered scaled
    // copy is read through them.
    BuildMaps();
    InvalidatePicture();
    UpdateScrollBars();
    // The picture's place and size changed: nothing drawn before stays valid (a smaller
    // picture leaves old pixels and its old frame outside the new rectangle).
    viewport()->update();
}

void TImageView::InvalidatePicture(const QRect& r0) {
    if (FFlat.isNull()) {
        viewport()->update();
        return;
    }
    const QRect all(0, 0, FWidth, FHeight);
    // An empty argument stands for the whole picture, but a rectangle lying wholly outside it
    // leaves nothing to do.
    const QRect r = r0.isEmpty() ? all : (r0 & all);
    if (r.isEmpty()) return;
    if (FCompositor) {
        // The compositor gets the address of the rectangle's top-left word and a stride in words,
        // hence the division of the byte stride by 4.
        FCompositor(r, reinterpret_cast<quint32*>(FFlat.scanLine(r.top())) + r.left(),
                    int(FFlat.bytesPerLine() / 4), Background());
    } else {
        QPainter(&FFlat).fillRect(r, QColor(ToRgb(FBackColor)));
    }
    // Both branches keep the filter the copy has now rather than FSmooth, so an edit during the
    // filter delay stays on the quick unfiltered path.
    if (FZoom < 100.0) {
        if (r == all || FScaled.isNull())
            RebuildScaled(FScaledSmooth);
        else
            UpdateScaledRegion(r, FScaledSmooth);
    }
    // right() and bottom() are inclusive, so 1 is added to reach the far edge of the last pixel
    // before converting. The extra view pixel around it covers the rounding.
    const QRect v(QPoint(XBmp2Scr(r.left()), YBmp2Scr(r.top())),
                  QPoint(XBmp2Scr(r.right() + 1), YBmp2Scr(r.bottom() + 1)));
    viewport()->update(v.adjusted(-1, -1, 1, 1));
}

// A picture that exists is at least 1 pixel wide on screen: 5 pixels at 10 % would floor to 0 and
// become 1. Only a width of 0 gives 0.
int TImageView::ZoomedWidth() const {
    return FWidth == 0 ? 0 : std::max(1, int(std::floor(FWidth * FZoom / 100.0 + kEps)));
}
int TImageView::ZoomedHeight() const {
    return FHeight == 0 ? 0 : std::max(1, int(std::floor(FHeight * FZoom / 100.0 + kEps)));
}

// View x of the picture's left edge. A picture that fits is centred, so 300 in a view of 500
// starts at 100; a wider one starts at minus the scroll value.
int TImageView::OriginX() const {
    const int vw = viewport()->width(), zw = ZoomedWidth();
    return zw <= vw ? (vw - zw) / 2 : -horizontalScrollBar()->value();
}
int TImageView::OriginY() const {
    const int vh = viewport()->height(), zh = ZoomedHeight();
    return zh <= vh ? (vh - zh) / 2 : -verticalScrollBar()->value();
}

int TImageView::ViewX() const { return horizontalScrollBar()->value(); }
int TImageView::ViewY() const { return verticalScrollBar()->value(); }
// The scroll bars clamp both values to their ranges, so a position past the edge ends at the edge.
void TImageView::SetViewXY(int x, int y) {
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

// The result is not clamped: view points left of or above the picture give negative values, and
// points beyond it give values past the last pixel. Flooring, unlike a cast alone, keeps -0.5 from
// becoming pixel 0.
int TImageView::XScr2Bmp(int x) const { return int(std::floor((x - OriginX()) * 100.0 / FZoom + kEps)); }
int TImageView::YScr2Bmp(int y) const { return int(std::floor((y - OriginY()) * 100.0 / FZoom + kEps)); }
// Gives the first view pixel of a picture pixel. At 200 % pixel 2 starts 4 from the origin; at 50
// % pixels 4 and 5 both fall on 2, so the way back is not exact.
int TImageView::XBmp2Scr(int x) const { return OriginX() + int(std::floor(x * FZoom / 100.0 + kEps)); }
int TImageView::YBmp2Scr(int y) const { return OriginY() + int(std::floor(y * FZoom / 100.0 + kEps)); }

QRect TImageView::PictureRect() const { return QRect(OriginX(), OriginY(), ZoomedWidth(), ZoomedHeight()); }

QRect TImageView::VisiblePictureRect() const {
    const QRect v = PictureRect() & viewport()->rect();
    if (v.isEmpty()) return {};
    // Clamped because the callers use the corners as picture pixels, and rounding at the far edge
    // must not go past the last one.
    const int x0 = std::clamp(XScr2Bmp(v.left()), 0, FWidth - 1);
    const int y0 = std::clamp(YScr2Bmp(v.top()), 0, FHeight - 1);
    const int x1 = std::clamp(XScr2Bmp(v.right()), 0, FWidth - 1);
    const int y1 = std::clamp(YScr2Bmp(v.bottom()), 0, FHeight - 1);
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Holds, for each zoomed column and row, the picture pixel it shows: at 200 % 0, 0, 1, 1, 2, 2 and
// at 50 % 0, 2, 4. The lengths equal the zoomed size, so the maps must be rebuilt whenever the
// zoom or picture size changes. They also serve the unfiltered copy below 100 %.
void TImageView::BuildMaps() {
    const int zw = ZoomedWidth(), zh = ZoomedHeight();
    FMapX.resize(zw);
    FMapY.resize(zh);
    for (int i = 0; i < zw; ++i) FMapX[i] = std::min(FWidth - 1, int(std::floor(i * 100.0 / FZoom + kEps)));
    for (int i = 0; i < zh; ++i) FMapY[i] = std::min(FHeight - 1, int(std::floor(i * 100.0 / FZoom + kEps)));
}

void TImageView::RebuildScaled(bool smooth) {
    FScaledSmooth = smooth;
    // A null FScaled is the sign for DrawPicture to read FFlat directly.
    if (FFlat.isNull() || FZoom >= 100.0) {
        FScaled = QImage();
        return;
    }
    if (smooth) {
        // The smooth scaler may return another pixel format; converting back keeps each row an
        // array of QRgb, which DrawPicture copies as raw memory.
        FScaled = FFlat.scaled(ZoomedWidth(), ZoomedHeight(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
        return;
    }
    FScaled = QImage(ZoomedWidth(), ZoomedHeight(), QImage::Format_RGB32);
    UpdateScaledRegion(QRect(0, 0, FWidth, FHeight), false);
}

// Refreshes the part of FScaled that shows picture rectangle r. The zoomed range is half open and
// one pixel wider on each side, as filtering mixes neighbours: at 50 % picture columns 10 to 19
// give zx0 = 4 and zx1 = 11, so columns 4 to 10 are redrawn.
void TImageView::UpdateScaledRegion(const QRect& r, bool smooth) {
    if (FScaled.isNull()) return;
    const double f = FZoom / 100.0;
    const int zx0 = std::max(0, int(std::floor(r.left() * f)) - 1);
    const int zy0 = std::max(0, int(std::floor(r.top() * f)) - 1);
    const int zx1 = std::min(FScaled.width(), int(std::ceil((r.right() + 1) * f)) + 1);
    const int zy1 = std::min(FScaled.height(), int(std::ceil((r.bottom() + 1) * f)) + 1);
    if (zx1 <= zx0 || zy1 <= zy0) return;
    if (smooth) {
        QPainter p(&FScaled);
        // Replaces the old pixels instead of blending with them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF dst(zx0, zy0, zx1 - zx0, zy1 - zy0);
        // The source is worked back from the widened target, so the patch keeps the scale f
        // despite the rounding of its edges.
        const QRectF src(zx0 / f, zy0 / f, (zx1 - zx0) / f, (zy1 - zy0) / f);
        p.drawImage(dst, FFlat, src);
        return;
    }
    for (int zy = zy0; zy < zy1; ++zy) {
        const QRgb* s = reinterpret_cast<const QRgb*>(FFlat.constScanLine(FMapY[zy]));
        QRgb* d = reinterpret_cast<QRgb*>(FScaled.scanLine(zy));
        for (int zx = zx0; zx < zx1; ++zx) d[zx] = s[FMapX[zx]];
    }
}

void TImageView::SetZoom(double percent) { SetZoomAt(percent, viewport()->rect().center()); }

void TImageView::SetZoomAt(double percent, QPoint anchor) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(percent > 0.0)) return;
    const double f0 = FZoom / 100.0;
    // The picture point under the anchor has to be taken with the old zoom and origin, before
    // FZoom changes. With the anchor at 100, the origin at -200 and 100 % it is 300; at 200 % the
    // scroll value becomes 300 * 2 - 100 = 500, which puts it back at 100.
    const double px = (anchor.x() - OriginX()) / f0;
    const double py = (anchor.y() - OriginY()) / f0;
    FZoom = percent;
    BuildMaps();
    FFilterTimer.stop();
    if (FZoom < 100.0) {
        const bool smooth = FSmooth;
        // With a delay set, the quick unfiltered copy is shown first. A further zoom step stops
        // and restarts the timer, so the slow filter runs once the zoom has rested.
        if (smooth && FFilterDelay > 0) {
            RebuildScaled(false);
            FFilterTimer.start(FFilterDelay);
        } else {
            RebuildScaled(smooth);
        }
    } else {
        FScaled = QImage();
    }
    // The new ranges must be in place first, as setValue clamps to them. When the picture fits,
    // the range is 0 and it is centred, so the anchor point is not held.
    UpdateScrollBars();
    const double f = FZoom / 100.0;
    horizontalScrollBar()->setValue(int(std::lround(px * f - anchor.x())));
    verticalScrollBar()->setValue(int(std::lround(py * f - anchor.y())));
    viewport()->update();
    if (OnViewChange) OnViewChange();
}

void TImageView::SetSmoothZoom(bool smooth) {
    if (smooth == FSmooth) return;
    FSmooth = smooth;
    if (FZoom < 100.0) {
        // A change of filter takes effect at once, without the delay used for zooming.
        RebuildScaled(smooth);
        viewport()->update();
    }
}

void TImageView::UpdateScrollBars() {
    const QSize vs = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, ZoomedWidth() - vs.width()));
    horizontalScrollBar()->setPageStep(std::max(1, vs.width()));
    verticalScrollBar()->setRange(0, std::max(0, ZoomedHeight() - vs.height()));
    verticalScrollBar()->setPageStep(std::max(1, vs.height()));
}

void TImageView::SetColours(TColor winColor, TColor backColor, bool drawFrame, bool photoStyle) {
    // The back colour and the photo style are part of the composite in FFlat, so only they call
    // for compositing again. The window colour and the frame are drawn at each paint.
    const bool back = backColor != FBackColor || photoStyle != FPhotoStyle;
    FWinColor = winColor;
    FBackColor = backColor;
    FDrawFrame = drawFrame;
    FPhotoStyle = photoStyle;
    if (back) InvalidatePicture();
    viewport()->update();
}

void TImageView::SetSelectionColours(TColor c1, TColor c2) {
    FSel1 = c1;
    FSel2 = c2;
    viewport()->update();
}

void TImageView::SetSelectionAnimation(int value) {
    // One step of the dashes per tick; the tick shortens as the value falls (the options'
    // animation speed rises), within 20..1000 ms.
    FAntsTimer.setInterval(std::clamp(100 + value, 20, 1000));
    if (HasSelectionOutline()) FAntsTimer.start();
}

void TImageView::SetGrid(int zoomThreshold, const QString& kind) {
    FGridThreshold = zoomThreshold;
    FGridKind = kind;
    viewport()->update();
}

void TImageView::SetSelectionMask(const TByteMap* mask) {
    FMask = mask;
    SelectionChanged();
}

// Turns the mask into runs of boundary lines on the grid between pixels; any nonzero value counts
// as selected. Painting uses these runs and not the mask, so a changed mask shows once this is
// called. One selected pixel at (2, 3) gives horizontal runs from (2, 3) to (3, 3) and (2, 4) to
// (3, 4), and vertical ones from (2, 3) to (2, 4) and (3, 3) to (3, 4).
void TImageView::SelectionChanged() {
    // Taken before the runs are cleared, so that the old outline is repainted away as well.
    const QRect old = AntsViewBounds();
    FAntsH.clear();
    FAntsV.clear();
    FAntsBounds = QRect();
    const TByteMap* m = FMask;
    // The mask covers the picture's first layer, which may be smaller than the canvas when
    // other layers reach past it.
    if (m && !m->Empty() && m->Width() <= FWidth && m->Height() <= FHeight) {
        const int w = m->Width(), h = m->Height();
        int minX = w, minY = h, maxX = -1, maxY = -1;
        // Horizontal edges: between row y - 1 and row y.
        for (int y = 0; y <= h; ++y) {
            // Rows outside the mask count as unselected, so a selection touching the border gets
            // an edge there too.
            const std::uint8_t* above = y > 0 ? m->Row(y - 1) : nullptr;
            const std::uint8_t* below = y < h ? m->Row(y) : nullptr;
            int run = -1;
            // The step at x == w is never an edge and closes a run that reaches the right border.
            for (int x = 0; x <= w; ++x) {
                const bool edge = x < w && ((above && above[x]) != (below && below[x]));
                if (edge && run < 0) run = x;
                if (!edge && run >= 0) {
                    FAntsH.emplace_back(run, y, x, y);
                    minX = std::min(minX, run);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                    run = -1;
                }
            }
        }
        // Vertical edges: between column x - 1 and column x, collected column by column.
        std::vector<int> runStart(w + 1, -1);
        // The mask is walked row by row with one open run kept per column; the extra pass at y ==
        // h closes those reaching the bottom.
        for (int y = 0; y <= h; ++y) {
            const std::uint8_t* row = y < h ? m->Row(y) : nullptr;
            for (int x = 0; x <= w; ++x) {
                const bool edge = row && ((x > 0 && row[x - 1]) != (x < w && row[x]));
                if (edge && runStart[x] < 0) runStart[x] = y;
                if (!edge && runStart[x] >= 0) {
                    FAntsV.emplace_back(x, runStart[x], x, y);
                    runStart[x] = -1;
                }
            }
        }
        // The horizontal runs are enough for the bounds, since every selected column has an edge
        // above and below it. The corners are grid lines, so AntsViewBounds converts right() and
        // bottom() without adding 1.
        if (maxX >= 0) FAntsBounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    }
    if (HasSelectionOutline())
        FAntsTimer.start();
    else
        FAntsTimer.stop();
    viewport()->update(old | AntsViewBounds());
}

QRect TImageView::AntsViewBounds() const {
    if (FAntsBounds.isNull()) return {};
    return QRect(QPoint(XBmp2Scr(FAntsBounds.left()), YBmp2Scr(FAntsBounds.top())),
                 QPoint(XBmp2Scr(FAntsBounds.right()), YBmp2Scr(FAntsBounds.bottom())))
               .adjusted(-2, -2, 2, 2) &
           viewport()->rect();
}

void TImageView::DrawPicture(QImage& buf, const QRect& viewRect) {
    const QRgb win = ToRgb(FWinColor);
    buf.fill(win);
    const QRect pic = PictureRect();
    if (FFlat.isNull() || pic.isEmpty()) return;
    QPainter p(&buf);
    p.translate(-viewRect.topLeft());
    // Only the strips around the picture are drawn here; the picture covers the rest.
    auto around = [&p, &pic](const QRect& r, const QColor& c) {
        const QRegion ring = QRegion(r) - QRegion(pic);
        for (const QRect& part : ring) p.fillRect(part, c);
    };
    if (FPhotoStyle) {
        // A soft drop shadow to the lower right, as a photo lying on the desk.
        const QColor base(win);
        // From the largest and lightest offset to the smallest and darkest: each later fill covers
        // part of the one before, which makes the shadow fade outwards.
        around(pic.translated(5, 5), base.darker(130));
        around(pic.translated(3, 3), base.darker(160));
        around(pic.translated(2, 2), base.darker(200));
    }
    if (FDrawFrame) around(pic.adjusted(-1, -1, 1, 1), Qt::black);
    p.end();

    const QRect part = pic & viewRect;
    if (part.isEmpty()) return;
    const int ox = pic.left(), oy = pic.top();
    const int bx = part.left() - viewRect.left();
    for (int vy = part.top(); vy <= part.bottom(); ++vy) {
        const int zy = vy - oy;
        QRgb* d = reinterpret_cast<QRgb*>(buf.scanLine(vy - viewRect.top())) + bx;
        if (!FScaled.isNull()) {
            const QRgb* s = reinterpret_cast<const QRgb*>(FScaled.constScanLine(zy)) + (part.left() - ox);
            std::memcpy(d, s, std::size_t(part.width()) * sizeof(QRgb));
            continue;
        }
        // When zoomed in, neighbouring view rows often show the same picture row, so the row above
        // is copied: at 400 % three rows in four. The first row has none above it in the buffer to
        // copy.
        if (vy > part.top() && FMapY[zy] == FMapY[zy - 1]) {
            const QRgb* prev = reinterpret_cast<const QRgb*>(buf.constScanLine(vy - 1 - viewRect.top())) + bx;
            std::memcpy(d, prev, std::size_t(part.width()) * sizeof(QRgb));
            continue;
        }
        const QRgb* s = reinterpret_cast<const QRgb*>(FFlat.constScanLine(FMapY[zy]));
        if (FZoom == 100.0) {
            std::memcpy(d, s + (part.left() - ox), std::size_t(part.width()) * sizeof(QRgb));
            continue;
        }
        const int* mx = FMapX.data() + (part.left() - ox);
        for (int i = 0; i < part.width(); ++i) d[i] = s[mx[i]];
    }
}

void TImageView::DrawGrid(QImage& buf, const QRect& viewRect) {
    // The zoom must exceed the threshold; with 800 set, a view at exactly 800 % has no grid.
    if (FZoom <= FGridThreshold || FFlat.isNull()) return;
    const bool points = FGridKind == QStringLiteral("Points");
    if (!points && FGridKind != QStringLiteral("Grid")) return;
    const QRect vis = VisiblePictureRect();
    if (vis.isEmpty()) return;
    const int bw = buf.width(), bh = buf.height();
    auto px = [&](int x, int y) -> QRgb* { return reinterpret_cast<QRgb*>(buf.scanLine(y)) + x; };
    for (int y = vis.top(); y <= vis.top() + vis.height(); ++y) {
        const int cy = YBmp2Scr(y) - viewRect.top();
        const int ny = YBmp2Scr(y + 1) - viewRect.top();
        if (ny < 0 || cy >= bh) continue;
        for (int x = vis.left(); x <= vis.left() + vis.width(); ++x) {
            const int cx = XBmp2Scr(x) - viewRect.left();
            const int nx = XBmp2Scr(x + 1) - viewRect.left();
            if (nx < 0 || cx >= bw) continue;
            const bool inside = cx >= 0 && cy >= 0;
            if (points) {
                if (inside) {
                    const QRgb c = *px(cx, cy);
                    *px(cx, cy) = qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
                }
                continue;
            }
            if (!inside) continue;
            // The corner colour is read before the cell's lines overwrite it. The lines stop
            // before nx and ny, so they leave the corners of the next cells untouched.
            const QRgb c = *px(cx, cy);
            const QRgb ink = qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
            for (int i = cx; i < std::min(nx, bw); ++i) *px(i, cy) = ink;
            for (int j = cy; j < std::min(ny, bh); ++j) *px(cx, j) = ink;
        }
    }
}

void TImageView::DrawAnts(QImage& buf, const QRect& viewRect) {
    if (!HasSelectionOutline()) return;
    QPainter p(&buf);
    p.translate(-viewRect.topLeft());
    const QRect pic = PictureRect();
    const QRect clip = viewRect.adjusted(-1, -1, 1, 1);
    QPen solid(QColor(ToRgb(FSel1)), 1);
    QPen dashed(QColor(ToRgb(FSel2)), 1);
    dashed.setDashPattern({4, 4});
    dashed.setDashOffset(FAntsPhase);
    auto lines = [&](const std::vector<QLine>& runs, bool horizontal, std::vector<QLine>& out) {
        for (const QLine& l : runs) {
            // A run along the right or bottom border converts to one pixel past the picture, so it
            // is pulled back onto the last pixel drawn.
            int x1 = std::min(XBmp2Scr(l.x1()), pic.right()), y1 = std::min(YBmp2Scr(l.y1()), pic.bottom());
            int x2 = std::min(XBmp2Scr(l.x2()), pic.right()), y2 = std::min(YBmp2Scr(l.y2()), pic.bottom());
            if (horizontal ? (y1 < clip.top() || y1 > clip.bottom() || x2 < clip.left() || x1 > clip.right())
                           : (x1 < clip.left() || x1 > clip.right() || y2 < clip.top() || y1 > clip.bottom()))
                continue;
            out.emplace_back(x1, y1, x2, y2);
        }
    };
    std::vector<QLine> all;
    lines(FAntsH, true, all);
    lines(FAntsV, false, all);
    if (all.empty()) return;
    // The solid lines go first and the dashes over them, so FSel1 shows in the gaps of FSel2 and
    // the outline stands out on light and dark pixels alike.
    p.setPen(solid);
    p.drawLines(all.data(), int(all.size()));
    p.setPen(dashed);
    p.drawLines(all.data(), int(all.size()));
}

// The order matters: the grid inverts picture colours, so it comes before the overlay, and the
// outline ends on top of both. The image is replaced only if its size or format differs, so a
// caller can reuse one.
void TImageView::RenderTo(QImage& img, const QRect& viewRect) {
    if (img.size() != viewRect.size() || img.format() != QImage::Format_RGB32)
        img = QImage(viewRect.size(), QImage::Format_RGB32);
    DrawPicture(img, viewRect);
    DrawGrid(img, viewRect);
    if (OnDrawBackBuffer) {
        TBackBuffer bb{img, viewRect.topLeft()};
        OnDrawBackBuffer(bb);
    }
    DrawAnts(img, viewRect);
}

void TImageView::paintEvent(QPaintEvent* e) {
    QRect r = e->rect();
    // The grid takes its colours from each cell's corner: render from whole cells.
    if (FZoom > FGridThreshold) {
        // At 1000 % this is 11 pixels. The area grows left and up only, because a cell's corner is
        // its top-left pixel.
        const int cell = int(std::ceil(FZoom / 100.0)) + 1;
        r = r.adjusted(-cell, -cell, 0, 0) & viewport()->rect();
    }
    QImage buf;
    RenderTo(buf, r);
    QPainter p(viewport());
    p.drawImage(r.topLeft(), buf);
}

void TImageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
    if (OnViewChange) OnViewChange();
}

void TImageView::scrollContentsBy(int dx, int dy) {
    // Qt calls this after the scroll values have changed, so the origin is already the new one.
    // The pixels on screen are moved and just the uncovered strip is painted.
    viewport()->scroll(dx, dy);
    if (OnViewChange) OnViewChange();
}

void TImageView::UpdateViewRect(const QRect& r) { viewport()->update(r & viewport()->rect()); }

void TImageView::SetViewCursor(const QCursor& c) { viewport()->setCursor(c); }

void TImageView::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (OnMouseDown) OnMouseDown(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}
void TImageView::mouseMoveEvent(QMouseEvent* e) {
    if (OnPointer) OnPointer(e->position().toPoint(), true);
    if (OnMouseMove) OnMouseMove(e->buttons(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}
bool TImageView::viewportEvent(QEvent* e) {
    // The pointer left the canvas (also onto a scroll bar).
    if (e->type() == QEvent::Leave && OnPointer) OnPointer({}, false);
    return QAbstractScrollArea::viewportEvent(e);
}

void TImageView::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp) OnMouseUp(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TImageView::mouseDoubleClickEvent(QMouseEvent* e) {
    // The press of the second click comes as a double-click: the tools get both.
    if (OnMouseDown) OnMouseDown(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
    if (OnDoubleClick) OnDoubleClick(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

// A key the callback does not use goes on to the base class, where the arrow and page keys scroll.
void TImageView::keyPressEvent(QKeyEvent* e) {
    if (OnKey && OnKey(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TImageView::wheelEvent(QWheelEvent* e) {
    if (!OnWheel) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    // A wheel notch is 120 units, so a delta of -240 gives -2.
    const int notches = e->angleDelta().y() / 120;
    if (notches != 0) OnWheel(notches, e->position().toPoint());
    e->accept();
}

} // namespace lumivra
