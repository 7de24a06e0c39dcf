/*
 * Counts one channel of a document's current layer and draws the counts as a line. Refresh follows
 * the active document and Attach takes a clicked channel; both end in Recount, which passes new
 * counts to the box. The box paints from its own copy, so a repaint does not touch the document.
 */
#include "app/panels/HistogramPanel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/picture/PicSheet.h"

namespace lumivra {

// ---------------------------------------------------------------- box

THistogramBox::THistogramBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HistogramBox"));
    setMinimumSize(200, 80);
}

void THistogramBox::SetHistogram(const THistogram& h, THistogramChannel channel, bool has) {
    FHistogram = h;
    FChannel = channel;
    FHas = has;
    update();
}

void THistogramBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!FHas) return;
    const std::uint32_t top = *std::max_element(FHistogram.begin(), FHistogram.end());
    // An all-zero histogram has no scale, and dividing by its top would fail.
    if (top == 0) return;
    // Level 0 at the left edge, 255 at the right; the largest count reaches the top.
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath line;
    for (int i = 0; i < 256; ++i) {
        const double x = area.left() + area.width() * i / 255.0;
        // Widget y grows downwards, so the height is taken off the bottom. In a 200 x 80 box the
        // area runs from 2 to 78, and a count half of the top lands at 78 - 38 = 40.
        const double y = area.bottom() - area.height() * FHistogram[std::size_t(i)] / top;
        if (i == 0)
            line.moveTo(x, y);
        else
            line.lineTo(x, y);
    }
    // Indexed by the channel's number, so the order must match THistogramChannel, as must the
    // button names in the panel.
    static const QColor kInk[] = {QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 200), QColor(40, 40, 40)};
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk[int(FChannel)], 1));
    p.drawPath(line);
}

// ---------------------------------------------------------------- panel

THistogramPanel::THistogramPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HistogramPanel"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const char* names[] = {"Red", "Green", "Blue", "Gray"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(names[i]));
        r->setObjectName(QString::fromUtf8(names[i]));
        group->addButton(r, i);
        row->addWidget(r);
        FButtons[i] = r;
        // Qt emits clicked for the user's clicks but not for setChecked, so checking a button in
        // code does not come back to Attach.
        connect(r, &QRadioButton::clicked, this, [this, i] { Attach(THistogramChannel(i)); });
    }
    layout->addLayout(row);
    FBox = new THistogramBox;
    layout->addWidget(FBox, 1);
}

void THistogramPanel::Attach(THistogramChannel channel) {
    FChannel = channel;
    FChosen = true;
    FDoc = FActive;
    {
        const QSignalBlocker block(FButtons[int(channel)]);
        FButtons[int(channel)]->setChecked(true);
    }
    Recount(true);
}

void THistogramPanel::Refresh(TPicSheet* active) {
    FActive = active;
    if (active && !FChosen) {
        // The first picture shown: its luminance, with the button that says so.
        FChannel = THistogramChannel::Gray;
        FChosen = true;
        const QSignalBlocker block(FButtons[int(FChannel)]);
        FButtons[int(FChannel)]->setChecked(true);
    }
    FDoc = active;
    // The test runs before Recount, which reads the document.
    if (FDoc && DocumentAlive && !DocumentAlive(FDoc)) FDoc = nullptr;
    Recount(false);
}

void THistogramPanel::Recount(bool force) {
    if (!FDoc || FDoc->Pic.LayerCount() == 0) {
        // Forgetting what was counted makes the next document count afresh, even one at the same
        // address and version.
        FCountedDoc = nullptr;
        FCountedLayer = -1;
        if (FBox->HasHistogram()) FBox->SetHistogram({}, FChannel, false);
        return;
    }
    const int layer = FDoc->Pic.Layers.CurrentIndex();
    // Counting visits the layer's pixels, so it is skipped when document, version, layer and
    // channel are those already shown. A click forces it.
    if (!force && FDoc == FCountedDoc && FDoc->Version() == FCountedVersion && layer == FCountedLayer &&
        FBox->Channel() == FChannel && FBox->HasHistogram())
        return;
    FCountedDoc = FDoc;
    FCountedVersion = FDoc->Version();
    FCountedLayer = layer;
    FBox->SetHistogram(CountHistogram(FDoc->Pic.CurrentLayer().Bitmap.Colour, FChannel), FChannel, true);
}

} // namespace lumivra
