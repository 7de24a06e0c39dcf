/*
 * Runs a modal dialog that builds a selection mask from a list of picked colours and a range
 * value. Execute records an undo step and Prepare copies the current layer's colour; after that,
 * each change to the list or the range goes through UpdateResult, which recomputes the mask and
 * redraws the preview. The document's selection is touched only by OkClick, which applies the last
 * mask computed. The form points to the document just while it runs, so the caller keeps
 * ownership.
 */
#include "app/document/ColorRangeForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/controls/DialogButtons.h"
#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"
#include "core/picture/SelectionCommands.h"
#include "core/pixels/MaskOps.h"

namespace lumivra {

TClrRangeFrm::TClrRangeFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ClrRangeFrm"));
    setWindowTitle(QStringLiteral("Color Range Selection"));
    setModal(true);

    auto* previewGroup = new QGroupBox(QStringLiteral("Preview"));
    FPreview = new QLabel;
    FPreview->setMinimumSize(240, 240);
    FPreview->setAlignment(Qt::AlignCenter);
    auto* pv = new QVBoxLayout(previewGroup);
    pv->addWidget(FPreview);

    auto* rangeGroup = new QGroupBox(QStringLiteral("Range:"));
    FRange = new TLabelValue;
    FRange->setObjectName(QStringLiteral("LabelValue1"));
    FRange->SetMin(0);
    FRange->SetMax(255);
    FRange->SetValue(0);
    auto* rv = new QVBoxLayout(rangeGroup);
    rv->addWidget(FRange);

    auto* coloursGroup = new QGroupBox(QStringLiteral("Colors:"));
    FPlus = new QToolButton;
    FPlus->setObjectName(QStringLiteral("Image1"));
    FPlus->setText(QStringLiteral("+"));
    FMinus = new QToolButton;
    FMinus->setObjectName(QStringLiteral("Image2"));
    FMinus->setText(QStringLiteral("-"));
    FSwatchBox = new QWidget;
    // The swatches have fixed places instead of a layout, so button i stays at i * kSwatchHeight
    // whether or not the others are shown.
    FSwatchBox->setFixedSize(40, kSwatchHeight * kMaxColours);
    for (int i = 0; i < kMaxColours; ++i) {
        auto* s = new QPushButton(FSwatchBox);
        s->setObjectName(QStringLiteral("Swatch%1").arg(i));
        s->setGeometry(0, i * kSwatchHeight, 40, kSwatchHeight);
        s->setFlat(true);
        s->hide();
        // Captures i by value: the button's position is also its index in FColours.
        connect(s, &QPushButton::clicked, this, [this, i] { SwatchClick(i); });
        FSwatches.push_back(s);
    }
    auto* pm = new QHBoxLayout;
    pm->addWidget(FPlus);
    pm->addWidget(FMinus);
    pm->addStretch(1);
    auto* cv = new QVBoxLayout(coloursGroup);
    cv->addLayout(pm);
    cv->addWidget(FSwatchBox);
    cv->addStretch(1);

    auto* buttons = OkCancelRow(FOk, FCancel);

    auto* right = new QVBoxLayout;
    right->addWidget(rangeGroup);
    right->addWidget(coloursGroup, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(previewGroup, 1);
    row->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FPlus, &QToolButton::clicked, this, [this] { AddColour(); });
    connect(FMinus, &QToolButton::clicked, this, [this] { RemoveColour(); });
    // Set after the range's limits and starting value, so those calls do not compute a mask during
    // construction.
    FRange->OnChange = [this](TLabelValue*) { UpdateResult(); };
}

// Copies just the first FCount entries; later slots may still hold colours that were removed.
std::vector<TColor> TClrRangeFrm::Colours() const { return {FColours, FColours + FCount}; }

bool TClrRangeFrm::Pick(TColor& c) {
    const QString prompt = QStringLiteral("Select color");
    return ColorPick ? ColorPick(c, prompt) : PickColour(c, prompt);
}

// Does not check i, so callers must keep it below kMaxColours. FCount is theirs to update as well.
void TClrRangeFrm::SetSwatch(int i, TColor c, bool shown) {
    FColours[i] = c;
    QPushButton* s = FSwatches[std::size_t(i)];
    s->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3); border: 1px solid black;")
                         .arg(GetRValue(c))
                         .arg(GetGValue(c))
                         .arg(GetBValue(c)));
    s->setVisible(shown);
}

void TClrRangeFrm::AddColour() {
    if (FCount >= kMaxColours) return;
    TColor c = clBlack;
    if (!Pick(c)) return;
    // The new colour goes into the first free slot before the count grows: with two colours it
    // fills index 2, then FCount becomes 3.
    SetSwatch(FCount, c, true);
    ++FCount;
    UpdateResult();
}

void TClrRangeFrm::RemoveColour() {
    if (FCount == 0) return;
    // Lowered first so that FCount is the index of the last colour: from 3 it drops to 2 and
    // swatch 2 is hidden. The list shrinks only from its end, which leaves no gaps.
    --FCount;
    SetSwatch(FCount, FColours[FCount], false);
    UpdateResult();
}

void TClrRangeFrm::SwatchClick(int i) {
    if (i < 0 || i >= FCount) return;
    TColor c = FColours[i];
    if (!Pick(c)) return;
    SetSwatch(i, c, true);
    UpdateResult();
}

void TClrRangeFrm::UpdateResult() {
    // Works from the copy made in Prepare, so the document is not read again while the dialog is
    // open.
    FResult = ColorRangeMask(FPicture, Colours(), FRange->Value());
    FShowResult = true;
    ShowPreview();
}

void TClrRangeFrm::ShowPreview() {
    QImage img = FShowResult ? MaskToImage(FResult) : RasterToImage(FPicture);
    if (img.isNull()) {
        FPreview->clear();
        return;
    }
    // Scales from the full-size image every time, so repeated resizing does not add up losses. A
    // 400 x 200 picture in a 240 x 240 label becomes 240 x 120. Fast transformation picks existing
    // pixels, so the mask preview shows no blended greys.
    FPreview->setPixmap(QPixmap::fromImage(img.scaled(FPreview->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void TClrRangeFrm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    ShowPreview();
}

// Leaves the colours and the range as they are, so a form that is run again starts with its
// previous settings and computes their mask at once. A document without layers gives an empty
// picture.
void TClrRangeFrm::Prepare(TPicSheet& doc) {
    FDoc = &doc;
    FPicture = doc.Pic.LayerCount() ? doc.Pic.CurrentLayer().Bitmap.Colour : TRaster();
    FShowResult = false;
    ShowPreview();
    UpdateResult();
}

bool TClrRangeFrm::Execute(TPicSheet& doc) {
    // Comes before the dialog so that OkClick's change falls under this step; on Cancel the Undo
    // below takes the step back.
    doc.RecordAction("Color Range", false);
    Prepare(doc);
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    if (!ok) doc.Undo();
    // Drops the borrowed pointer, which may not outlive this call, and frees the picture copy.
    FDoc = nullptr;
    FPicture = TRaster();
    return ok;
}

void TClrRangeFrm::OkClick() {
    // Runs before accept, while Execute is still waiting and FDoc is set. With no document the
    // dialog just closes.
    if (FDoc) ApplySelectionResult(*FDoc, FResult);
    accept();
}

} // namespace lumivra
