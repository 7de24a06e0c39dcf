/*
 * Plays a document's layers as the frames of an animation and shows them as a strip of thumbnails.
 * A timer tick goes through NextFrame to ShowFrame, which a click on a thumbnail calls directly;
 * ShowFrame switches layer visibility and then asks the main window to refresh. The document
 * pointer is kept from one event to the next, so the playing and editing methods test it with Live
 * before using it. BindAnimationCommands supplies that test and the window refresh, and has to run
 * before the panel can tell an open document from a closed one.
 */
#include "app/panels/AnimationPanel.h"

#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/controls/LabelValue.h"
#include "app/main/MainForm.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {

constexpr int kStripMargin = 10;
// The distance between the left edges of neighbouring thumbnails: with a width of 100 it leaves a
// gap of 10, so frame 2 starts at 10 + 2 * 110 = 230.
constexpr int kThumbStep = 110;

// Layer i's colour pixels scaled into the thumbnail, with a black frame round them. The
// thumbnail shows colour only, as a 24-bit picture would.
QPixmap Thumbnail(const TLayer& layer, int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::black);
    const TRaster& colour = layer.Bitmap.Colour;
    if (colour.Empty()) return pm;
    // The QImage wraps the raster's memory without copying it, so it must not outlive the layer.
    // The stride is passed because QImage would otherwise assume rows padded to four bytes.
    const QImage source(colour.Data(), colour.Width(), colour.Height(), qsizetype(colour.Stride()),
                        QImage::Format_BGR888);
    QPainter p(&pm);
    // The picture is inset by one pixel, 98 x 73 in a 100 x 75 thumbnail, and the black fill left
    // round it is the frame.
    p.drawImage(QRect(1, 1, w - 2, h - 2),
                source.scaled(w - 2, h - 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return pm;
}

} // namespace

// ---------------------------------------------------------------- TFrameThumb

TFrameThumb::TFrameThumb(int tag, QWidget* parent) : QLabel(parent), FTag(tag) {
    setObjectName(QStringLiteral("Frame%1").arg(tag));
    setProperty("Tag", tag);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(TAnimationPanel::kThumbWidth, TAnimationPanel::kThumbHeight);
    setToolTip(QStringLiteral("Frame %1").arg(tag + 1));
}

void TFrameThumb::mousePressEvent(QMouseEvent* e) {
    FPressed = e->button() == Qt::LeftButton;
    e->accept();
}

void TFrameThumb::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs a left press on this thumbnail and a release inside it; dragging off before
    // letting go cancels it.
    const bool click = FPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    FPressed = false;
    e->accept();
    if (click && OnClick) OnClick(FTag);
}

// ---------------------------------------------------------------- TAnimationPanel

