/*
 * Lets the user choose a new canvas size and where the old content lies on it, with a scaled
 * preview that can be dragged. Sizes and the offset are kept in picture pixels, and FScale
 * converts them to preview pixels and back. Typing a size or choosing a position leads to
 * LayoutPreview, which recomputes scale, offset and widget geometry; dragging goes the other way
 * and derives the offset from the widget's place. FUpdating silences the handlers while code
 * changes the controls. OK passes the stored sizes, colour and offset to CanvasSizeCommand, so the
 * document stays untouched until then.
 */
#include "app/document/PaperSizeForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/controls/DialogButtons.h"
#include "app/document/Clipboard.h"
#include "app/document/NewPictureForm.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"
#include "core/picture/SizeCommands.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Resample.h"

namespace lumivra {

TCanvasPreviewPicture::TCanvasPreviewPicture(QWidget* parent) : QWidget(parent) {}

void TCanvasPreviewPicture::SetPicture(const QImage& img) {
    FPicture = img;
    update();
}

void TCanvasPreviewPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The image is stretched to the whole widget, so resizing the widget is enough to change the
    // preview's scale.
    if (!FPicture.isNull()) p.drawImage(rect(), FPicture);
}

void TCanvasPreviewPicture::mousePressEvent(QMouseEvent* e) {
    if (OnPress) OnPress(e->globalPosition().toPoint());
}
void TCanvasPreviewPicture::mouseMoveEvent(QMouseEvent* e) {
    // Global coordinates are passed because the dialog moves this widget during the drag; local
    // ones would shift along with it. Mouse tracking is off by default, so moves arrive while a
    // button is held.
    if (OnDrag) OnDrag(e->globalPosition().toPoint());
}
void TCanvasPreviewPicture::mouseReleaseEvent(QMouseEvent* e) {
    if (OnRelease) OnRelease(e->globalPosition().toPoint());
}

namespace {

QString SwatchStyle(TColor c) {
    return QStringLiteral("background-color: rgb(%1,%2,%3);").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c));
}

} // namespace

TPaperSizeForm::TPaperSizeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PaperSizeForm"));
    setWindowTitle(QStringLiteral("Canvas size"));
    setModal(true);

    auto* curGroup = new QGroupBox(QStringLiteral("Current size:"));
    FWidthLabel = new QLabel;
    FHeightLabel = new QLabel;
    auto* cur = new QVBoxLayout(curGroup);
    cur->addWidget(FWidthLabel);
    cur->addWidget(FHeightLabel);

    auto* newGroup = new QGroupBox(QStringLiteral("New size:"));
    FWidthEdit = new QLineEdit;
    FHeightEdit = new QLineEdit;
    FWidthEdit->installEventFilter(this);
    FHeightEdit->installEventFilter(this);
    FUnits = new QComboBox;
    FUnits->addItems({QStringLiteral("pixels"), QStringLiteral("percents")});
    auto* grid = new QGridLayout(newGroup);
    grid->addWidget(new QLabel(QStringLiteral("Width:")), 0, 0);
    grid->addWidget(FWidthEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height:")), 1, 0);
    grid->addWidget(FHeightEdit, 1, 1);
    grid->addWidget(FUnits, 0, 2, 2, 1);

    auto* colorGroup = new QGroupBox(QStringLiteral("Color of canvas expansion:"));
    FColorButton = new QPushButton;
    FColorButton->setObjectName(QStringLiteral("ExpansionColor"));
    FColorButton->setFixedSize(40, 20);
    auto* colorLayout = new QHBoxLayout(colorGroup);
    colorLayout->addWidget(FColorButton);
    colorLayout->addStretch(1);

    auto* posGroup = new QGroupBox(QStringLiteral("Position:"));
    FPosition = new QComboBox;
    // Items are added in the order of the enum values, so a combo index can be cast to
    // TCanvasPosition and back. Sorting the list or adding other entries would break those casts.
    for (int i = 0; i < kCanvasPositionCount; ++i)
        FPosition->addItem(QString::fromUtf8(CanvasPositionCaption(TCanvasPosition(i))));
    FPosition->setCurrentIndex(int(TCanvasPosition::Center));
    FArea = new QWidget;
    FArea->setObjectName(QStringLiteral("PreviewArea"));
    FArea->setFixedSize(kPreviewArea, kPreviewArea);
    // The panel stands for the new canvas and the picture inside it for the old content. Neither
    // is in a layout, as LayoutPreview sets their geometry by hand. Being a child of the panel,
    // the picture is cut off at the panel's edges, just where the new canvas ends.
    FPanel = new QWidget(FArea);
    FPanel->setObjectName(QStringLiteral("PreviewPanel"));
    FPanel->setAutoFillBackground(true);
    FPicture = new TCanvasPreviewPicture(FPanel);
    FPicture->setObjectName(QStringLiteral("PreviewPicture"));
    FPicture->setCursor(Qt::SizeAllCursor);
    auto* pos = new QVBoxLayout(posGroup);
    pos->addWidget(FPosition);
    pos->addWidget(FArea, 0, Qt::AlignHCenter);

    auto* buttons = OkCancelRow(FOk, FCancel);

    auto* left = new QVBoxLayout;
    left->addWidget(curGroup);
    left->addWidget(newGroup);
    left->addWidget(colorGroup);
    left->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addLayout(left);
    row->addWidget(posGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    // Colours the button and the panel, so it must come after both are created.
    SetExpansionColor(FColor);

    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FColorButton, &QPushButton::clicked, this, [this] { ColorClick(); });
    // The textEdited signal is not sent by setText, so sizes written by Prepare or UnitsChanged
    // are not read back as user input.
    connect(FWidthEdit, &QLineEdit::textEdited, this, [this] { SizeEdited(); });
    connect(FHeightEdit, &QLineEdit::textEdited, this, [this] { SizeEdited(); });
    connect(FUnits, &QComboBox::currentIndexChanged, this, [this] { UnitsChanged(); });
    connect(FPosition, &QComboBox::currentIndexChanged, this, [this] { PositionChanged(); });

    FPicture->OnPress = [this](QPoint p) {
        FDragging = true;
        FPressPoint = p;
    };
    FPicture->OnDrag = [this](QPoint p) {
        if (!FDragging) return;
        // Each move adds the distance since the previous one, which is why the press point is
        // advanced every time.
        const QPoint moved = FPicture->pos() + (p - FPressPoint);
        FPressPoint = p;
        FPicture->move(moved);
        // Turns the preview position back into picture pixels: at a scale of 0.5, a picture 20
        // pixels from the panel's left edge gives an offset of 40. Dragging past the left or top
        // edge gives a negative offset.
        FOffset = {int(RoundEven(moved.x() / FScale)), int(RoundEven(moved.y() / FScale))};
        // A drag turns the position into Manual. The guard keeps that change from running
        // LayoutPreview, which would place the picture again in the middle of the drag.
        FUpdating = true;
        FPosition->setCurrentIndex(int(TCanvasPosition::Manual));
        FUpdating = false;
    };
    FPicture->OnRelease = [this](QPoint) { FDragging = false; };
}

