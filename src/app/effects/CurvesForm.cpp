/*
 * Edits a tone curve by dragging small handle widgets over a plot, with a live preview on a
 * reduced picture. FCurve holds the points, and handle i stands for point i. Menu commands and
 * loading change the points and then call CurveChanged, which places the handles from them; a drag
 * goes the other way, moving a handle and reading the points back. The plot draws its line through
 * the handles, not the points, so it has to be repainted after either. Execute works on a copy of
 * the caller's curve and leaves the result in FCurve, to be read after the dialog closes.
 */
#include "app/effects/CurvesForm.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "app/document/Clipboard.h"
#include "app/effects/FilterForm.h"
#include "app/effects/PreviewView.h"
#include "app/services/Paths.h"
#include "app/services/Prompt.h"
#include "core/Errors.h"
#include "core/pixels/Resample.h"

namespace lumivra {

namespace {

const QString kCurveFilter = QStringLiteral("CRV - Curves (*.crv)");

int Limit255(int v) { return std::clamp(v, 0, 255); }

// A fixed strip from black to white: across (left to right) or up (bottom to top).
QLabel* Strip(QWidget* parent, const QRect& r, bool vertical) {
    QImage img(r.size(), QImage::Format_RGB32);
    QPainter p(&img);
    // The vertical gradient runs from the bottom edge up, because y grows downwards in the image
    // while the curve's output values grow upwards.
    QLinearGradient g = vertical ? QLinearGradient(0, r.height(), 0, 0) : QLinearGradient(0, 0, r.width(), 0);
    g.setColorAt(0, Qt::black);
    g.setColorAt(1, Qt::white);
    p.fillRect(img.rect(), g);
    p.end();
    auto* l = new QLabel(parent);
    l->setGeometry(r);
    l->setPixmap(QPixmap::fromImage(img));
    return l;
}

} // namespace

// --- plot and handles

TCurvePlot::TCurvePlot(TCEForm* form, QWidget* parent) : QWidget(parent), FForm(form) {}

// Draws the grid at the quarter values and joins the handles in use with straight lines. Reading
// the handles' positions keeps the line attached to a handle even while it is dragged outside the
// range the points allow.
void TCurvePlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Dark));
    for (int v : {64, 128, 192}) {
        p.drawLine(0, v, width() - 1, v);
        p.drawLine(v, 0, v, height() - 1);
    }
    p.setPen(QPen(pal.color(QPalette::WindowText), 1));
    const int n = std::min(FForm->Curve().Count(), int(TCEForm::kMaxHandles));
    QPoint last;
    for (int i = 0; i < n; ++i) {
        // A handle is 10 x 10, so its centre lies 5 pixels in from its top left corner.
        const QPoint c = FForm->Handle(i)->geometry().topLeft() + QPoint(5, 5);
        if (i > 0) p.drawLine(last, c);
        last = c;
    }
}

void TCurvePlot::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) FForm->PlotRightClick(e->position().toPoint());
}

TCurveHandle::TCurveHandle(TCEForm* form, int index, QWidget* parent) : QWidget(parent), FForm(form), FIndex(index) {
    resize(10, 10);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TCurveHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(palette().color(QPalette::Base));
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
}

// Positions are passed on relative to the handle, not the plot; HandleMouseMove depends on that.
void TCurveHandle::mousePressEvent(QMouseEvent* e) { FForm->HandleMouseDown(FIndex, e->button(), e->position().toPoint()); }

void TCurveHandle::mouseMoveEvent(QMouseEvent* e) { FForm->HandleMouseMove(FIndex, e->position().toPoint()); }

void TCurveHandle::mouseReleaseEvent(QMouseEvent*) { FForm->HandleMouseUp(); }

// --- the dialog

