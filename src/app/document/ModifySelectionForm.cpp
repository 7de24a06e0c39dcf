/*
 * Grows or contracts a document's selection mask and previews the outcome before it is written
 * back. Prepare takes the mask as the source and copies it into the result; a later click on a
 * radio button or change of a value rebuilds the result from that source and redraws the preview.
 * OK hands the result to ApplySelectionResult, while Cancel just closes. The document pointer is
 * held from Prepare until the modal run in Execute ends.
 */
#include "app/document/ModifySelectionForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/controls/DialogButtons.h"
#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"
#include "core/picture/SelectionCommands.h"

namespace lumivra {

TModifySElectionForm::TModifySElectionForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ModifySElectionForm"));
    setWindowTitle(QStringLiteral("Modify selection"));
    setModal(true);

    auto* previewGroup = new QGroupBox(QStringLiteral("Preview:"));
    FPreview = new QLabel;
    FPreview->setObjectName(QStringLiteral("en"));
    FPreview->setMinimumSize(200, 200);
    FPreview->setAlignment(Qt::AlignCenter);
    auto* pv = new QVBoxLayout(previewGroup);
    pv->addWidget(FPreview);

    auto* params = new QGroupBox(QStringLiteral("Parameters:"));
    FGrow = new QRadioButton(QStringLiteral("Grow:"));
    FContract = new QRadioButton(QStringLiteral("Contract:"));
    FGrow->setChecked(true);
    FEx = new TLabelValue;
    FEx->setObjectName(QStringLiteral("ex"));
    FCo = new TLabelValue;
    FCo->setObjectName(QStringLiteral("co"));
    // Both values share the range 1 to 30 and start at 1. Their OnChange handlers are assigned
    // further down, so this setup cannot start a recompute before there is a source.
    for (TLabelValue* v : {FEx, FCo}) {
        v->SetCaption(QStringLiteral("px"));
        v->SetMin(1);
        v->SetMax(30);
        v->SetValue(1);
    }
    auto* grid = new QGridLayout(params);
    grid->addWidget(FGrow, 0, 0);
    grid->addWidget(FEx, 0, 1);
    grid->addWidget(FContract, 1, 0);
    grid->addWidget(FCo, 1, 1);

    auto* buttons = OkCancelRow(FOk, FCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(previewGroup, 1);
    layout->addWidget(params);
    layout->addLayout(buttons);

    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked signal comes from user clicks, not from setChecked, so the starting choice of
    // Grow above computes nothing.
    connect(FGrow, &QRadioButton::clicked, this, [this] { UpdateResult(); });
    connect(FContract, &QRadioButton::clicked, this, [this] { UpdateResult(); });
    FEx->OnChange = [this](TLabelValue*) { UpdateResult(); };
    FCo->OnChange = [this](TLabelValue*) { UpdateResult(); };
}

void TModifySElectionForm::Prepare(TPicSheet& doc) {
    FDoc = &doc;
    FSource = SelectionSource(doc.Pic);
    // The result starts as a copy of the source, so the first preview shows the selection as it
    // stands.
    FResult = FSource;
    ShowPreview();
}

bool TModifySElectionForm::Execute(TPicSheet& doc) {
    Prepare(doc);
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    // Dropping the pointer keeps the dialog from holding on to a document that may be gone by its
    // next use.
    FDoc = nullptr;
    return ok;
}

// Works from FSource, not from the previous result, so steps do not add up: growing by 3 and then
// choosing 5 gives the source grown by 5, not by 8.
void TModifySElectionForm::UpdateResult() {
    if (FGrow->isChecked())
        FResult = ModifySelectionMask(FSource, true, FEx->Value());
    else if (FContract->isChecked())
        FResult = ModifySelectionMask(FSource, false, FCo->Value());
    else
        FResult = FSource;
    ShowPreview();
}

void TModifySElectionForm::ShowPreview() {
    // An empty map has no picture to scale, so an earlier preview is removed instead of being left
    // on show.
    if (FResult.Empty()) {
        FPreview->clear();
        return;
    }
    const QImage img = MaskToImage(FResult);
    // The mask is fitted into the label with its proportions kept: a 400x100 mask in a 200x200
    // label is drawn 200x50. Fast scaling does not blend neighbouring pixels, so the edge of the
    // mask stays sharp.
    FPreview->setPixmap(QPixmap::fromImage(img.scaled(FPreview->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void TModifySElectionForm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The pixmap was scaled for the old label size, so it is made again from the stored result;
    // the mask itself is not recomputed.
    ShowPreview();
}

void TModifySElectionForm::OkClick() {
    // The result is written before accept ends the modal run, because Execute clears FDoc as soon
    // as that run returns.
    if (FDoc) ApplySelectionResult(*FDoc, FResult);
    accept();
}

} // namespace lumivra
