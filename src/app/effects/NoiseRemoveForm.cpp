/*
 * Runs the noise filter for the dialog and copies the shown result into the document. Execute
 * takes a copy of the current layer's colour and one edge image made from it, and both serve every
 * later filtering. A slider change hands a job to the worker, whose result lands in FResult and
 * the right-hand view. OK waits for the worker and then writes FResult through a processing pass.
 * FDoc and FPicture are set only while Execute runs, and OkClick and UpdatePreview do nothing
 * without them.
 */
#include "app/effects/NoiseRemoveForm.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <cstring>

#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/effects/PreviewView.h"
#include "app/effects/PreviewWorker.h"
#include "app/services/Prompt.h"
#include "core/effects/NoiseRemove.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {

TPreviewView* ViewBox(QWidget* parent, const QString& caption, int x) {
    auto* box = new QGroupBox(caption, parent);
    box->setGeometry(x, 8, 266, 203);
    auto* view = new TPreviewView(box);
    view->setGeometry(8, 18, 250, 177);
    return view;
}

// The start value is set before the constructor assigns OnChange, so building the dialog asks for
// no preview.
TLabelValue* Value(QWidget* parent, const char* name, const char* caption, int x, int max) {
    auto* v = new TLabelValue(parent);
    v->setObjectName(QString::fromUtf8(name));
    v->setGeometry(x, 22, 250, 28);
    v->SetCaption(QString::fromUtf8(caption));
    v->SetMin(1);
    v->SetMax(max);
    v->SetValue(1);
    return v;
}

} // namespace

TNRForm::TNRForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NRForm"));
    setWindowTitle(QStringLiteral("Advanced Noise Removing"));
    setModal(true);
    setFixedSize(724, 302);
    FWorker = new TPreviewWorker(this);

    FIm1 = ViewBox(this, QStringLiteral("Original:"), 8);
    FIm2 = ViewBox(this, QStringLiteral("Preview:"), 282);
    FIm1->setObjectName(QStringLiteral("Im1"));
    FIm2->setObjectName(QStringLiteral("Im2"));
    // The coupling goes one way: scrolling or zooming the original moves the preview, but not the
    // reverse.
    FIm1->Couple(FIm2);

    auto* params = new QGroupBox(QStringLiteral("Parameters:"), this);
    params->setGeometry(8, 219, 540, 70);
    FIntensive = Value(params, "LabelValue1", "Intensive:", 8, 40);
    FRadius = Value(params, "LabelValue2", "Radius:", 276, 10);
    FIntensive->OnChange = [this](TLabelValue*) { UpdatePreview(); };
    FRadius->OnChange = [this](TLabelValue*) { UpdatePreview(); };

    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName(QStringLiteral("Button1"));
    FOk->setGeometry(560, 16, 86, 25);
    FOk->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button2"));
    FCancel->setGeometry(560, 48, 86, 25);
    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TNRForm::~TNRForm() = default;

// A document without layers gives an empty raster. The slider values are not reset here, so they
// carry over to the next run of the same form.
int TNRForm::Execute(TPicSheet& doc) {
    FDoc = &doc;
    FCancelled = false;
    auto picture = std::make_shared<TRaster>(doc.Pic.LayerCount() ? doc.Pic.CurrentLayer().Bitmap.Colour : TRaster());
    FEdges = std::make_shared<const TRaster>(NoiseRemoveEdgeImage(*picture));
    FPicture = picture;
    FResult = *FPicture;  // the preview shows the picture itself until a value changes
    FIm1->SetImage(RasterToImage(*FPicture));
    FIm2->SetImage(RasterToImage(FResult));
    FIm1->SetView(0, 0, 100.0);
    FIm2->SetView(0, 0, 100.0);
    const int result = TPrompt::Exec(*this);
    // Ends the background work before the members its completion handler touches are cleared.
    FWorker->Detach();
    FDoc = nullptr;
    FPicture.reset();
    FEdges.reset();
    FResult = TRaster();
    return result;
}

// The job captures shared pointers and the two slider values, so it reads no member of the form
// from the worker thread. FResult changes only in the completion handler, and after an error it
// keeps its former content.
void TNRForm::UpdatePreview() {
    if (!FPicture) return;
    auto picture = FPicture;
    auto edges = FEdges;
    auto result = std::make_shared<TRaster>();
    const int q = FIntensive->Value(), r = FRadius->Value();
    FWorker->Submit([picture, edges, result, q, r] { *result = NoiseRemoveFilter(*picture, *edges, q, r); },
                    [this, result](std::exception_ptr error) {
                        if (error) {
                            try {
                                std::rethrow_exception(error);
                            } catch (const std::exception& e) {
                                TPrompt::Error(e);
                            }
                            return;
                        }
                        FResult = std::move(*result);
                        FIm2->SetImage(RasterToImage(FResult));
                    },
                    true);
}

void TNRForm::WaitPreview() { FWorker->WaitIdle(); }

// FRunning blocks a second OK while WaitIdle processes events.
void TNRForm::OkClick() {
    if (!FDoc || FRunning) return;
    FRunning = true;
    FOk->setEnabled(false);
    // OK writes what the preview shows for the latest values: a filter still running is
    // waited for (the window keeps answering; Cancel meanwhile ends the dialog).
    FWorker->WaitIdle();
    FRunning = false;
    FOk->setEnabled(true);
    // Cancel pressed during the wait has already closed the dialog, so nothing may be recorded or
    // written.
    if (FCancelled) return;
    const bool done = RunCommand([this] {
        FDoc->RecordAction("Noise remove", false);
        TProcessingPass pass(*FDoc);
        const TWorkRect& a = pass.Area();
        // The area must lie inside FResult: Left 10 with Width 20 needs a result at least 30 wide.
        // Work rows count from the area's top, hence the offset on the FResult side only; a pixel
        // takes 3 bytes.
        if (!pass.Empty() && a.Left + a.Width <= FResult.Width() && a.Top + a.Height <= FResult.Height())
            for (int y = 0; y < a.Height; ++y)
                std::memcpy(pass.Work().Row(y), FResult.Pixel(a.Left, a.Top + y), std::size_t(a.Width) * 3);
        pass.End();
    });
    if (done) accept();
}

// The flag is set first, so an OkClick still waiting finds it once CancelAll lets the worker
// become idle.
void TNRForm::reject() {
    FCancelled = true;
    FWorker->CancelAll();
    QDialog::reject();
}

} // namespace lumivra
