/*
 * Gathers the name, size, resolution and background for a new picture and offers them through
 * accessors; it creates no picture itself. Typed text goes through a key filter, and each change
 * of a size or resolution text is turned into a number at once. Choosing a preset fills the same
 * edits, so presets and typing share one path to the stored values. While the dialog is visible a
 * timer reads everything again and rewrites the memory estimate. The clipboard picture's size is
 * taken when the dialog is shown and serves the Clipboard preset until the next show.
 */
#include "app/document/NewPictureForm.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include "core/picture/NewPicture.h"
#include "core/picture/SizeCommands.h"

namespace lumivra {

namespace {

// One row of the preset list. Width and height are counted in the row's units, and the units value
// is also the index in the units box, so the order of both must stay the same.
struct TPreset {
    const char* Caption;
    int Width, Height, Units, Resolution;
    bool Transparent;
};
// Units: 0 Pixels, 1 Santimeters, 2 Inches. A caption "-" is a separating line.
const TPreset kPresets[] = {
    {"Custom", 0, 0, 0, 0, false},
    {"Clipboard", 0, 0, 0, 1, true},
    {"-", 0, 0, 0, 0, false},
    {"Screen 640x480", 640, 480, 0, 1, true},
    {"Screen  800x600", 800, 600, 0, 1, true},
    {"Screen 1024x768", 1024, 768, 0, 1, true},
    {"-", 0, 0, 0, 0, false},
    {"Avatar 100x100", 100, 100, 0, 1, true},
    {"-", 0, 0, 0, 0, false},
    {"Photography 9x12 sm", 9, 12, 1, 120, false},
    {"Photography 10x15 sm", 10, 15, 1, 120, false},
    {"Poster 4x3 inches", 4, 3, 2, 300, false},
    {"-", 0, 0, 0, 0, false},
    {"Icon 16x16", 16, 16, 0, 1, true},
    {"Icon 32x32", 32, 32, 0, 1, true},
    {"Icon 48x48", 48, 48, 0, 1, true},
    {"Icon 64x64", 64, 64, 0, 1, true},
    {"Icon 128x128", 128, 128, 0, 1, true},
};

} // namespace

TNewPictureForm::TNewPictureForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewPictureForm"));
    setWindowTitle(QStringLiteral("New picture"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);

    FName = new QLineEdit(QStringLiteral("Picture"));
    FPresets = new QComboBox;
    // The row's index in kPresets is stored as item data. Separators get no data, which is how
    // PresetChosen tells them from real presets.
    for (const TPreset& p : kPresets) {
        if (QString::fromUtf8(p.Caption) == QStringLiteral("-"))
            FPresets->insertSeparator(FPresets->count());
        else
            FPresets->addItem(QString::fromUtf8(p.Caption), int(&p - kPresets));
    }
    FUnits = new QComboBox;
    FUnits->addItems({QStringLiteral("Pixels"), QStringLiteral("Santimeters"), QStringLiteral("Inches")});
    FWidthEdit = new QLineEdit(QStringLiteral("400"));
    FHeightEdit = new QLineEdit(QStringLiteral("300"));
    FResEdit = new QLineEdit(QStringLiteral("1"));
    // FilterEditKey works on any line edit it is given, so the filter is installed on the three
    // number edits and not on the name, which may hold any text.
    for (QLineEdit* e : {FWidthEdit, FHeightEdit, FResEdit}) e->installEventFilter(this);
    FBackground = new QComboBox;
    FBackground->addItems({QStringLiteral("White"), QStringLiteral("Transparent")});
    FMemory = new QLabel(QStringLiteral("0k"));
    FMemory->setObjectName(QStringLiteral("MemoryUsed"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), FName);
    form->addRow(QString(), FPresets);
    form->addRow(QStringLiteral("Units:"), FUnits);
    form->addRow(QStringLiteral("Width:"), FWidthEdit);
    form->addRow(QStringLiteral("Height:"), FHeightEdit);
    form->addRow(QStringLiteral("Resolution:"), FResEdit);
    form->addRow(QStringLiteral("Background:"), FBackground);
    form->addRow(QStringLiteral("Memory Used:"), FMemory);
    FCreate = new QPushButton(QStringLiteral("Create"));
    FCreate->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FCreate);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(FCreate, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal reports a choice by the user, even of the entry already selected. It is
    // not sent by setCurrentIndex, so ChoosePreset has to call PresetChosen itself.
    connect(FPresets, &QComboBox::activated, this, [this](int i) { PresetChosen(i); });
    connect(FUnits, &QComboBox::currentIndexChanged, this, [this](int i) { UnitsChanged(i); });
    // The stored numbers follow the texts at once, so the accessors are right even when Create is
    // pressed between two timer ticks. The starting texts were set before these connections and
    // match the fields' initial values of 400, 300 and 1.
    connect(FWidthEdit, &QLineEdit::textChanged, this, [this](const QString& t) { FWidth = TextValue(t); });
    connect(FHeightEdit, &QLineEdit::textChanged, this, [this](const QString& t) { FHeight = TextValue(t); });
    connect(FResEdit, &QLineEdit::textChanged, this, [this](const QString& t) { FResolution = TextValue(t); });
    // No signal of the background box is connected, so a change there reaches the estimate at the
    // next tick, within about 100 ms.
    FTimer.setInterval(100);
    connect(&FTimer, &QTimer::timeout, this, [this] { UpdateEstimate(); });
}

QString TNewPictureForm::Name() const { return FName->text(); }
bool TNewPictureForm::Transparent() const { return FBackground->currentIndex() == 1; }

QString TNewPictureForm::MemoryEstimate(qint64 width, qint64 height, qint64 resolution, bool transparent) {
    return QString::fromStdString(NewPictureMemoryText(width, height, resolution, transparent));
}

qint64 TNewPictureForm::TextValue(const QString& text) { return SizeTextValue(text.toStdString()); }

// Digits and backspace pass. A point or comma passes as a comma, and just once: with "12" and the
// caret at the end, "." is accepted and ch becomes ","; with "1,2" it is refused. A separator is
// also refused at the start of the text. The caller must look at ch afterwards, since it may have
// changed.
bool TNewPictureForm::FilterKey(const QString& text, int caret, QChar& ch) {
    if (ch == QLatin1Char('\b')) return true;
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) return true;
    if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
        if (text.isEmpty() || caret == 0 || text.contains(QLatin1Char(','))) return false;
        ch = QLatin1Char(',');
        return true;
    }
    return false;
}

