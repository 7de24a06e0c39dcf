/*
 * Connects one page's view with the tools of its document, in both directions. Callbacks set on
 * the view turn mouse, key and paint events into tool calls with picture coordinates, and the host
 * methods turn the tools' picture coordinates back into view positions for repainting, cursor and
 * zoom. The event callbacks fetch the tools anew through Tools(), so they do nothing once the
 * document is closed or gone. The destructor takes the callbacks away again, since they hold a
 * pointer to the router.
 */
#include "app/tools/ToolRouter.h"

#include <QCursor>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/tools/ToolIcons.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/OverlayCanvas.h"

namespace lumivra {

// Builds one set of flags from both arguments; Ctrl with the left button held gives ssCtrl |
// ssLeft. Callers that pass no buttons get the modifier flags alone.
TShiftState ShiftStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

namespace {

// For other buttons, such as back and forward on a mouse, it returns false and leaves out unset,
// so callers must test the result before using it.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
    switch (b) {
    case Qt::LeftButton: out = TMouseButton::Left; return true;
    case Qt::RightButton: out = TMouseButton::Right; return true;
    case Qt::MiddleButton: out = TMouseButton::Middle; return true;
    default: return false;
    }
}

} // namespace

TToolRouter::TToolRouter(TPicSheetTab& tab, IToolEnvironment& env)
    : QObject(&tab), FTab(tab), FView(tab.Pic()), FEnv(env) {
    setObjectName(QStringLiteral("ToolRouter"));
    TDocumentTools& tools = ToolsOf(tab.Doc(), this);
    // The pressed button travels as its own argument, so the shift state of a press, release or
    // double click holds modifiers only. A move has no button of its own and passes the held ones
    // as flags.
    FView->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        TMouseButton button;
        if (TDocumentTools* t = Tools(); t && ButtonOf(b, button))
            t->MouseDown(FTab.Doc(), button, ShiftStateOf({}, m), ToPicture(x, y));
    };
    FView->OnMouseMove = [this](Qt::MouseButtons b, Qt::KeyboardModifiers m, int x, int y) {
        if (TDocumentTools* t = Tools()) t->MouseMove(FTab.Doc(), ShiftStateOf(b, m), ToPicture(x, y));
    };
    FView->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        TMouseButton button;
        if (TDocumentTools* t = Tools(); t && ButtonOf(b, button))
            t->MouseUp(FTab.Doc(), button, ShiftStateOf({}, m), ToPicture(x, y));
    };
    FView->OnDoubleClick = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        TMouseButton button;
        if (TDocumentTools* t = Tools(); t && ButtonOf(b, button))
            t->DoubleClick(FTab.Doc(), button, ShiftStateOf({}, m), ToPicture(x, y));
    };
    // The result tells the view whether the key was used. Only Esc and the two Enter keys reach
    // the tool; any other key, or a missing document, returns false.
    FView->OnKey = [this](int key, Qt::KeyboardModifiers) {
        TDocumentTools* t = Tools();
        if (!t) return false;
        if (key == Qt::Key_Escape) return t->Key(FTab.Doc(), ITool::TKey::Escape);
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return t->Key(FTab.Doc(), ITool::TKey::Enter);
        return false;
    };
    FView->OnDrawBackBuffer = [this](TBackBuffer& bb) {
        TDocumentTools* t = Tools();
        if (!t || !t->HasOverlay(FTab.Doc())) return;
        // Must be a reference: bits() on a copy would detach it, and the overlay would be drawn
        // into pixels nobody shows. The canvas takes its stride in pixels, hence the bytes per
        // line divided by 4.
        QImage& img = bb.Image;
        TOverlayCanvas canvas(reinterpret_cast<std::uint32_t*>(img.bits()), img.width(), img.height(),
                              int(img.bytesPerLine() / 4), {bb.Origin.x(), bb.Origin.y()});
        t->DrawOverlay(FTab.Doc(), canvas);
    };
    SetCursor(tools.Current(tab.Doc()).Cursor());
}

TToolRouter::~TToolRouter() {
    // DocAlive() is asked first because the document can be gone before the router. The host is
    // then cleared so that the tools keep no pointer to a destroyed router.
    if (FTab.DocAlive() && FTab.Doc().Tools) ToolsOf(FTab.Doc()).SetHost(nullptr);
    FView->OnMouseDown = nullptr;
    FView->OnMouseMove = nullptr;
    FView->OnMouseUp = nullptr;
    FView->OnDoubleClick = nullptr;
    FView->OnKey = nullptr;
    FView->OnDrawBackBuffer = nullptr;
}

