/*
 * Ties one document to the canvas widget that shows it. The document reports edits through
 * callback slots that the tab fills, and the tab compares version and extent with what it last
 * drew to choose between a new canvas, a full repaint or a repaint of one area. Zoom is stored in
 * the document first and then read back for the canvas. The document can be freed before the tab,
 * so syncing, painting and the destructor ask FValid first.
 */
#include "app/document/PicSheetTab.h"

#include <QVBoxLayout>

#include "app/document/ImageView.h"
#include "app/services/Settings.h"
#include "core/picture/Compositor.h"

namespace lumivra {

// FSlot is copied so that Slot() still answers after the document is gone. The document's
// callbacks capture this, so the destructor has to take them out again.
TPicSheetTab::TPicSheetTab(TPicSheet& doc, std::function<bool(const TPicSheet*)> valid, QWidget* parent)
    : QWidget(parent), FDoc(&doc), FSlot(doc.Slot), FValid(std::move(valid)) {
    setObjectName(QStringLiteral("PicSheet%1").arg(FSlot));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPic = new TImageView(this);
    FPic->setObjectName(QStringLiteral("Pic"));
    layout->addWidget(FPic);
    FPic->OnWheel = [this](int notches, QPoint at) {
        // A notch towards the user zooms in by 1.1, away from the user out.
        double z = FDoc->Zoom();
        // Each notch multiplies, so steps compound: from 100, two notches towards the user give
        // 121, and two away give about 82.6.
        for (int i = 0; i < std::abs(notches); ++i) z = notches < 0 ? z * 1.1 : z / 1.1;
        SetZoomAt(z, at);
    };
    FPic->OnPointer = [this](QPoint at, bool inside) {
        if (!OnPointer) return;
        if (inside && FValid(FDoc))
            OnPointer(this, QPoint(FPic->XScr2Bmp(at.x()), FPic->YScr2Bmp(at.y())));
        else
            OnPointer(this, std::nullopt);
    };
    FPic->OnViewChange = [this] {
        if (OnCaption) OnCaption(this);
    };
    doc.OnChange = [this](const TRect& area) { ModelChanged(area); };
    doc.OnCaptionChange = [this] {
        if (OnCaption) OnCaption(this);
    };
    doc.OnSelectionChange = [this] {
        if (FValid(FDoc)) SyncSelection(false);
    };
    SyncFromModel();
}

TPicSheetTab::~TPicSheetTab() {
    // A document that outlives the tab would otherwise keep callbacks pointing at a destroyed
    // widget; one already freed must not be touched.
    if (FValid(FDoc)) {
        FDoc->OnChange = nullptr;
        FDoc->OnCaptionChange = nullptr;
        FDoc->OnSelectionChange = nullptr;
    }
}

void TPicSheetTab::ApplySettings(const TSettings& s) {
    FPic->SetColours(s.WinColor, s.OptBackcolor, s.DrawFrame, s.PhotoStyle);
    FPic->SetSelectionColours(s.SelColor1, s.SelColor2);
    FPic->SetSelectionAnimation(70 - s.AnimationSpeed);
    FPic->SetGrid(s.ZoomThreshold, s.GridType);
    FPic->SetDelayedZoomFilter(s.PreviewsQuality ? 90 : 0);
}

void TPicSheetTab::ModelChanged(const TRect& area) {
    if (!FValid(FDoc)) return;
    const TRect extent = PictureExtent(FDoc->Pic.Layers);
    if (extent.Width() != FDrawnWidth || extent.Height() != FDrawnHeight) {
        SyncFromModel();
        return;
    }
    // Recording the version here keeps the next SyncFromModel from repainting the whole canvas for
    // a change that this area already covers.
    FDrawnVersion = FDoc->Version();
    FPic->InvalidatePicture(QRect(area.Left, area.Top, area.Width(), area.Height()));
    SyncSelection(false);
}

void TPicSheetTab::SyncSelection(bool force) {
    // The outline is rebuilt only when the selection itself changed.
    if (!force && FDrawnSelection == FDoc->SelectionVersion()) return;
    FDrawnSelection = FDoc->SelectionVersion();
    const TPicture& pic = FDoc->Pic;
    FPic->SetSelectionMask(pic.HasSelection() ? &pic.Selection().Mask() : nullptr);
}

void TPicSheetTab::SyncFromModel() {
    if (!FValid(FDoc)) return;
    TPicSheet* doc = FDoc;
    // The canvas shows every layer: its extent grows with a layer that reaches past layer 0
    // (a resized, turned or moved layer) and shrinks with them.
    const TRect extent = PictureExtent(doc->Pic.Layers);
    if (extent.Width() != FDrawnWidth || extent.Height() != FDrawnHeight) {
        FDrawnWidth = extent.Width();
        FDrawnHeight = extent.Height();
        FDrawnVersion = doc->Version();
        // The painter reads the layers when it is called, so later edits of the same extent need
        // only an invalidation. QRect's right and bottom are inclusive, while the compositor's
        // rectangle ends are exclusive: a tile from 0 with width 256 has right() 255 and is passed
        // as 256.
        FPic->SetPicture(extent.Width(), extent.Height(),
                         [this](const QRect& r, quint32* dst, int stride, const TCompositeBackground& background) {
                             if (!FValid(FDoc)) return;
                             CompositeRect(FDoc->Pic.Layers, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                                           dst, stride, background);
                         });
        // A new canvas size needs the outline sent again even if the selection version has not
        // moved, hence the force.
        SyncSelection(true);
    } else if (doc->Version() != FDrawnVersion) {
        FDrawnVersion = doc->Version();
        FPic->InvalidatePicture();
    }
    SyncSelection(false);
    ApplyZoom({}, false);
}

void TPicSheetTab::ApplyZoom(QPoint anchor, bool useAnchor) {
    FPic->SetSmoothZoom(FDoc->ZoomFilter == TZoomFilter::FastLinear);
    if (FPic->Zoom() != FDoc->Zoom()) {
        if (useAnchor)
            FPic->SetZoomAt(FDoc->Zoom(), anchor);
        else
            FPic->SetZoom(FDoc->Zoom());
    }
}

void TPicSheetTab::SetZoom(double percent) {
    FDoc->SetZoom(percent);
    ApplyZoom({}, false);
}

void TPicSheetTab::SetZoomAt(double percent, QPoint anchor) {
    FDoc->SetZoom(percent);
    ApplyZoom(anchor, true);
}

} // namespace lumivra
