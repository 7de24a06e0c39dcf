/*
 * Shows the layers of a picture as frames and writes them into one file with the chosen options.
 * The window is built once with a fixed set of panels, and Prepare fills, shows or hides them for
 * each picture, so it must run before Settings or SaveClick mean anything. ShowFor joins the
 * steps: prepare, run modally, let go of the document. SaveClick gathers bitmaps and settings at
 * the moment of the click, and the dialog is accepted only after the write succeeded.
 */
#include "app/output/IconSave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "core/io/PictureFormats.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {

// The 128 pixel view plus one pixel on either side. The scroll area is 160 wide, which leaves room
// for the vertical bar beside the panels.
constexpr int kPanelWidth = 130;
constexpr int kPanelHeight = 150;
// The order must follow kIconDepths, because the row chosen in the list is used as an index into
// that array.
const char* const kDepthItems[5] = {"1 bpp", "4 bpp", "8 bpp", "24 bpp", "32 bpp"};

QFont SmallFont(const QFont& base) {
    QFont f = base;
    f.setPointSize(6);
    return f;
}

} // namespace

// ---------------------------------------------------------------- frame view

TFrameView::TFrameView(QWidget* parent) : QWidget(parent) { setFixedSize(128, 128); }

void TFrameView::SetImage(const QImage& image) {
    FImage = image;
    update();
}

void TFrameView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Transparent parts show a checkerboard, as editors show them.
    for (int y = 0; y < height(); y += 8)
        for (int x = 0; x < width(); x += 8)
            p.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 ? QColor(204, 204, 204) : QColor(255, 255, 255));
    if (FImage.isNull()) return;
    // The longer side becomes 128: an image of 256x64 is drawn as 128x32, placed 48 pixels down.
    // Smaller images are enlarged.
    const QSize fitted = FImage.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    // Smoothing is on only when shrinking. A 16x16 icon blown up to 128 keeps its hard pixel
    // edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, fitted.width() < FImage.width());
    p.drawImage(target, FImage);
}

// ---------------------------------------------------------------- window