TCEForm::TCEForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CEForm"));
    setWindowTitle(QStringLiteral("Curves"));
    setModal(true);

    FGrid = new TCurvePlot(this, this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setGeometry(40, 16, kPlotSize, kPlotSize);
    // All 256 handles are created once and then only shown or hidden, so adding or deleting a
    // point never creates or destroys a widget. They are children of the plot, which makes their
    // positions plot coordinates.
    for (int i = 0; i < kMaxHandles; ++i) {
        FHandles[std::size_t(i)] = new TCurveHandle(this, i, FGrid);
        FHandles[std::size_t(i)]->hide();
    }
    Strip(this, {16, 16, 16, kPlotSize}, true)->setObjectName(QStringLiteral("Image1"));
    Strip(this, {40, 16 + kPlotSize + 8, kPlotSize, 16}, false)->setObjectName(QStringLiteral("Image2"));

    auto* channelLabel = new QLabel(QStringLiteral("Channel:"), this);
    channelLabel->setGeometry(313, 16, 170, 16);
    FChannels = new QComboBox(this);
    FChannels->setObjectName(QStringLiteral("cb"));
    FChannels->addItems({QStringLiteral("RGB"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
    FChannels->setGeometry(313, 34, 170, 24);
    auto button = [this](const char* name, const char* text, int x, int y) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setGeometry(x, y, 82, 25);
        return b;
    };
    FOk = button("Button1", "OK", 313, 72);
    FCancel = button("Button2", "Cancel", 401, 72);
    FLoad = button("Button4", "Load..", 313, 112);
    FSave = button("Button3", "Save..", 401, 112);
    FInvert = button("Button5", "Invert", 313, 152);
    FOk->setDefault(true);

    FPreviewBox = new QGroupBox(QStringLiteral("Preview:"), this);
    FPreviewBox->setGeometry(313, 190, TFilterForm::kViewWidth + 16, TFilterForm::kViewHeight + 26);
    FPreview = new TPreviewView(FPreviewBox);
    FPreview->setGeometry(8, 18, TFilterForm::kViewWidth, TFilterForm::kViewHeight);
    setFixedSize(313 + TFilterForm::kViewWidth + 16 + 8, 16 + kPlotSize + 8 + 16 + 16 + 53);

    FAddMenu = new QMenu(this);
    FAddMenu->addAction(QStringLiteral("Add Point"), this, [this] { AddPointClick(); });
    FDeleteMenu = new QMenu(this);
    FDeleteMenu->addAction(QStringLiteral("Delete Point"), this, [this] { DeletePointClick(); });

    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FLoad, &QPushButton::clicked, this, [this] { LoadClick(); });
    connect(FSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(FInvert, &QPushButton::clicked, this, [this] { InvertClick(); });
    connect(FChannels, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    LayoutHandles();
}

QString TCEForm::CurvesFolder() { return DataFolder() + QStringLiteral("presets/curves"); }

// The list's order must match the values of TCurveChannel, as the index is cast directly. A list
// with nothing selected reports -1, which the clamp turns into 0, the RGB entry.
TCurveChannel TCEForm::Channel() const { return TCurveChannel(std::clamp(FChannels->currentIndex(), 0, 3)); }

void TCEForm::ApplyCurve(TRaster& raster) const { lumivra::ApplyCurve(raster, FCurve, Channel()); }

int TCEForm::Execute(const TZenthCurve& curve, const TRaster* picture) {
    FCurve.Assign(curve);
    // Points beyond the 256th are cut from the editor's copy, since no handle could show them. The
    // caller's curve is not changed.
    if (FCurve.Count() > kMaxHandles) FCurve.Points.resize(kMaxHandles);
    FDrag = -1;
    FPreviewIn = TRaster();
    if (picture && !picture->Empty()) {
        const QSize fit = FitPictureSize(picture->Width(), picture->Height(), TFilterForm::kViewWidth,
                                         TFilterForm::kViewHeight);
        // The picture is reduced once here, so each step of a drag applies the curve to a few
        // pixels only.
        Resample(*picture, FPreviewIn, fit.width(), fit.height(), TResampleFilter::Triangle);
    }
    FPreviewBox->setVisible(!FPreviewIn.Empty());
    CurveChanged();
    const int result = TPrompt::Exec(*this);
    // The preview rasters are released, but FCurve and the chosen channel stay for the caller to
    // read.
    FDrag = -1;
    FPreviewIn = TRaster();
    FPreviewOut = TRaster();
    return result;
}

void TCEForm::LayoutHandles() {
    const int n = std::min(FCurve.Count(), int(kMaxHandles));
    for (int i = 0; i < kMaxHandles; ++i) {
        TCurveHandle* h = FHandles[std::size_t(i)];
        if (i < n) {
            const TCurvePoint& pt = FCurve.Points[std::size_t(i)];
            // Puts the handle's centre on the point, with y turned upside down: point (128, 200)
            // gives left 123 and top 50, so the centre is at (128, 55), and 55 is 255 - 200.
            // HandleMouseMove inverts exactly this, so the two must change together.
            h->move(pt.X - 5, 250 - pt.Y);
            h->show();
        } else {
            h->hide();
        }
    }
    FGrid->update();
}

void TCEForm::CurveChanged() {
    LayoutHandles();
    UpdatePreview();
}

void TCEForm::UpdatePreview() {
    if (FPreviewIn.Empty()) return;
    // Starts from the untouched small picture each time; applying the curve to the last output
    // would add up the effect with every mouse move.
    FPreviewOut = FPreviewIn;
    ApplyCurve(FPreviewOut);
    FPreview->SetImage(RasterToImage(FPreviewOut));
}

// A left press starts a drag and remembers where inside the handle it was grabbed. A right press
// only notes the handle for DeletePointClick, and offers the menu when at least three points
// exist, so that two always remain.
void TCEForm::HandleMouseDown(int index, Qt::MouseButton button, QPoint inHandle) {
    if (index < 0 || index >= std::min(FCurve.Count(), int(kMaxHandles))) return;
    if (button == Qt::RightButton) {
        FLastHandle = index;
        if (FCurve.Count() >= 3) FDeleteMenu->popup(QCursor::pos());
        return;
    }
    if (button != Qt::LeftButton) return;
    FDrag = index;
    FDragFrom = inHandle;
}

void TCEForm::HandleMouseMove(int index, QPoint inHandle) {
    if (FDrag < 0 || index != FDrag) return;
    const int n = std::min(FCurve.Count(), int(kMaxHandles));
    TCurveHandle* h = FHandles[std::size_t(index)];
    // The handle moves along with the mouse, so the offset from the grab position is the step
    // still to go. Grabbed at 4 with its left edge at 123, a mouse now at 9 inside it gives 123 +
    // 9 - 4 = 128.
    const int candidate = h->x() + inHandle.x() - FDragFrom.x();
    // Strictly between the neighbours' left edges; the first handle checks only its right
    // neighbour, the last only its left one.
    bool take = true;
    if (index > 0 && candidate <= FHandles[std::size_t(index - 1)]->x()) take = false;
    if (index < n - 1 && candidate >= FHandles[std::size_t(index + 1)]->x()) take = false;
    // A refused x holds back only the sideways movement; the vertical step is still taken. With a
    // right neighbour at 128, the candidate 128 is refused and the handle stays at 123.
    h->move(take ? candidate : h->x(), h->y() + inHandle.y() - FDragFrom.y());
    for (int i = 0; i < n; ++i) {
        const TCurveHandle* s = FHandles[std::size_t(i)];
        // Reverses LayoutHandles and limits the result to 0..255: left 123 and top 50 give (128,
        // 200) again, while a top of -20 gives 270, stored as 255. The handle itself stays outside
        // until the button is released.
        FCurve.Points[std::size_t(i)] = {Limit255(s->x() + 5), Limit255(250 - s->y())};
    }
    FGrid->update();
    UpdatePreview();
}

void TCEForm::HandleMouseUp() {
    if (FDrag < 0) return;
    FDrag = -1;
    LayoutHandles();  // a handle dragged past the plot's edge comes back to its point
}

void TCEForm::PlotRightClick(QPoint at) {
    // The plot is 257 pixels high and wide, so its last row and column fall outside the range: y =
    // 256 gives -1, limited to 0, and x = 256 becomes 255.
    FRightClick = {Limit255(at.x()), Limit255(255 - at.y())};
    FAddMenu->popup(QCursor::pos());
}

void TCEForm::AddPointClick() {
    if (FCurve.Count() >= kMaxHandles) return;  // every handle is in use
    FCurve.AddPoint(FRightClick.x(), FRightClick.y());
    CurveChanged();
}

void TCEForm::DeletePointClick() {
    // The index was noted at an earlier right click, so it is checked again against the current
    // number of points.
    if (FCurve.Count() < 3 || FLastHandle < 0 || FLastHandle >= FCurve.Count()) return;
    FCurve.DeletePoint(FLastHandle);
    // Forgets the index, since the points after the deleted one have moved down by one place.
    FLastHandle = -1;
    CurveChanged();
}

void TCEForm::InvertClick() {
    // Inverting adds two points; past 256 the points would have no handles.
    if (FCurve.Count() + 2 > kMaxHandles) return;
    FCurve.Invert();
    CurveChanged();
}

void TCEForm::LoadClick() {
    const QString name = TPrompt::OpenFile(QStringLiteral("Open"), CurvesFolder(), kCurveFilter);
    if (name.isEmpty()) return;
    RunCommand([&] {
        // Reads into a local curve first; a file that fails to load or has too many points leaves
        // the edited curve and its handles as they were.
        TZenthCurve c;
        c.LoadFromFile(name.toStdString());
        if (c.Count() > kMaxHandles) throw ELumivraError("The curve has more than 256 points.");
        FCurve = std::move(c);
        CurveChanged();
    });
}

void TCEForm::SaveClick() {
    const QString name = TPrompt::SaveFileAsking(QStringLiteral("Save As"), CurvesFolder(), kCurveFilter, QStringLiteral(".crv"));
    if (name.isEmpty()) return;
    RunCommand([&] { FCurve.SaveToFile(name.toStdString()); });
}

} // namespace lumivra