TAnimationPanel::TAnimationPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AnimationPanel"));
    auto* layout = new QVBoxLayout(this);

    // The frames: a strip that scrolls sideways.
    FFramesBox = new QScrollArea(this);
    FFramesBox->setObjectName(QStringLiteral("FramesBox"));
    FFramesBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFramesBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FFramesBox->setWidgetResizable(false);
    FStrip = new QWidget;
    FStrip->setObjectName(QStringLiteral("FramesStrip"));
    const int stripHeight = kStripMargin * 2 + kThumbHeight;
    FStrip->setFixedSize(kStripMargin + kThumbStep, stripHeight);
    // The thumbnails are made once and start hidden; Refresh shows as many as there are layers.
    // Layers from index kFrameCount on get no thumbnail but still take their turn when playing.
    for (int i = 0; i < kFrameCount; ++i) {
        auto* f = new TFrameThumb(i, FStrip);
        f->move(kStripMargin + kThumbStep * i, kStripMargin);
        f->hide();
        f->OnClick = [this](int tag) { ShowFrame(tag); };
        FFrames[i] = f;
    }
    FFramesBox->setWidget(FStrip);
    // Room for the horizontal scroll bar is added below the strip, so that the bar does not cover
    // the thumbnails when it appears.
    FFramesBox->setFixedHeight(stripHeight + FFramesBox->horizontalScrollBar()->sizeHint().height() +
                               2 * FFramesBox->frameWidth());
    FFramesBox->hide();
    layout->addWidget(FFramesBox);

    FAniValue = new TLabelValue(this);
    FAniValue->setObjectName(QStringLiteral("AniValue"));
    FAniValue->SetCaption(QStringLiteral("Frames delay:"));
    // The delay is in milliseconds and at least 1: an interval of 0 would make the timer fire
    // whenever the event loop is idle.
    FAniValue->SetMin(1);
    FAniValue->SetMax(1000);
    FAniValue->SetValue(kDefaultDelay);
    // Attached after the first value is set, because AniValueChange uses FAniTimer, which is
    // created further down.
    FAniValue->OnChange = [this](TLabelValue*) { AniValueChange(); };
    layout->addWidget(FAniValue);

    FAniTimer = new QTimer(this);
    FAniTimer->setObjectName(QStringLiteral("AniTimer"));
    // A starting value; a Refresh with a document replaces it with the delay shown.
    FAniTimer->setInterval(10);
    connect(FAniTimer, &QTimer::timeout, this, [this] { NextFrame(); });

    // Pause and Stop both stop the timer and keep the frame shown; Play goes on from it.
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), caption, this);
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(caption);
        buttons->addWidget(b);
        return b;
    };
    FButton7 = button("cxButton7", QStringLiteral("Pause"), QStyle::SP_MediaPause);
    FButton8 = button("cxButton8", QStringLiteral("Play"), QStyle::SP_MediaPlay);
    FButton9 = button("cxButton9", QStringLiteral("Stop"), QStyle::SP_MediaStop);
    connect(FButton7, &QPushButton::clicked, this, [this] { Stop(); });
    connect(FButton8, &QPushButton::clicked, this, [this] { Play(); });
    connect(FButton9, &QPushButton::clicked, this, [this] { Stop(); });
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

bool TAnimationPanel::Live(const TPicSheet* doc) const {
    // Without IsLive, a pointer that is not null counts as live.
    return doc && (!IsLive || IsLive(doc));
}

void TAnimationPanel::Refresh(TPicSheet* doc) {
    // A document that is no longer open is treated like none, so nothing below reads from it.
    if (doc && !Live(doc)) doc = nullptr;
    if (doc != FDoc) FThumbDoc = nullptr;
    FDoc = doc;
    const bool animated = doc && doc->Animated;
    if (!animated) Stop();
    FFramesBox->setVisible(animated);
    if (!doc) {
        for (TFrameThumb* f : FFrames) f->hide();
        return;
    }
    // The document's delay; one without a delay of its own (not read from a file) shows the
    // default. The timer plays at the delay shown, without changing the document.
    FAniValue->SetValueSilently(doc->FrameDelay > 0 ? doc->FrameDelay : kDefaultDelay);
    // Setting the interval restarts a running timer: only a new delay may do that, or
    // refreshes coming faster than the delay would hold the animation on one frame.
    if (FAniTimer->interval() != FAniValue->Value()) FAniTimer->setInterval(FAniValue->Value());
    const int count = std::min(doc->Pic.Layers.Count(), kFrameCount);
    if (animated) DrawThumbnails(*doc);
    else FThumbDoc = nullptr;  // drawn again when it becomes an animation
    for (int i = 0; i < kFrameCount; ++i) FFrames[i]->setVisible(i < count);
    // At least one step wide, so the strip keeps a width when there are no layers.
    FStrip->setFixedWidth(kStripMargin + kThumbStep * std::max(count, 1));
}

void TAnimationPanel::DrawThumbnails(const TPicSheet& doc) {
    const int count = std::min(doc.Pic.Layers.Count(), kFrameCount);
    // Refresh comes here after every frame shown, so the scaling is skipped while document,
    // version and count match the last drawing.
    if (FThumbDoc == &doc && FThumbVersion == doc.Version() && FThumbCount == count) return;
    for (int i = 0; i < count; ++i) FFrames[i]->setPixmap(Thumbnail(doc.Pic.Layers[i], kThumbWidth, kThumbHeight));
    FThumbDoc = &doc;
    FThumbVersion = doc.Version();
    FThumbCount = count;
}

