/*
 * Redraws a lens flare preview whenever a slider changes or the mouse is released over the view,
 * and puts the finished flare into the current layer on OK. Each change makes a numbered plan on
 * the GUI thread; the worker renders it on a copy of the picture and hands back a full-size raster
 * together with the image to show. OK takes that raster if its number is the newest and otherwise
 * renders the plan itself. Execute brackets all this with a history entry that Cancel undoes.
 */
#include "app/effects/LensFlareForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/effects/LayerFxWorker.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {

constexpr int kPreviewWidth = 500;
constexpr int kPreviewHeight = 430;

// The picture as the preview shows it: fitted into the view, keeping its proportions.
QImage PreviewImage(const TRaster& picture) {
    QImage image = RasterToImage(picture);
    if (picture.Width() <= kPreviewWidth && picture.Height() <= kPreviewHeight) return image;
    return image.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// --- preview

TFlarePreview::TFlarePreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(kPreviewWidth, kPreviewHeight);
    setCursor(Qt::CrossCursor);
}

// The image may already be scaled down, so the picture's real size comes separately; PictureRect
// and ToPicture work from that size.
void TFlarePreview::SetImage(const QImage& image, int pictureWidth, int pictureHeight) {
    FImage = image;
    FWidth = pictureWidth;
    FHeight = pictureHeight;
    update();
}

// A 1000 x 430 picture in the 500 x 430 view gets scale 0.5 and the rectangle 500 x 215 at (0,
// 107). The lower bound of 1 keeps very thin pictures from vanishing.
QRect TFlarePreview::PictureRect() const {
    if (FWidth <= 0 || FHeight <= 0) return {};
    // Small pictures at 100 %, larger ones scaled down to fit; centred.
    const double scale = std::min({1.0, double(width()) / FWidth, double(height()) / FHeight});
    const int w = std::max(1, int(std::lround(FWidth * scale))), h = std::max(1, int(std::lround(FHeight * scale)));
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

// Inverse of the scaling in PictureRect: with a 1000 x 430 picture, view point (250, 107) gives
// (500, 0). Points on the border are not clamped, so (250, 100) gives y = -14 and the flare's
// source can lie outside the picture.
TPoint TFlarePreview::ToPicture(const QPoint& p) const {
    const QRect r = PictureRect();
    if (r.isEmpty()) return {};
    return {int(std::floor((p.x() - r.left()) * double(FWidth) / r.width())),
            int(std::floor((p.y() - r.top()) * double(FHeight) / r.height()))};
}

void TFlarePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (FImage.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PictureRect(), FImage);
}

void TFlarePreview::mouseReleaseEvent(QMouseEvent* e) {
    if (OnRelease && !PictureRect().isEmpty()) OnRelease(ToPicture(e->position().toPoint()));
}

// --- window

TLFForm::TLFForm(QWidget* parent)
    : QDialog(parent), FRandom(0), FWorker(std::make_unique<TLayerFxWorker>(this)) {
    setObjectName(QStringLiteral("LFForm"));
    setWindowTitle(QStringLiteral("Lens Flare"));
    setModal(true);
    // The element colours and sizes are drawn once, when the window is made.
    FElements = MakeFlareElements(FRandom);

    auto* previewGroup = new QGroupBox(QStringLiteral("Preview:"));
    FPreview = new TFlarePreview;
    FPreview->setObjectName(QStringLiteral("IE2"));
    FPreview->OnRelease = [this](TPoint p) { SetSource(p); };
    auto* pv = new QVBoxLayout(previewGroup);
    pv->addWidget(FPreview);

    auto* params = new QGroupBox(QStringLiteral("Parameters:"));
    params->setObjectName(QStringLiteral("Parameters"));
    auto* pl = new QVBoxLayout(params);
    FBR = AddSlider(QStringLiteral("BR"), QStringLiteral("Brightness"), 1, 30, 1);
    FRAD = AddSlider(QStringLiteral("RAD"), QStringLiteral("Radius"), 1, 30, 1);
    FRAYS = AddSlider(QStringLiteral("RAYS"), QStringLiteral("Rays"), 3, 20, 3);
    FRL = AddSlider(QStringLiteral("RL"), QStringLiteral("Rays Length"), 1, 500, 50);
    for (TLabelValue* s : {FBR, FRAD, FRAYS, FRL}) pl->addWidget(s);
    pl->addStretch(1);

    FOk = new QPushButton(QStringLiteral("OK"));
    FOk->setObjectName(QStringLiteral("Button1"));
    FOk->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"));
    FCancel->setObjectName(QStringLiteral("Button2"));
    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(params, 1);
    right->addWidget(FOk);
    right->addWidget(FCancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(previewGroup);
    layout->addLayout(right);
    setFixedSize(717, 494);
}

// Defined here, where TLayerFxWorker is a complete type; destroying the worker joins its thread
// and so waits for a render in progress.
TLFForm::~TLFForm() = default;

void TLFForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FOk->setFocus();
}