TIcoSaveFrm::TIcoSaveFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IcoSaveFrm"));
    setWindowTitle(QStringLiteral("Ico Options"));
    setModal(true);
    setFixedSize(360, 401);

    auto* group = new QGroupBox(QStringLiteral("Frames:"), this);
    group->setGeometry(8, 4, 176, 389);
    FBox = new QScrollArea(group);
    FBox->setObjectName(QStringLiteral("Box"));
    FBox->setGeometry(8, 20, 160, 361);
    FBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FBox->setWidgetResizable(false);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    FBoxContents = new QWidget;
    FBoxContents->setObjectName(QStringLiteral("BoxContents"));
    BuildPanels();
    FBox->setWidget(FBoxContents);

    FSave = new QPushButton(QStringLiteral("Save"), this);
    FSave->setObjectName(QStringLiteral("Button1"));
    FSave->setGeometry(196, 12, 156, 27);
    FSave->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button2"));
    FCancel->setGeometry(196, 46, 156, 27);

    FFrames = new TLabelValue(this);
    FFrames->setObjectName(QStringLiteral("frames"));
    FFrames->SetCaption(QStringLiteral("Frame Delay (ms):"));
    FFrames->SetMin(0);
    FFrames->SetMax(10000);
    FFrames->SetValue(0);
    FFrames->setGeometry(196, 92, 156, FFrames->sizeHint().height());
    FOGif = new QCheckBox(QStringLiteral("Optimize GIF"), this);
    FOGif->setObjectName(QStringLiteral("oGIF"));
    // Set only here. Prepare leaves the box alone, so the user's choice lasts as long as the
    // window does.
    FOGif->setChecked(true);
    FOGif->setGeometry(196, 100 + FFrames->sizeHint().height(), 156, 22);

    connect(FSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TIcoSaveFrm::~TIcoSaveFrm() = default;

// All panels are made in advance and hidden, so Prepare never creates or deletes widgets. The
// vector gets its full size first, which keeps the reference p valid in the loop.
void TIcoSaveFrm::BuildPanels() {
    FPanels.resize(kPanels);
    FBoxContents->setFixedSize(kPanelWidth, kPanelHeight);
    for (int i = 0; i < kPanels; ++i) {
        TIcoFramePanel& p = FPanels[std::size_t(i)];
        p.Panel = new QFrame(FBoxContents);
        p.Panel->setObjectName(QStringLiteral("Frame%1").arg(i));
        p.Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        p.Panel->setGeometry(0, i * kPanelHeight, kPanelWidth, kPanelHeight);
        p.View = new TFrameView(p.Panel);
        p.View->move(1, 1);
        p.Label = new QLabel(p.Panel);
        p.Label->setFont(SmallFont(font()));
        p.Label->setGeometry(10, 133, 50, 10);
        p.Depth = new QComboBox(p.Panel);
        p.Depth->setFont(SmallFont(font()));
        for (const char* item : kDepthItems) p.Depth->addItem(QString::fromUtf8(item));
        // The height is capped at 18, so the list ends at 148 and stays inside the 150 pixel
        // panel.
        p.Depth->setGeometry(62, 130, 55, std::min(18, p.Depth->sizeHint().height()));
        p.Panel->hide();
    }
}

// Keeps a pointer to doc, not a copy, so doc must live as long as the window works with it. It may
// be called again for another file: each panel is either refilled or emptied.
void TIcoSaveFrm::Prepare(TPicSheet& doc, const std::string& fileName) {
    FDoc = &doc;
    FFileName = QString::fromStdString(fileName);
    // The extension in capitals selects the behaviour here and in Settings, so both compare with
    // ".ICO" and ".GIF".
    FExt = QString::fromStdString(LowerExtension(fileName)).toUpper();
    const bool ico = FExt == QStringLiteral(".ICO");
    const bool gif = FExt == QStringLiteral(".GIF");
    if (ico) setWindowTitle(QStringLiteral("ICO Save Options"));
    else if (gif) setWindowTitle(QStringLiteral("GIF Save Options"));
    else if (FExt == QStringLiteral(".TIF") || FExt == QStringLiteral(".TIFF")) setWindowTitle(QStringLiteral("TIFF Save Options"));
    FFrames->setVisible(gif);
    FOGif->setVisible(gif);

    const TLayerStack& layers = doc.Pic.Layers;
    // The window holds 129 frames; a picture with more layers shows the first 129 and the
    // save refuses it with a message.
    FCount = std::min(layers.Count(), kPanels);
    for (int i = 0; i < kPanels; ++i) {
        TIcoFramePanel& p = FPanels[std::size_t(i)];
        if (i >= FCount) {
            p.Panel->hide();
            // Drops the image left from an earlier picture with more layers.
            p.View->SetImage({});
            continue;
        }
        const TLayer& layer = layers[i];
        p.View->SetImage(LayerToImage(layer.Bitmap));
        // Icon frames are labelled by size, such as "32x32"; frames of other formats carry the
        // layer's name.
        p.Label->setText(ico ? QStringLiteral("%1x%2").arg(layer.Width()).arg(layer.Height())
                             : QString::fromStdString(layer.Name));
        p.Depth->setVisible(ico);
        if (ico) {
            const int preset = PresetFrameDepth(layer.Bitmap);
            // The position of the preset in kIconDepths is also its row in the list.
            p.Depth->setCurrentIndex(int(std::find(std::begin(kIconDepths), std::end(kIconDepths), preset) - std::begin(kIconDepths)));
        }
        p.Panel->show();
    }
    // Three frames give a height of 450. The minimum of one panel keeps the size valid when there
    // are no layers.
    FBoxContents->setFixedSize(kPanelWidth, std::max(1, FCount) * kPanelHeight);
    // The window is reused, so it could still be scrolled to where the last picture was left.
    FBox->verticalScrollBar()->setValue(0);
    if (gif) FFrames->SetValue(doc.FrameDelay);
}

int TIcoSaveFrm::FrameDepth(int i) const {
    const int index = FPanels[std::size_t(i)].Depth->currentIndex();
    // A list without a selection reports -1, which the clamp turns into the first depth.
    return kIconDepths[std::clamp(index, 0, 4)];
}

// Depths are filled only for icons and the delays per frame only for a GIF with a document set.
// The single delay and the optimize flag are copied for every format, even when their controls are
// hidden.
TMultiImageSettings TIcoSaveFrm::Settings() const {
    TMultiImageSettings s;
    if (FExt == QStringLiteral(".ICO"))
        for (int i = 0; i < FCount; ++i) s.IconDepths.push_back(FrameDepth(i));
    s.FrameDelayMs = FFrames->Value();
    s.OptimizeGif = FOGif->isChecked();
    if (FDoc && FExt == QStringLiteral(".GIF"))
        s.FrameDelaysMs = FrameDelaysForSaving(s.FrameDelayMs, FDoc->FrameDelay, FDoc->FrameDelays,
                                               std::size_t(FDoc->Pic.LayerCount()));
    return s;
}

void TIcoSaveFrm::SaveClick() {
    if (!FDoc) return;
    const bool written = RunCommand([this] {
        const TLayerStack& layers = FDoc->Pic.Layers;
        // Tests the real layer count, not FCount, which is capped: with 130 layers FCount is 129,
        // and the last layer would be lost without a word.
        if (layers.Count() > kPanels)
            throw ELumivraError(FFileName.toStdString() + ": the picture has " + std::to_string(layers.Count()) +
                                " layers; at most " + std::to_string(kPanels) + " can be saved as frames of one file.");
        std::vector<TPictureImage> frames;
        frames.reserve(std::size_t(layers.Count()));
        // layers is a const reference, so nothing is moved out of the document, which stays whole
        // if the write fails.
        for (int i = 0; i < layers.Count(); ++i) frames.push_back(TPictureImage{layers[i].Bitmap, 0});
        WriteMultiImage(FFileName.toStdString(), std::move(frames), Settings(), FDoc->WriteOptions);
    });
    if (written) accept();
}

bool TIcoSaveFrm::ShowFor(TPicSheet& doc, const std::string& fileName) {
    Prepare(doc, fileName);
    const bool saved = TPrompt::Exec(*this) == QDialog::Accepted;
    // The document may be closed before the next showing. With the pointer cleared, SaveClick does
    // nothing until Prepare sets a new one.
    FDoc = nullptr;
    return saved;
}

bool ShowMultiImageSave(TMainForm& form, TPicSheet& doc, const std::string& fileName) {
    // The name must equal the one set in the constructor, or each save would add another window. A
    // new one is owned by the main window.
    auto* window = form.findChild<TIcoSaveFrm*>(QStringLiteral("IcoSaveFrm"), Qt::FindDirectChildrenOnly);
    if (!window) window = new TIcoSaveFrm(&form);
    return window->ShowFor(doc, fileName);
}

} // namespace lumivra
