/*
 * Runs the parameter dialog of one named effect from start to close. Execute() fills the controls
 * from the descriptions, shrinks the current layer into FOriginal and enters the modal loop. While
 * it runs, a control's change leads to UpdatePreview(), which gives FWorker a job on a copy of
 * that small raster. OkClick() runs the same effect with the same Param() values on the layer's
 * working area and accepts only if the run finished. FSetting mutes previews while Execute() loads
 * the controls, and FRunning tells OkClick() and reject() that a run is going on.
 */
#include "app/effects/FilterForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/controls/AngleButton.h"
#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/effects/PreviewView.h"
#include "app/effects/PreviewWorker.h"
#include "app/services/Prompt.h"
#include "core/effects/BitmapFX.h"
#include "core/effects/TokenReader.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/Resample.h"

namespace lumivra {

QSize FitPictureSize(int W, int H, int bw, int bh) {
    if (W <= 0 || H <= 0) return {0, 0};
    // Rounds num / den to the nearest integer without floating point: 14500 / 300 gives (29000 +
    // 300) / 600 = 48.
    auto halfUp = [](long long num, long long den) { return int((2 * num + den) / (2 * den)); };
    int w = bw, h = bh;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits so that large pictures do
    // not overflow int. A 100 x 300 picture in 193 x 145 compares 57900 with 14500, so the height
    // stays 145 and the width becomes 48.
    if ((long long)bw * H >= (long long)W * bh) w = halfUp((long long)bh * W, H);
    else h = halfUp((long long)bw * H, W);
    // A very thin picture can round to zero: 1 x 1000 in a height of 145 gives a width of 0, which
    // is raised to 1 here.
    return {std::max(1, w), std::max(1, h)};
}

namespace {

QGroupBox* ViewBox(QWidget* parent, const QString& caption, int x, TPreviewView*& view) {
    auto* box = new QGroupBox(caption, parent);
    box->setGeometry(x, 8, TFilterForm::kViewWidth + 16, TFilterForm::kViewHeight + 26);
    view = new TPreviewView(box);
    view->setGeometry(8, 18, TFilterForm::kViewWidth, TFilterForm::kViewHeight);
    return box;
}

} // namespace

TFilterForm::TFilterForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FilterForm"));
    setModal(true);
    setFixedSize(620, 351);
    FWorker = new TPreviewWorker(this);

    ViewBox(this, QStringLiteral("Original:"), 8, FIm1)->setObjectName(QStringLiteral("GroupBox1"));
    // The first box ends at 8 + 209 = 217, so x = 225 leaves a gap of 8. The parameter box below
    // is 2 * 209 + 8 = 426 wide and ends level with this one, at 434.
    ViewBox(this, QStringLiteral("Preview:"), 16 + kViewWidth + 16, FIm2)->setObjectName(QStringLiteral("GroupBox2"));
    FIm1->setObjectName(QStringLiteral("Im1"));
    FIm2->setObjectName(QStringLiteral("Im2"));
    FIm1->Couple(FIm2);

    FParams = new QGroupBox(QStringLiteral("Parameters:"), this);
    FParams->setObjectName(QStringLiteral("GroupBox3"));
    FParams->setGeometry(8, 187, 2 * (kViewWidth + 16) + 8, 156);
    for (int i = 0; i < 4; ++i) {
        auto* p = new TLabelValue(FParams);
        p->setObjectName(QStringLiteral("p%1").arg(i + 1));
        // The rows start at 20, 52, 84 and 116. The angle panel repeats the 52 of the second row,
        // so the two must be changed together.
        p->setGeometry(8, 20 + 32 * i, 400, 28);
        p->SetMin(1);
        p->SetMax(255);
        p->SetValue(1);
        p->SetTextWidth(30);
        p->OnChange = [this](TLabelValue*) { UpdatePreview(); };
        FP[i] = p;
    }
    // The angle row lies over the place of p2.
    FPanel1 = new QWidget(FParams);
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    FPanel1->setGeometry(8, 52, 400, 28);
    FPanel1->setAutoFillBackground(true);
    FLabel1 = new QLabel(QStringLiteral("Angle:"), FPanel1);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    FLabel1->setGeometry(0, 2, 44, 23);
    FAngle = new TAngleButton(FPanel1);
    FAngle->setObjectName(QStringLiteral("Angle"));
    FAngle->setGeometry(48, 1, 25, 25);
    FEdit1 = new QLineEdit(FPanel1);
    FEdit1->setObjectName(QStringLiteral("Edit1"));
    FEdit1->setGeometry(82, 2, 60, 23);
    FEdit1->setText(QStringLiteral("0"));
    FPanel1->hide();
    FAngle->OnChange = [this](TAngleButton*) { AngleChanged(); };
    connect(FEdit1, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });

    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName(QStringLiteral("Button1"));
    FOk->setGeometry(526, 16, 86, 25);
    FOk->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button2"));
    FCancel->setGeometry(526, 48, 86, 25);
    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TFilterForm::~TFilterForm() = default;

void TFilterForm::AngleChanged() {
    // The edit box shows the angle; its change computes the preview.
    FEdit1->setText(QString::number(FAngle->Angle()));
}

