#pragma once
// TToolRouter: hands one document page's canvas events to the document's current tool and
// lets the tools reach the view. One router per page (a child of the page).
//
// It converts the view's mouse events to picture pixels and button/key flags (the dispatch
// itself, left button only, is the document tools'), draws the tool's overlay onto the
// back buffer through a core overlay canvas, and answers the tools as their IToolHost:
// the main window's options and colours (through IToolEnvironment), view conversions, the
// part of the view to repaint, the cursor and the zoom.
#include <QObject>

#include "core/tools/Tool.h"

namespace lumivra {

class TPicSheetTab;
class TImageView;
class TDocumentTools;

// The main window's side of the tools, without the main window itself.
class IToolEnvironment {
public:
    virtual ~IToolEnvironment() = default;
    virtual TToolOptions& Options() = 0;
    virtual TColor Forecolor() const = 0;
    virtual TColor Backcolor() const = 0;
    virtual void SetForecolor(TColor c) = 0;
    virtual int PaintAlpha() const = 0;
};

class TToolRouter : public QObject, public IToolHost {
    Q_OBJECT
public:
    TToolRouter(TPicSheetTab& tab, IToolEnvironment& env);
    ~TToolRouter() override;

    // --- IToolHost
    TToolOptions& Options() override { return FEnv.Options(); }
    TColor Forecolor() const override { return FEnv.Forecolor(); }
    TColor Backcolor() const override { return FEnv.Backcolor(); }
    void SetForecolor(TColor c) override { FEnv.SetForecolor(c); }
    int PaintAlpha() const override { return FEnv.PaintAlpha(); }
    double Zoom() const override;
    TPoint PictureToView(TPoint p) const override;
    void InvalidateOverlay(const TRect& pictureArea) override;
    void InvalidateView() override;
    void SetCursor(TToolCursor cursor) override;
    void ZoomToRect(TPicSheet& doc, const TRect& pictureArea) override;
    void ZoomBy(TPicSheet& doc, double factor, TPoint picturePoint) override;

private:
    TDocumentTools* Tools() const;  // nullptr once the document is gone
    TPoint ToPicture(int x, int y) const;
    TPicSheetTab& FTab;
    TImageView* FView;
    IToolEnvironment& FEnv;
};

// Qt's buttons and keys as the tools' flags.
TShiftState ShiftStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

} // namespace lumivra