void TAnimationPanel::AniValueChange() {
    FAniTimer->setInterval(FAniValue->Value());
    // The delay goes straight into the document, without Changed, so the version and the
    // thumbnails drawn for it stay as they are.
    if (Live(FDoc)) FDoc->FrameDelay = FAniValue->Value();
}

void TAnimationPanel::ShowFrame(int k) {
    // A pointer that fails the test is dropped without being read, and the timer is stopped so
    // that it does not come back to it.
    if (!Live(FDoc)) {
        Stop();
        FDoc = nullptr;
        return;
    }
    TPicSheet& doc = *FDoc;
    TLayerStack& layers = doc.Pic.Layers;
    if (k < 0 || k >= layers.Count()) return;
    for (int i = 0; i < layers.Count(); ++i) layers[i].Visible = i == k;
    layers.SetCurrentIndex(k);
    // Repaint the view. Showing a frame is a way of looking at the picture, not an edit: the
    // picture keeps its modified flag, and the thumbnails (which do not depend on visibility)
    // stay valid.
    const bool modified = doc.Modified;
    // This has to be read before Changed moves the version on. If the thumbnails matched version 7
    // and Changed makes it 8, they are recorded as drawn at 8; if they were already out of date,
    // the old number stays and the next Refresh draws them.
    const bool thumbsCurrent = FThumbDoc == &doc && FThumbVersion == doc.Version();
    doc.Changed();
    doc.Modified = modified;
    if (thumbsCurrent) FThumbVersion = doc.Version();
    if (OnRefresh) OnRefresh();
}

void TAnimationPanel::NextFrame() {
    if (!Live(FDoc)) {
        Stop();
        FDoc = nullptr;
        return;
    }
    // Counting from the current layer means that picking another layer while playing goes on from
    // there. With 3 layers, 2 is followed by 3, which wraps to 0; with no layers, ShowFrame
    // rejects the 0.
    int k = FDoc->Pic.Layers.CurrentIndex() + 1;
    if (k >= FDoc->Pic.Layers.Count()) k = 0;
    ShowFrame(k);
}

void TAnimationPanel::Play() {
    if (Live(FDoc) && FDoc->Animated) FAniTimer->start();
}

void TAnimationPanel::Stop() { FAniTimer->stop(); }

bool TAnimationPanel::Playing() const { return FAniTimer->isActive(); }

void TAnimationPanel::DocumentClosing() {
    Stop();
    FThumbDoc = nullptr;
}

// ---------------------------------------------------------------- commands

void BindAnimationCommands(TMainForm& form) {
    TAnimationPanel* panel = form.AnimationPanel();
    panel->OnRefresh = [&form] { form.RefreshMainWindow(); };
    panel->IsLive = [&form](const TPicSheet* doc) {
        const TDocumentTable& docs = form.Documents();
        // The pointer is compared with the table's entries first and read only when found there,
        // so one to a deleted document is not followed.
        for (int slot = 0; slot < kDocumentSlots; ++slot)
            if (docs.Document(slot) == doc) return doc->Open;
        return false;
    };
    form.Documents().OnStopAnimation = [panel] { panel->DocumentClosing(); };
    auto setAnimated = [&form](bool animated) {
        // Only the flag changes; the layers stay, so deleting an animation leaves its frames in
        // the picture.
        if (TPicSheet* doc = form.ActiveDocument()) doc->Animated = animated;
        form.RefreshMainWindow();
    };
    form.SetCommandHandler(QStringLiteral("Image|Animation|Create Animation"), [setAnimated] { setAnimated(true); });
    form.SetCommandHandler(QStringLiteral("Image|Animation|Delete Animation"), [setAnimated] { setAnimated(false); });
}

} // namespace lumivra