int TFilterForm::Param(int i) const {
    // isHidden() is asked rather than isVisible(), because Execute() computes the first preview
    // before the dialog is on screen, when isVisible() is still false for a panel that has been
    // switched on.
    if (i == 2 && !FPanel1->isHidden()) return FAngle->Angle();
    return FP[i - 1]->Value();
}

int TFilterForm::Execute(TPicSheet& doc, const QString& title, const QStringList& descriptions) {
    FDoc = &doc;
    FTitle = title.toStdString();
    // Setting captions, values and the angle text below fires the change handlers; with this flag
    // up UpdatePreview() returns at once, and a single preview is computed after the setup.
    FSetting = true;
    setWindowTitle(title);
    auto desc = [&](int i) { return i < descriptions.size() ? descriptions[i].toStdString() : std::string(); };
    for (int i = 0; i < 4; ++i) FP[i]->SetCaption(QString::fromStdString(Token(desc(i), 1)));
    const bool angle = Token(desc(1), 1) == "Angle";
    FPanel1->setVisible(angle);
    FLabel1->setText(QStringLiteral("Angle:"));
    FEdit1->setText(QString::number(FAngle->Angle()));  // the dial keeps its angle between uses
    for (int i = 0; i < 4; ++i) {
        const std::string d = desc(i);
        // A description under three characters hides its row. The second row also gives way when
        // its first token is "Angle", since the panel then takes its place.
        const bool shown = d.size() >= 3 && !(i == 1 && angle);
        FP[i]->setVisible(shown);
        if (d.size() >= 3) FP[i]->SetValue(TokenValue(Token(d, 3)));
    }

    const TRaster empty;
    const TRaster& layer = doc.Pic.LayerCount() ? doc.Pic.CurrentLayer().Bitmap.Colour : empty;
    const QSize fit = FitPictureSize(layer.Width(), layer.Height(), kViewWidth, kViewHeight);
    auto fitted = std::make_shared<TRaster>();
    Resample(layer, *fitted, fit.width(), fit.height(), TResampleFilter::Triangle);
    // Each use gets a new raster instead of overwriting the old one, so a job that still holds the
    // previous original keeps reading unchanged pixels.
    FOriginal = fitted;
    // Until the first result arrives, the preview side shows the unprocessed picture.
    FPreview = *FOriginal;
    FIm1->SetImage(RasterToImage(*FOriginal));
    FIm2->SetImage(RasterToImage(FPreview));
    FIm1->SetView(0, 0, 100.0);
    FIm2->SetView(0, 0, 100.0);
    FSetting = false;
    FParams->setEnabled(true);
    FOk->setEnabled(true);
    UpdatePreview();

    const int result = TPrompt::Exec(*this);
    FWorker->Detach();
    if (result != QDialog::Accepted) doc.Undo();
    FDoc = nullptr;
    return result;
}

void TFilterForm::UpdatePreview() {
    if (FSetting || !FOriginal) return;
    auto source = FOriginal;
    auto result = std::make_shared<TRaster>();
    const std::string name = FTitle;
    // The parameters are read here, on the GUI thread, and captured by value, so the job touches
    // neither the widgets nor the form. The raster that carries the result is shared by the job
    // and the completion handler.
    const int p1 = Param(1), p2 = Param(2), p3 = Param(3), p4 = Param(4);
    FWorker->Submit(
        [source, result, name, p1, p2, p3, p4] {
            TRaster r = *source;
            ApplyNamedEffect(name, r, p1, p2, p3, p4);
            *result = std::move(r);
        },
        [this, result](std::exception_ptr error) {
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    TPrompt::Error(e);
                }
                return;
            }
            FPreview = std::move(*result);
            FIm2->SetImage(RasterToImage(FPreview));
        });
}

void TFilterForm::WaitPreview() { FWorker->WaitIdle(); }

void TFilterForm::OkClick() {
    // FRunning keeps a second click from starting another pass while the first is still waiting
    // for its run.
    if (!FDoc || FRunning) return;
    FRunning = true;
    FParams->setEnabled(false);
    FOk->setEnabled(false);
    bool finished = false;
    try {
        TProcessingPass pass(*FDoc);
        // An empty working area leaves this true, so OK closes the dialog without running the
        // effect.
        finished = true;
        if (!pass.Empty()) {
            const std::string name = FTitle;
            const int p1 = Param(1), p2 = Param(2), p3 = Param(3), p4 = Param(4);
            TRaster& work = pass.Work();
            // The job writes straight into the raster owned by the pass, so it must be over before
            // the pass leaves scope. A false result skips both End() and accept().
            finished = FWorker->RunAndWait([&work, name, p1, p2, p3, p4] { ApplyNamedEffect(name, work, p1, p2, p3, p4); });
        }
        if (finished) pass.End();
    } catch (const std::bad_alloc&) {
        finished = false;
        TPrompt::Error(QStringLiteral("Not enough memory to complete the operation."));
    } catch (const std::exception& e) {
        finished = false;  // the error is shown and the dialog stays open
        TPrompt::Error(e);
    }
    FRunning = false;
    FParams->setEnabled(true);
    FOk->setEnabled(true);
    if (finished) accept();
}

void TFilterForm::reject() {
    // Cancel while OK's run goes on stops it; nothing is written.
    if (FRunning) FWorker->CancelAll();
    QDialog::reject();
}

} // namespace lumivra