TLabelValue* TLFForm::AddSlider(const QString& name, const QString& caption, int lo, int hi, int value) {
    auto* s = new TLabelValue;
    s->setObjectName(name);
    s->SetMin(lo);
    s->SetMax(hi);
    s->SetValueSilently(value);
    s->SetCaption(caption);
    s->setMinimumSize(160, 30);
    // Connected last, so setting up the range and value above cannot start a drawing.
    s->OnChange = [this](TLabelValue*) { SlidersChanged(); };
    return s;
}

void TLFForm::SlidersChanged() {
    FSettings.Brightness = FBR->Value();
    FSettings.Radius = FRAD->Value();
    FSettings.Rays = FRAYS->Value();
    FSettings.RaysLength = FRL->Value();
    DrawFlare();
}

void TLFForm::SetSource(TPoint p) {
    FSettings.Source = p;
    DrawFlare();
}

void TLFForm::Prepare(const TRaster& picture) {
    // Jobs share this read-only copy, so Execute can drop its own reference while a render is
    // still running.
    FOriginal = std::make_shared<const TRaster>(picture);
    FRendered.reset();
    FPreview->SetImage(PreviewImage(picture), picture.Width(), picture.Height());
    DrawFlare();
}

void TLFForm::DrawFlare() {
    if (!FOriginal || FOriginal->Empty()) return;
    // Planned here and not in the job because it uses FRandom, which stays on the GUI thread; the
    // job gets its own copy of the plan.
    FPlan = PlanLensFlare(FOriginal->Width(), FOriginal->Height(), FSettings, FElements, FRandom);
    const std::uint64_t number = ++FPlanNumber;
    FWorker->Submit([this, base = FOriginal, plan = FPlan, number]() -> std::function<void()> {
        auto picture = std::make_shared<TRaster>(*base);
        RenderLensFlare(*picture, plan);
        QImage image = PreviewImage(*picture);
        // Runs on the GUI thread through the worker's Deliver, so these members and the widget
        // need no lock.
        return [this, picture, image = std::move(image), number] {
            FRendered = picture;
            FRenderedNumber = number;
            FPreview->SetImage(image, picture->Width(), picture->Height());
        };
    });
}

void TLFForm::FinishPreview() { FWorker->Finish(); }

void TLFForm::OkClick() {
    if (FOriginal) {
        FinishPreview();
        // The numbers differ when the newest job threw: FRendered then still holds an earlier
        // flare, or nothing. Numbers are not reset between openings, so a late result from a
        // previous picture cannot match either.
        if (FRendered && FRenderedNumber == FPlanNumber) {
            FResult = *FRendered;
        } else {  // the newest flare could not be rendered off the GUI thread: render it here
            FResult = *FOriginal;
            RenderLensFlare(FResult, FPlan);
        }
    }
    accept();
}

bool TLFForm::Execute(TPicSheet& doc) {
    if (doc.Pic.LayerCount() == 0) return false;
    // Recorded before the dialog opens and only once a layer is known to exist, so the Undo below
    // has exactly this entry to take back.
    doc.RecordAction("Lens Flare", false);
    FDoc = &doc;
    Prepare(doc.Pic.CurrentLayer().Bitmap.Colour);
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    FDoc = nullptr;
    // The accepted picture is already in FResult, so the working copies can go on either outcome.
    FOriginal.reset();
    FRendered.reset();
    if (!ok) {
        doc.Undo();
        return false;
    }
    // The merged picture replaces the layer's colours; its alpha stays as it was.
    TLayer& layer = doc.Pic.CurrentLayer();
    if (FResult.Width() == layer.Width() && FResult.Height() == layer.Height()) {
        layer.Bitmap.Colour = std::move(FResult);
        FResult = TRaster();
        doc.Changed(layer.Bounds());
    }
    return true;
}

} // namespace lumivra