bool TPaperSizeForm::Percents() const { return FUnits->currentIndex() == 1; }

void TPaperSizeForm::SetExpansionColor(TColor c) {
    FColor = c;
    FColorButton->setStyleSheet(SwatchStyle(c));
    QPalette pal = FPanel->palette();
    // The panel paints its own background from this palette entry, so the area around the picture
    // shows the expansion colour.
    pal.setColor(QPalette::Window, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    FPanel->setPalette(pal);
}

void TPaperSizeForm::Prepare(TPicSheet& doc) {
    FDoc = &doc;
    const TLayer* layer = doc.Pic.LayerCount() ? &doc.Pic.CurrentLayer() : nullptr;
    // With no layer, or a side of zero, 1 is used, because the old sizes are divisors in
    // UnitsChanged.
    FOldWidth = std::max(layer ? layer->Width() : 1, 1);
    FOldHeight = std::max(layer ? layer->Height() : 1, 1);
    FNewWidth = FOldWidth;
    FNewHeight = FOldHeight;
    FOffset = {0, 0};
    // Units and position return to pixels and Center at each opening, while the expansion colour
    // carries over. The guard stops the handlers from running on half-prepared values.
    FUpdating = true;
    FUnits->setCurrentIndex(0);
    FPosition->setCurrentIndex(int(TCanvasPosition::Center));
    FUpdating = false;
    if (layer) {
        // The preview draws a reduced copy: a few hundred pixels are all it can show.
        const TRaster& c = layer->Bitmap.Colour;
        // Limits the longer side to twice the preview area, 318 pixels, and never enlarges:
        // 3180x1590 gives f = 0.1 and a copy of 318x159, while 200x100 stays as it is. The lower
        // limit of 1 keeps a very narrow picture from losing a side.
        const double f = std::min(1.0, 2.0 * kPreviewArea / std::max(c.Width(), c.Height()));
        TRaster thumb;
        Resample(c, thumb, std::max(1, int(RoundEven(c.Width() * f))), std::max(1, int(RoundEven(c.Height() * f))),
                 TResampleFilter::Triangle);
        FPicture->SetPicture(RasterToImage(thumb));
    }
    // Needs the old and new sizes and the position set above; it replaces the zero offset with the
    // one for Center.
    LayoutPreview();
    FWidthLabel->setText(QStringLiteral("Width: ") + QString::number(FOldWidth) + QStringLiteral(" pixels"));
    FHeightLabel->setText(QStringLiteral("Height: ") + QString::number(FOldHeight) + QStringLiteral(" pixels"));
    FWidthEdit->setText(QString::number(FOldWidth));
    FHeightEdit->setText(QString::number(FOldHeight));
}

bool TPaperSizeForm::Execute(TPicSheet& doc) {
    Prepare(doc);
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    FDoc = nullptr;
    return ok;
}

void TPaperSizeForm::SizeEdited() {
    if (FUpdating) return;
    // Both sides are computed from their texts again, whichever one was edited. In percent mode
    // the old side is what the number refers to.
    FNewWidth = CanvasSide(LeadingInteger(FWidthEdit->text().toStdString()), Percents(), FOldWidth);
    FNewHeight = CanvasSide(LeadingInteger(FHeightEdit->text().toStdString()), Percents(), FOldHeight);
    LayoutPreview();
}

// Changes how the size is shown, not the size. A new width of 500 on an old one of 300 is shown as
// 167 percent, yet FNewWidth stays 500, so switching straight back shows 500 again.
void TPaperSizeForm::UnitsChanged() {
    if (FUpdating) return;
    FUpdating = true;
    if (Percents()) {
        FWidthEdit->setText(QString::number(RoundEven(double(FNewWidth) / FOldWidth * 100.0)));
        FHeightEdit->setText(QString::number(RoundEven(double(FNewHeight) / FOldHeight * 100.0)));
    } else {
        FWidthEdit->setText(QString::number(FNewWidth));
        FHeightEdit->setText(QString::number(FNewHeight));
    }
    FUpdating = false;
}

void TPaperSizeForm::PositionChanged() {
    if (FUpdating) return;
    LayoutPreview();
}

void TPaperSizeForm::LayoutPreview() {
    const int w = FNewWidth, h = FNewHeight;
    // Scales by the longer side so that the new canvas fills the preview area. For 318x159 the
    // scale is 0.5, the panel becomes 159x80 and it sits at 0, 39. The lower limit of 1 keeps a
    // very flat canvas visible.
    FScale = h < w ? double(kPreviewArea) / w : double(kPreviewArea) / h;
    const int pw = std::max(1, int(RoundEven(w * FScale)));
    const int ph = std::max(1, int(RoundEven(h * FScale)));
    FPanel->setGeometry((kPreviewArea - pw) / 2, (kPreviewArea - ph) / 2, pw, ph);
    // A tiny new canvas makes the scale large: an old width of 10000 on a 1x1 canvas would need
    // 1590000 preview pixels. The cap is applied before the cast, so the value fits an int and
    // stays within what a widget accepts.
    const int qw = std::max(1, int(std::min<long long>(RoundEven(FOldWidth * FScale), 1 << 20)));
    const int qh = std::max(1, int(std::min<long long>(RoundEven(FOldHeight * FScale), 1 << 20)));
    FPicture->resize(qw, qh);
    // The current offset goes in along with the position and sizes, and the answer replaces it.
    // The picture can be placed only after this.
    FOffset = CanvasOffset(TCanvasPosition(FPosition->currentIndex()), w, h, FOldWidth, FOldHeight, FOffset);
    PlacePicture();
}

void TPaperSizeForm::PlacePicture() {
    // The reverse of the conversion made while dragging: picture pixels times the scale give the
    // place inside the panel.
    FPicture->move(int(RoundEven(FOffset.X * FScale)), int(RoundEven(FOffset.Y * FScale)));
}

void TPaperSizeForm::ColorClick() {
    // The selector works on a copy, so a cancelled choice leaves the current colour as it was. A
    // ColorPick set from outside takes the place of PickColour.
    TColor c = FColor;
    const QString prompt = QString::fromUtf8("Выберите цвет фона для расширения:");
    const bool ok = ColorPick ? ColorPick(c, prompt) : PickColour(c, prompt);
    if (ok) SetExpansionColor(c);
}

void TPaperSizeForm::OkClick() {
    // Without a document from Prepare there is nothing to resize, and the dialog stays open.
    if (!FDoc) return;
    const bool ran = RunCommand([&] { CanvasSizeCommand(*FDoc, FNewWidth, FNewHeight, FColor, FOffset.X, FOffset.Y); });
    // The dialog closes only when RunCommand reports success; otherwise it stays open with the
    // entered values.
    if (ran) accept();
}

bool TPaperSizeForm::eventFilter(QObject* watched, QEvent* e) {
    // Uses the same key rules as the New picture dialog, so both dialogs change if that filter
    // does.
    return TNewPictureForm::FilterEditKey(watched, e) || QDialog::eventFilter(watched, e);
}

} // namespace lumivra
