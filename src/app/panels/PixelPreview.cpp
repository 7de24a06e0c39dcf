/*
 * Resamples a small layer to a chosen icon size and paints it centred over a plain background.
 * Refresh reads the two lists, runs Resample on the document's current layer and hands the result
 * to the box, which keeps it until the next picture arrives. The lists are read during Refresh, so
 * a new choice shows at the next call. The box also holds the background colour, and the button's
 * swatch is drawn from it.
 */
#include "app/panels/PixelPreview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

#include "app/document/Clipboard.h"
#include "app/document/ColorPick.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {
// Runs parallel to the entries of the size list: position 3 is "48x48" and gives 48. A change to
// one needs the same change in the other.
constexpr int kSides[] = {16, 24, 32, 48, 64, 96, 128};
}

// ---------------------------------------------------------------- box

TPixelPreviewBox::TPixelPreviewBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PixelPreviewBox"));
    setMinimumSize(kPixelPreviewMaxSide, kPixelPreviewMaxSide);
}

void TPixelPreviewBox::SetPicture(TLayerBitmap picture) {
    FPicture = std::move(picture);
    update();
}

void TPixelPreviewBox::SetBackground(TColor c) {
    FBackground = c;
    update();
}

void TPixelPreviewBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Filled before the empty test, so a box without a picture still shows the background colour.
    p.fillRect(rect(), QColor(GetRValue(FBackground), GetGValue(FBackground), GetBValue(FBackground)));
    if (FPicture.Empty()) return;
    // The picture with its transparency, at 100 % in the middle of the box.
    const QImage img = LayerToImage(FPicture);
    // A 16-pixel picture in a box 200 wide starts at x = (200 - 16) / 2 = 92.
    p.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
}

// ---------------------------------------------------------------- panel

TPixelPreview::TPixelPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PixelPreview"));
    auto* layout = new QVBoxLayout(this);
    // Created without a parent; adding it to the layout makes this panel its owner. The stretch of
    // 1 gives the box the spare height.
    FBox = new TPixelPreviewBox;
    layout->addWidget(FBox, 1);
    auto* row = new QHBoxLayout;
    FSizes = new QComboBox;
    FSizes->setObjectName(QStringLiteral("PreviewSize"));
    FSizes->addItems({QStringLiteral("16x16"), QStringLiteral("24x24"), QStringLiteral("32x32"), QStringLiteral("48x48"),
                      QStringLiteral("64x64"), QStringLiteral("96x96"), QStringLiteral("128x128")});
    FMethod = new QComboBox;
    FMethod->setObjectName(QStringLiteral("Method"));
    // Method goes by position, not by text, so inserting or moving an entry changes which filter
    // the later ones select.
    FMethod->addItems({QStringLiteral("none"), QStringLiteral("triangle"), QStringLiteral("hermite"),
                       QStringLiteral("bell"), QStringLiteral("spline"), QStringLiteral("lanczos3"),
                       QStringLiteral("mitchell"), QStringLiteral("nearest"), QStringLiteral("linear"),
                       QStringLiteral("fast linear"), QStringLiteral("bicubic"), QStringLiteral("bilinear")});
    FColor = new QPushButton(QStringLiteral("Color"));
    FColor->setObjectName(QStringLiteral("Color"));
    connect(FColor, &QPushButton::clicked, this, [this] { ChooseBackground(); });
    row->addWidget(FSizes);
    row->addWidget(FMethod);
    row->addWidget(FColor);
    layout->addLayout(row);
    // Comes last because it reads the colour from FBox and sets the icon on FColor.
    ShowColour();
}

// An empty selection (index -1) falls back to the first size, 16.
int TPixelPreview::PreviewSide() const {
    const int i = FSizes->currentIndex();
    return i >= 0 && i < int(std::size(kSides)) ? kSides[i] : kSides[0];
}

TResampleFilter TPixelPreview::Method() const {
    // A position selects the filter at that position of the filter order. The list's last
    // two names read the other way round: "bicubic" (position 10) selects bilinear and
    // "bilinear" (11) bicubic. "none" and "nearest" both take the nearest source pixel
    // (Resample samples both that way).
    return ResampleFilterAt(FMethod->currentIndex());
}

void TPixelPreview::Refresh(TPicSheet* doc) {
    setEnabled(doc != nullptr);
    if (!doc || doc->Pic.LayerCount() == 0) return;
    const TLayerBitmap& picture = doc->Pic.CurrentLayer().Bitmap;
    // 128 x 128 passes, 129 x 10 does not. On these returns the panel stays enabled and the box
    // keeps its earlier picture.
    if (picture.Empty() || picture.Width() > kPixelPreviewMaxSide || picture.Height() > kPixelPreviewMaxSide) return;
    TLayerBitmap preview;
    const int side = PreviewSide();
    // The target is square whatever the layer's shape: a 64 x 32 layer at size 48 is stretched to
    // 48 x 48.
    Resample(picture, preview, side, side, Method());
    FBox->SetPicture(std::move(preview));
}

void TPixelPreview::ChooseBackground() {
    TColor c = FBox->Background();
    if (PickColour(c, QStringLiteral("Select Background Color"))) FBox->SetBackground(c);
    ShowColour();
    FBox->update();
}

void TPixelPreview::ShowColour() {
    QPixmap swatch(12, 12);
    const TColor c = FBox->Background();
    swatch.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    FColor->setIcon(QIcon(swatch));
}

} // namespace lumivra