TDocumentTools* TToolRouter::Tools() const {
    if (!FTab.DocAlive() || !FTab.Doc().Open) return nullptr;
    // The router passes itself as the host, which must be non-const although this method is const.
    return &ToolsOf(FTab.Doc(), const_cast<TToolRouter*>(this));
}

TPoint TToolRouter::ToPicture(int x, int y) const { return {FView->XScr2Bmp(x), FView->YScr2Bmp(y)}; }

double TToolRouter::Zoom() const { return FView->Zoom(); }

TPoint TToolRouter::PictureToView(TPoint p) const { return {FView->XBmp2Scr(p.X), FView->YBmp2Scr(p.Y)}; }

void TToolRouter::InvalidateOverlay(const TRect& r) {
    if (r.IsEmpty()) return;
    // The corners of the area's pixels, with room for the line selections' band of one
    // zoomed pixel and the handles.
    const int pad = int(std::ceil(FView->Zoom() / 100.0)) + 6;
    // The padding is in view pixels and grows with the zoom: 1 + 6 = 7 at 100 percent, 8 + 6 = 14
    // at 800 percent.
    const QRect v(QPoint(FView->XBmp2Scr(r.Left) - pad, FView->YBmp2Scr(r.Top) - pad),
                  QPoint(FView->XBmp2Scr(r.Right) + pad, FView->YBmp2Scr(r.Bottom) + pad));
    FView->UpdateViewRect(v);
}

void TToolRouter::InvalidateView() { FView->UpdateViewRect(FView->viewport()->rect()); }

void TToolRouter::SetCursor(TToolCursor cursor) {
    switch (cursor) {
    case TToolCursor::Arrow: FView->SetViewCursor(Qt::ArrowCursor); break;
    case TToolCursor::Cross: FView->SetViewCursor(Qt::CrossCursor); break;
    case TToolCursor::SizeWE: FView->SetViewCursor(Qt::SizeHorCursor); break;
    case TToolCursor::SizeNS: FView->SetViewCursor(Qt::SizeVerCursor); break;
    case TToolCursor::SizeNESW: FView->SetViewCursor(Qt::SizeBDiagCursor); break;
    case TToolCursor::SizeNWSE: FView->SetViewCursor(Qt::SizeFDiagCursor); break;
    case TToolCursor::SizeAll: FView->SetViewCursor(Qt::SizeAllCursor); break;
    case TToolCursor::PointingHand: FView->SetViewCursor(Qt::PointingHandCursor); break;
    case TToolCursor::ZoomIn:
    case TToolCursor::ZoomOut:
        // The hot spot is at 9,9 of the 24 by 24 picture, not at its centre.
        FView->SetViewCursor(QCursor(ToolIcon(cursor == TToolCursor::ZoomIn ? QStringLiteral("Zoom In") : QStringLiteral("Zoom Out")).pixmap(24, 24), 9, 9));
        break;
    }
}

void TToolRouter::ZoomToRect(TPicSheet&, const TRect& r) {
    if (r.IsEmpty()) return;
    const QSize vs = FView->viewport()->size();
    // The smaller ratio wins so that the whole area fits. A 200 by 100 area in an 800 by 600 view
    // gives min(400, 600), so 400 percent. The empty check above keeps the divisors from being
    // zero.
    const double percent = std::min(vs.width() * 100.0 / r.Width(), vs.height() * 100.0 / r.Height());
    FTab.SetZoom(percent);
    // The area's centre in the middle of the view.
    const double f = FView->Zoom() / 100.0;
    // Uses the zoom read back from the view, so the offset fits the zoom in force even if it
    // differs from the one asked for. With the area above at 100,50 and 400 percent, the centre
    // 200,100 lies at 800,400 and the view starts at 400,100.
    FView->SetViewXY(int(std::lround((r.Left + r.Width() / 2.0) * f - vs.width() / 2.0)),
                     int(std::lround((r.Top + r.Height() / 2.0) * f - vs.height() / 2.0)));
}

void TToolRouter::ZoomBy(TPicSheet& doc, double factor, TPoint p) {
    // The anchor is worked out at the old zoom, before SetZoomAt changes it.
    FTab.SetZoomAt(doc.Zoom() * factor, QPoint(FView->XBmp2Scr(p.X), FView->YBmp2Scr(p.Y)));
}

} // namespace lumivra
