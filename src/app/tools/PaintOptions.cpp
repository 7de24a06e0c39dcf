/*
 * Builds the painting items of the options bar and keeps their pictures up to date. The two
 * preview widgets cache an image: Redraw renders it from the main brush or gradient, and painting
 * only copies it to the screen. A left click on a preview opens the matching editor, whose
 * accepted result comes back through RedrawBrushView or RedrawGradientPicture. The kind buttons
 * write straight into the main window's tool options.
 */
#include "app/tools/PaintOptions.h"

#include <QAction>
#include <QButtonGroup>
#include <QConicalGradient>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QToolBar>
#include <QToolButton>

#include "app/document/Clipboard.h"
#include "app/main/MainForm.h"
#include "app/tools/GrEditForm.h"
#include "app/tools/PaintCommands.h"
#include "app/tools/PaintEngines.h"
#include "core/engines/ZenthBrush.h"
#include "core/pixels/Random.h"

namespace lumivra {

namespace {

constexpr int kOptionsTagBrush = 7;
constexpr int kOptionsTagGradient = 11;

// Stores the tag twice, as the action's data and as its "OptionsTag" property; both have to carry
// the same value. The bar takes ownership of the widget.
QAction* AddTagged(QToolBar* bar, QWidget* w, int tag) {
    QAction* a = bar->addWidget(w);
    a->setData(tag);
    a->setProperty("OptionsTag", tag);
    return a;
}

// The kind buttons' pictures: a small square of each kind of gradient, black to white.
QIcon KindIcon(int kind) {
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the one-pixel outline exactly on pixels 2 to 21 in both
    // directions, which leaves two clear pixels on each side of the 24.
    const QRectF r(2.5, 2.5, 19, 19);
    QBrush fill;
    if (kind == 0) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        fill = g;
    } else if (kind == 1) {
        // The radius is 9.5, half the side, so the corners lie beyond the last stop and are plain
        // white.
        QRadialGradient g(r.center(), r.width() / 2);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        fill = g;
    } else {
        // Angle 0 puts the seam between black and white at three o'clock; the colours run
        // anticlockwise from there.
        QConicalGradient g(r.center(), 0);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        fill = g;
    }
    p.setBrush(fill);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawRect(r);
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

} // namespace

QImage BrushPreviewImage(const TZenthBrush& brush, unsigned foreground) {
    TZenthBrush b = brush;  // the main brush's size, tip and gradient step stay as they are
    b.Jitter = 0;
    if (b.Mode == "Blur" || b.Mode == "Sharpen") b.Mode = "Color";
    b.Color = foreground;
    // The random seed is put back after the stamp, so drawing a preview does not change the random
    // sequence that later painting gets.
    const std::uint32_t seed = GetRandSeed();
    TLayerBitmap preview(22, 22);
    b.DrawPreviewStamp(preview);
    SetRandSeed(seed);
    return LayerToImage(preview);
}

// --- brush preview

TBrushView::TBrushView(TMainForm& form, QWidget* parent) : QWidget(parent), FForm(form) {
    setObjectName(QStringLiteral("BrushView"));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Brush editor"));
}

void TBrushView::Redraw() {
    FImage = BrushPreviewImage(MainBrush(FForm), FForm.Forecolor());
    update();
}

void TBrushView::paintEvent(QPaintEvent*) {
    // The first paint renders the image. Redraw's update() then asks for one more paint, which
    // finds the image present, so this does not loop.
    if (FImage.isNull()) Redraw();
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    // 22 pixels of picture in a 28 pixel widget leave a margin of 3 on each side.
    p.drawImage(3, 3, FImage);
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle's size, so
    // the size is reduced by one to keep them visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TBrushView::mouseReleaseEvent(QMouseEvent* e) {
    // Acts on release inside the widget, so dragging off before letting go cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) EditMainBrush(FForm);
}

// --- gradient picture

TGradientPicture::TGradientPicture(TMainForm& form, QWidget* parent) : QWidget(parent), FForm(form) {
    setObjectName(QStringLiteral("Image3"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Gradient Editor"));
}

void TGradientPicture::Redraw() {
    FImage = GradientPreviewImage(MainGradient(FForm), kWidth, kHeight);
    update();
}

void TGradientPicture::paintEvent(QPaintEvent*) {
    if (FImage.isNull()) Redraw();
    QPainter p(this);
    p.drawImage(1, 1, FImage);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TGradientPicture::mouseReleaseEvent(QMouseEvent* e) {
    // true: an edit accepted from here also sets the main brush's gradient length to 100.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) EditMainGradient(FForm, true);
}

// --- the bar

void AddPaintToolOptions(TMainForm& form, QToolBar* bar) {
    AddTagged(bar, new TBrushView(form), kOptionsTagBrush);
    AddTagged(bar, new TGradientPicture(form), kOptionsTagGradient);
    // Button groups are exclusive by default, so checking one kind unchecks the others. The ids
    // are the kinds 0 to 2, which lets the click handler store the id unchanged.
    auto* group = new QButtonGroup(bar);
    group->setObjectName(QStringLiteral("GradientKinds"));
    const char* captions[] = {"Linear gradient", "Radial gradient", "Angular gradient"};
    for (int kind = 0; kind < 3; ++kind) {
        auto* b = new QToolButton;
        const int index = 58 + kind;
        b->setObjectName(QStringLiteral("GradientKind%1").arg(index));
        b->setProperty("ImageIndex", index);
        b->setText(QString::fromUtf8(captions[kind]));
        b->setToolTip(QString::fromUtf8(captions[kind]));
        b->setIcon(KindIcon(kind));
        b->setCheckable(true);
        b->setChecked(form.GradientKind() == kind);
        group->addButton(b, kind);
        AddTagged(bar, b, kOptionsTagGradient);
    }
    // idClicked comes from clicks only; a setChecked call in code moves the mark without changing
    // the tool option.
    QObject::connect(group, &QButtonGroup::idClicked, &form, [&form](int kind) { form.ToolOptions().GradientKind = kind; });
}

QToolButton* GradientKindButton(TMainForm& form, int imageIndex) {
    return form.findChild<QToolButton*>(QStringLiteral("GradientKind%1").arg(imageIndex));
}

// Does nothing while no brush view exists, so it may be called before the options bar is filled.
void RedrawBrushView(TMainForm& form) {
    if (auto* v = form.findChild<TBrushView*>(QStringLiteral("BrushView"))) v->Redraw();
}

void RedrawGradientPicture(TMainForm& form) {
    if (auto* v = form.findChild<TGradientPicture*>(QStringLiteral("Image3"))) v->Redraw();
}

} // namespace lumivra