bool TNewPictureForm::FilterEditKey(QObject* watched, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // These keys can carry a control character as their text, which FilterKey would refuse.
    // Letting them through first keeps focus movement, the default button and Escape working.
    if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
        k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape)
        return false;
    const QString t = k->text();
    // Keys that type nothing, such as the arrows, are left to the edit.
    if (t.isEmpty()) return false;
    QChar ch = t.at(0);
    // Returning true consumes the event, so a refused character never reaches the edit.
    if (!FilterKey(edit->text(), edit->cursorPosition(), ch)) return true;
    if (ch != t.at(0)) {
        // The key stands for another character (a decimal comma, say): type that one.
        edit->insert(QString(ch));
        // QLineEdit::insert sends textChanged but not textEdited, so the edit signal is sent by
        // hand for dialogs that listen to it. The original key is then consumed, otherwise both
        // characters would appear.
        emit edit->textEdited(edit->text());
        return true;
    }
    return false;
}

bool TNewPictureForm::eventFilter(QObject* watched, QEvent* e) {
    return FilterEditKey(watched, e) || QDialog::eventFilter(watched, e);
}

void TNewPictureForm::UpdateEstimate() {
    FWidth = TextValue(FWidthEdit->text());
    FHeight = TextValue(FHeightEdit->text());
    FResolution = TextValue(FResEdit->text());
    FMemory->setText(MemoryEstimate(FWidth, FHeight, FResolution, Transparent()));
}

// Each unit has its own default resolution: 1 for pixels, 120 for santimeters and 300 for inches.
// Setting the text also updates FResolution through textChanged. The range check covers the index
// -1 that a combo box reports when nothing is selected.
void TNewPictureForm::UnitsChanged(int index) {
    static const char* const kRes[] = {"1", "120", "300"};
    if (index >= 0 && index < 3) FResEdit->setText(QString::fromUtf8(kRes[index]));
}

// An unknown caption changes nothing.
void TNewPictureForm::ChoosePreset(const QString& caption) {
    const int i = FPresets->findText(caption);
    if (i < 0) return;
    FPresets->setCurrentIndex(i);
    PresetChosen(i);
}

void TNewPictureForm::PresetChosen(int index) {
    const QVariant data = FPresets->itemData(index);
    const int custom = FPresets->findText(QStringLiteral("Custom"));
    // A separator is no choice, so the list goes back to Custom and the values stay.
    if (!data.isValid()) {
        FPresets->setCurrentIndex(custom);
        return;
    }
    const TPreset& p = kPresets[data.toInt()];
    const QString caption = QString::fromUtf8(p.Caption);
    int w = p.Width, h = p.Height;
    // Custom stands for the values already in the edits, so none of them is overwritten.
    if (caption == QStringLiteral("Custom")) return;
    if (caption == QStringLiteral("Clipboard")) {
        // With no picture size taken at the last show, the choice falls back to Custom and keeps
        // the current values.
        if (FClipboardWidth <= 0 || FClipboardHeight <= 0) {
            FPresets->setCurrentIndex(custom);
            return;
        }
        w = FClipboardWidth;
        h = FClipboardHeight;
    }
    FWidthEdit->setText(QString::number(w));
    FHeightEdit->setText(QString::number(h));
    // Changing the units writes that unit's default resolution into the edit, so the preset's own
    // resolution has to be set after it. The direct call covers the case where the unit was
    // already selected and no change signal comes.
    FUnits->setCurrentIndex(p.Units);
    UnitsChanged(p.Units);
    FResEdit->setText(QString::number(p.Resolution));
    FBackground->setCurrentIndex(p.Transparent ? 1 : 0);
    UpdateEstimate();
}

void TNewPictureForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The old size is cleared first, so a clipboard that no longer holds a picture does not leave
    // the previous size behind.
    FClipboardWidth = FClipboardHeight = 0;
    if (const QClipboard* cb = QApplication::clipboard()) {
        const QImage img = cb->image();
        if (!img.isNull() && img.width() > 0 && img.height() > 0) {
            FClipboardWidth = img.width();
            FClipboardHeight = img.height();
        }
    }
    // Centres the dialog on its parent by lining up the two middle points.
    if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
    // Fills in the estimate right away rather than after the first 100 ms.
    UpdateEstimate();
    FTimer.start();
}

void TNewPictureForm::hideEvent(QHideEvent* e) {
    // A hidden dialog needs no estimate; showEvent starts the timer again.
    FTimer.stop();
    QDialog::hideEvent(e);
}

} // namespace lumivra
