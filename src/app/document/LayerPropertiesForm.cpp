/*
 * Edits the name, opacity and blend mode of a document's current layer in a modal dialog. Execute
 * fills the controls through Prepare, runs the dialog and, on OK, hands the values to
 * SetLayerProperties together with the layer's index.
 */
#include "app/document/LayerPropertiesForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/controls/DialogButtons.h"
#include "app/controls/LabelValue.h"
#include "app/services/Prompt.h"
#include "core/picture/BlendModes.h"
#include "core/picture/LayerCommands.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

TLPForm::TLPForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LPForm"));
    setWindowTitle(QStringLiteral("Layer Properties"));
    setModal(true);

    auto* captionGroup = new QGroupBox(QStringLiteral("Caption"));
    FEdit1 = new QLineEdit;
    FEdit1->setObjectName(QStringLiteral("Edit1"));
    (new QVBoxLayout(captionGroup))->addWidget(FEdit1);

    auto* alphaGroup = new QGroupBox(QStringLiteral("Transparency"));
    FAlpha = new TLabelValue;
    FAlpha->setObjectName(QStringLiteral("lvAlpha"));
    FAlpha->SetMin(0);
    FAlpha->SetMax(255);
    FAlpha->SetValue(255);
    (new QVBoxLayout(alphaGroup))->addWidget(FAlpha);

    auto* modeGroup = new QGroupBox(QStringLiteral("Render Mode"));
    FMode = new QComboBox;
    FMode->setObjectName(QStringLiteral("cbMode"));
    // The position in the list is used directly as the blend mode number, both when filling and
    // when reading, so the names must stay in mode order.
    for (const std::string& name : LayerPropertiesModeNames()) FMode->addItem(QString::fromStdString(name));
    FMode->setMaxVisibleItems(20);
    (new QVBoxLayout(modeGroup))->addWidget(FMode);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(captionGroup);
    layout->addWidget(alphaGroup);
    layout->addWidget(modeGroup);
    // The row has to be made before the connects below, which use FOk and FCancel.
    layout->addLayout(OkCancelRow(FOk, FCancel));

    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLPForm::Prepare(const TLayer& layer) {
    FEdit1->setText(QString::fromStdString(layer.Name));
    FAlpha->SetValue(layer.Opacity);
    // A mode outside the list selects its nearest end, so the box is never left without a choice,
    // whose index would be -1.
    FMode->setCurrentIndex(std::clamp(layer.BlendMode, 0, kBlendModeCount - 1));
}

bool TLPForm::Execute(TPicSheet& doc) {
    if (doc.Pic.LayerCount() == 0) return false;
    // The dialog edits the layer it was filled from: while it is open a playing animation
    // may make another layer current.
    const int index = doc.Pic.Layers.CurrentIndex();
    Prepare(doc.Pic.CurrentLayer());
    if (TPrompt::Exec(*this) != QDialog::Accepted) return false;
    // Reached only after OK; on any other close the layer is left unchanged.
    SetLayerProperties(doc, index, FEdit1->text().toStdString(), FAlpha->Value(), FMode->currentIndex());
    return true;
}

} // namespace lumivra
