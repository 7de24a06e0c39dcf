/*
 * Asks for a new picture size and hands it to the resize command. Prepare takes the old size from
 * the current layer, and the labels, edits and percent sums all work from that copy. While the
 * proportion box is checked, typing in one edit can rewrite the other; OkClick then reads both
 * texts, turns percents into pixels and runs the resize. OkClick accepts the dialog only after a
 * resize has succeeded, so Execute's result tells whether the picture was resized.
 */
#include "app/document/SizeForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/controls/DialogButtons.h"
#include "app/document/NewPictureForm.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"
#include "core/picture/SizeCommands.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

TSizeForm::TSizeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SizeForm"));
    setWindowTitle(QStringLiteral("Image Size"));
    setModal(true);

    FCurrentGroup = new QGroupBox(QStringLiteral("Current Size"));
    FWidthLabel = new QLabel;
    FHeightLabel = new QLabel;
    auto* cur = new QVBoxLayout(FCurrentGroup);
    cur->addWidget(FWidthLabel);
    cur->addWidget(FHeightLabel);

    auto* newGroup = new QGroupBox(QStringLiteral("New Size"));
    FUnits = new QComboBox;
    FUnits->addItems({QStringLiteral("pixels"), QStringLiteral("percents")});
    FWidthEdit = new QLineEdit;
    FHeightEdit = new QLineEdit;
    FWidthEdit->installEventFilter(this);
    FHeightEdit->installEventFilter(this);
    FProportion = new QCheckBox(QStringLiteral("Save proportion"));
    FProportion->setChecked(true);
    auto* grid = new QGridLayout(newGroup);
    grid->addWidget(new QLabel(QStringLiteral("Width:")), 0, 0);
    grid->addWidget(FWidthEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height:")), 1, 0);
    grid->addWidget(FHeightEdit, 1, 1);
    grid->addWidget(FUnits, 0, 2, 2, 1);
    grid->addWidget(FProportion, 2, 0, 1, 3);

    FApplyGroup = new QGroupBox(QStringLiteral("Apply to"));
    FAllLayers = new QRadioButton(QStringLiteral("All layers"));
    FCurrentLayer = new QRadioButton(QStringLiteral("Current layer"));
    FAllLayers->setChecked(true);
    auto* apply = new QVBoxLayout(FApplyGroup);
    apply->addWidget(FAllLayers);
    apply->addWidget(FCurrentLayer);

    auto* methodGroup = new QGroupBox(QStringLiteral("Method"));
    FMethod = new QComboBox;
    // By position: none, triangle, Hermite, bell, B-spline, Lanczos 3, Mitchell, nearest,
    // linear, fast linear, bilinear, bicubic (the captions of the last two are the list's own).
    FMethod->addItems({QStringLiteral("None"), QStringLiteral("Triangle"), QStringLiteral("Hermite"),
                       QStringLiteral("Bell"), QStringLiteral("Spline"), QStringLiteral("Lanczos3"),
                       QStringLiteral("Mitchell"), QStringLiteral("Nearest"), QStringLiteral("Linear"),
                       QStringLiteral("Fastlinear"), QStringLiteral("Bicubic"), QStringLiteral("Belinear")});
    // Position 5, counted from 0, is Lanczos3. OkClick passes the position on, so the list order
    // carries the meaning, not the captions.
    FMethod->setCurrentIndex(5);
    auto* method = new QVBoxLayout(methodGroup);
    method->addWidget(FMethod);

    auto* buttons = OkCancelRow(FOk, FCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FCurrentGroup);
    layout->addWidget(newGroup);
    auto* row = new QHBoxLayout;
    row->addWidget(FApplyGroup);
    row->addWidget(methodGroup);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the units or clicking the proportion box drops what was typed, so a pixel count is
    // not taken for a percentage.
    connect(FUnits, &QComboBox::currentIndexChanged, this, [this](int) { ResetEdits(); });
    connect(FProportion, &QCheckBox::clicked, this, [this] { ResetEdits(); });
    // Qt emits textEdited for typing but not for setText. This lets each edit rewrite the other,
    // and ResetEdits fill both, without the two handlers calling each other in a loop.
    connect(FWidthEdit, &QLineEdit::textEdited, this, [this](const QString& t) { WidthEdited(t); });
    connect(FHeightEdit, &QLineEdit::textEdited, this, [this](const QString& t) { HeightEdited(t); });
}

