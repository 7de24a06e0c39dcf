#pragma once
// The "Lens Flare" window: the current layer's picture with a flare over it, the source
// placed by a click on the preview, and four sliders. Every change plans a new flare on the
// GUI thread (the random choices and the geometry) and renders it on the preview worker, so
// the sliders stay smooth on large pictures. OK writes the flare shown into the current
// layer. Created once; the sliders, the element colours and sizes and the source point stay
// for the rest of the program run.
#include <QDialog>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/engines/LensFlare.h"

class QPushButton;

namespace lumivra {

class TLabelValue;
class TLayerFxWorker;
class TPicSheet;

// The preview view: the picture fitted into the view; a release of the mouse button reports
// the picture pixel under it.
class TFlarePreview : public QWidget {
    Q_OBJECT
public:
    explicit TFlarePreview(QWidget* parent = nullptr);
    // image shows a picture of pictureWidth x pictureHeight (it may be scaled down).
    void SetImage(const QImage& image, int pictureWidth, int pictureHeight);
    const QImage& Image() const { return FImage; }
    // Where the picture is drawn in the view.
    QRect PictureRect() const;
    // The picture pixel under a point of the view (outside the picture too).
    TPoint ToPicture(const QPoint& p) const;
    std::function<void(TPoint)> OnRelease;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage FImage;
    int FWidth = 0, FHeight = 0;
};

class TLFForm : public QDialog {
    Q_OBJECT
public:
    explicit TLFForm(QWidget* parent = nullptr);
    ~TLFForm() override;

    // "Lens Flare..": records "Lens Flare", shows the window for the current layer's
    // picture; OK writes the flare into the layer, any other close steps the history back.
    // Returns whether OK was chosen.
    bool Execute(TPicSheet& doc);
    // ShowFor without showing: keeps a copy of the picture and draws the flare.
    void Prepare(const TRaster& picture);
    // Plans a new flare over the unchanged picture and has it rendered.
    void DrawFlare();
    // OK: the flare shown becomes the result; closes with OK.
    void OkClick();
    // The picture with the flare last chosen with OK.
    const TRaster& Result() const { return FResult; }
    // Waits for the preview being rendered and shows it.
    void FinishPreview();

    // A release over the preview: the source becomes that picture pixel.
    void SetSource(TPoint p);
    TPoint Source() const { return FSettings.Source; }
    const TLensFlareSettings& Settings() const { return FSettings; }
    const TFlareElements& Elements() const { return FElements; }
    const TFlarePlan& Plan() const { return FPlan; }
    // The generator the next drawing draws from.
    TFlareRandom& Random() { return FRandom; }

    TFlarePreview* Preview() const { return FPreview; }
    TLabelValue* Brightness() const { return FBR; }
    TLabelValue* Radius() const { return FRAD; }
    TLabelValue* Rays() const { return FRAYS; }
    TLabelValue* RaysLength() const { return FRL; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

protected:
    // The window opens with OK focused (a slider's edit box would take the Escape key).
    void showEvent(QShowEvent* e) override;

private:
    TLabelValue* AddSlider(const QString& name, const QString& caption, int lo, int hi, int value);
    void SlidersChanged();

    TFlareRandom FRandom;
    TFlareElements FElements;
    TLensFlareSettings FSettings;
    TFlarePlan FPlan;
    std::uint64_t FPlanNumber = 0;
    std::shared_ptr<const TRaster> FOriginal;  // IE1: the unchanged picture
    std::shared_ptr<const TRaster> FRendered;  // the flare of plan FRenderedNumber
    std::uint64_t FRenderedNumber = 0;
    TRaster FResult;
    TPicSheet* FDoc = nullptr;

    TFlarePreview* FPreview;
    TLabelValue* FBR;
    TLabelValue* FRAD;
    TLabelValue* FRAYS;
    TLabelValue* FRL;
    QPushButton* FOk;
    QPushButton* FCancel;
    std::unique_ptr<TLayerFxWorker> FWorker;
};

} // namespace lumivra