bool TSizeForm::Percents() const { return FUnits->currentIndex() == 1; }

void TSizeForm::Prepare(TPicSheet& doc) {
    FDoc = &doc;
    // A document without layers gives 0 by 0, which also switches off the proportional update in
    // pixel mode.
    FOldWidth = doc.Pic.LayerCount() ? doc.Pic.CurrentLayer().Width() : 0;
    FOldHeight = doc.Pic.LayerCount() ? doc.Pic.CurrentLayer().Height() : 0;
    FWidthLabel->setText(QStringLiteral("Width: ") + QString::number(FOldWidth) + QStringLiteral(" pixels"));
    FHeightLabel->setText(QStringLiteral("height: ") + QString::number(FOldHeight) + QStringLiteral(" pixels"));
    // The product is widened first: 50000 by 50000 is 2,500,000,000, past the range of a 32-bit
    // int.
    FCurrentGroup->setTitle(QStringLiteral("Current size: ") + QString::number(qint64(FOldWidth) * FOldHeight) +
                            QStringLiteral(" bytes"));
    FApplyGroup->setEnabled(doc.Pic.LayerCount() != 1);
    ResetEdits();
}

bool TSizeForm::Execute(TPicSheet& doc) {
    Prepare(doc);
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    FDoc = nullptr;
    return ok;
}

void TSizeForm::ResetEdits() {
    if (Percents()) {
        FWidthEdit->setText(QStringLiteral("100"));
        FHeightEdit->setText(QStringLiteral("100"));
    } else {
        FWidthEdit->setText(QString::number(FOldWidth));
        FHeightEdit->setText(QString::number(FOldHeight));
    }
}

// The proportional update follows whole numbers only: a text with a comma (or anything else
// the OK reading would count as 0) leaves the other edit as it is.
void TSizeForm::WidthEdited(const QString& text) {
    if (!FProportion->isChecked() || text.isEmpty()) return;
    if (Percents()) {
        FHeightEdit->setText(text);
        return;
    }
    const long long w = SizeTextValue(text.toStdString());
    // The check on the old width also guards the division below. With 800 by 600, typing 400 gives
    // 600 / 800 * 400 = 300.
    if (w <= 0 || FOldWidth <= 0) return;
    FHeightEdit->setText(QString::number(RoundEven(double(FOldHeight) / double(FOldWidth) * double(w))));
}

void TSizeForm::HeightEdited(const QString& text) {
    if (!FProportion->isChecked() || text.isEmpty()) return;
    if (Percents()) {
        FWidthEdit->setText(text);
        return;
    }
    const long long h = SizeTextValue(text.toStdString());
    if (h <= 0 || FOldHeight <= 0) return;
    // Mirror of WidthEdited: with 800 by 600, a typed height of 150 gives a width of 200.
    FWidthEdit->setText(QString::number(RoundEven(double(FOldWidth) / double(FOldHeight) * double(h))));
}

void TSizeForm::OkClick() {
    if (!FDoc) return;
    long long w = SizeTextValue(FWidthEdit->text().toStdString());
    long long h = SizeTextValue(FHeightEdit->text().toStdString());
    // Percents refer to the current layer's old size, even when all layers are resized: 50 and 50
    // on 800 by 600 ask for 400 by 300.
    if (Percents()) {
        w = PercentOf(w, FOldWidth);
        h = PercentOf(h, FOldHeight);
    }
    // There are three outcomes: the command fails (ran is false), it refuses the size (resized
    // stays false), or it succeeds. Only the last closes the dialog, so the user can correct the
    // entry after the other two.
    bool resized = false;
    const bool ran = RunCommand([&] {
        resized = ResizeCommand(*FDoc, w, h, ResampleFilterAt(FMethod->currentIndex()), !FCurrentLayer->isChecked());
    });
    if (!ran) return;  // the error box has told why; the dialog stays
    if (!resized) {
        TPrompt::Notice(QStringLiteral("Size cannot be zero!"));
        return;
    }
    accept();
}

bool TSizeForm::eventFilter(QObject* watched, QEvent* e) {
    // True from the shared key filter swallows the event before the edit sees it; otherwise
    // QDialog's own filter decides.
    return TNewPictureForm::FilterEditKey(watched, e) || QDialog::eventFilter(watched, e);
}

} // namespace lumivra
