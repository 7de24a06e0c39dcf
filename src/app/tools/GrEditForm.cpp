/*
 * Edits a private copy of a gradient, FGradient, by means of square markers laid over a grid.
 * Marker i stands for stop i: three pixels across are one step of position, and one pixel down is
 * two steps of opacity. The small widgets hold no gradient data and pass their mouse events to the
 * form, which changes FGradient and then refreshes the widgets through GradientChanged. Execute
 * copies the caller's gradient in; after OK the caller reads the result back from the form. Files
 * are loaded into a temporary gradient first, except when the thumbnail list is built, which uses
 * FGradient itself.
 */
#include "app/tools/GrEditForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "app/document/Clipboard.h"
#include "app/document/ColorPick.h"
#include "app/services/Prompt.h"
#include "app/tools/PaintEngines.h"
#include "core/Errors.h"
#include "core/engines/PresetFiles.h"
#include "core/pixels/Canvas.h"

namespace lumivra {

const QString TGrEditForm::kColourPrompt = QStringLiteral("Выберите цвет градинта");

namespace {

const QString kGrdFilter = QStringLiteral("GRD - Gradients (*.grd)");

// Where the grid and the preview sit in the group.
constexpr int kGridLeft = 32;
constexpr int kGridTop = 104;
// Widgets are placed by their top left corner while a stop is a point, so this offset is
// subtracted to place a marker and added to read it back.
constexpr int kHalfMarker = TGrEditForm::kMarkerSide / 2;
// How far the pointer must move from the press before a marker is dragged; less is a click.
constexpr int kDragStart = 2;

// Stop channels can lie outside a byte's range, and QColor is invalid for such values, hence the
// clamp.
QColor StopColour(const TGradientStop& s) {
    return QColor(std::clamp(int(s.Red), 0, 255), std::clamp(int(s.Green), 0, 255), std::clamp(int(s.Blue), 0, 255));
}

// A gradient's 32 x 32 thumbnail: the preview inside a black frame.
QImage Thumbnail(const TZenthGradient& g) {
    // The strip is two pixels smaller than the thumbnail in both directions and drawn at (1, 1),
    // which leaves a one-pixel black border.
    TRaster strip(30, 30);
    g.DrawPreview(strip);
    TRaster thumb(32, 32, clBlack);
    TCanvas(thumb).Draw(1, 1, strip);
    return RasterToImage(thumb);
}

// "Opacity", written upwards.
class TUpLabel : public QWidget {
public:
    TUpLabel(const QString& text, QWidget* parent) : QWidget(parent), FText(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // Moving the origin to the bottom left corner and turning by -90 degrees makes the text's
        // x axis run up the widget. The text rectangle therefore has height and width exchanged.
        p.translate(0, height());
        p.rotate(-90);
        p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, FText);
    }

private:
    QString FText;
};

} // namespace

// Used for the strip here (301 x 19) and for the brush editor's button (146 x 18); the caller's
// size must match the place where the image is shown.
QImage GradientPreviewImage(const TZenthGradient& gradient, int w, int h) {
    TRaster r(w, h);
    gradient.DrawPreview(r);
    return RasterToImage(r);
}

// --- grid and markers

TGradientGrid::TGradientGrid(TGrEditForm* form, QWidget* parent) : QWidget(parent), FForm(form) {}

void TGradientGrid::SetImage(const QImage& image) {
    FImage = image;
    update();
}

void TGradientGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, FImage);
}

void TGradientGrid::mousePressEvent(QMouseEvent* e) {
    // The point is relative to the grid, which AddPointClick needs to turn it into a position and
    // an opacity.
    if (e->button() == Qt::RightButton) FForm->GridRightClick(e->position().toPoint());
}

// The index is fixed for the marker's life. When stops are inserted or deleted, the markers are
// not reordered; GradientChanged gives them the place and colour of whichever stop now has their
// index.
TStopMarker::TStopMarker(TGrEditForm* form, int index, QWidget* parent) : QWidget(parent), FForm(form), FIndex(index) {
    setObjectName(QStringLiteral("Marker%1").arg(index));
    resize(TGrEditForm::kMarkerSide, TGrEditForm::kMarkerSide);
    setCursor(Qt::PointingHandCursor);
}

void TStopMarker::SetColour(const QColor& c) {
    // GradientChanged sets the colour of each visible marker, so an unchanged one is spared a
    // repaint.
    if (c == FColour) return;
    FColour = c;
    update();
}

void TStopMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FColour);
    // A frame that shows on any colour: black outside, white inside.
    p.setPen(Qt::black);
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height,
    // so the right and bottom edges are pulled in to keep the frame visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TStopMarker::mousePressEvent(QMouseEvent* e) { FForm->MarkerMouseDown(FIndex, e->button(), e->position().toPoint()); }

// Mouse tracking is off by default, so moves arrive while a button is held. Qt keeps sending them
// to the pressed marker even when the pointer has left it, which lets a drag outrun the widget.
void TStopMarker::mouseMoveEvent(QMouseEvent* e) { FForm->MarkerMouseMove(FIndex, e->position().toPoint()); }

void TStopMarker::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing another button during a drag must not end it.
    if (e->button() == Qt::LeftButton) FForm->MarkerMouseUp(FIndex);
}

// --- the dialog

TGrEditForm::TGrEditForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GrEditForm"));
    setWindowTitle(QStringLiteral("Gradient Editor"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);

    FGroup = new QGroupBox(QStringLiteral("Gradient"), this);
    FGroup->setObjectName(QStringLiteral("GroupBox1"));
    FGroup->setGeometry(8, 8, kGridLeft + kGridWidth + 16, 384);

    auto* nameLabel = new QLabel(QStringLiteral("Name:"), FGroup);
    nameLabel->setGeometry(kGridLeft, 26, 50, 24);
    FName = new QLineEdit(FGroup);
    FName->setObjectName(QStringLiteral("Edit1"));
    FName->setGeometry(kGridLeft + 50, 26, kGridWidth - 50, 24);
    // textEdited is emitted for typing but not for setText, so GradientChanged can fill the box
    // without writing the name back.
    connect(FName, &QLineEdit::textEdited, this, [this](const QString& t) { FGradient.Name = t.toStdString(); });

    FPreview = new QLabel(FGroup);
    FPreview->setObjectName(QStringLiteral("Image1"));
    // 301 pixels cover positions 0 to 100 at three pixels each, both ends included. The left edge
    // is the grid's, so a colour in the strip stands above its marker.
    FPreview->setGeometry(kGridLeft, 60, 301, 19);

    auto* opacity = new TUpLabel(QStringLiteral("Opacity"), FGroup);
    opacity->setGeometry(4, kGridTop, 18, kGridHeight);
    FGrid = new TGradientGrid(this, FGroup);
    FGrid->setObjectName(QStringLiteral("grid"));
    FGrid->setGeometry(kGridLeft, kGridTop, kGridWidth, kGridHeight);
    FGrid->setToolTip(QStringLiteral("Right-click to add a point"));
    auto* position = new QLabel(QStringLiteral("Position"), FGroup);
    position->setAlignment(Qt::AlignHCenter);
    position->setGeometry(kGridLeft, kGridTop + kGridHeight + kHalfMarker + 2, kGridWidth, 18);
    for (int i = 0; i < kMaxStops; ++i) {
        // The markers are made once and then shown or hidden as needed. They are children of the
        // group, like the grid, so both use the same coordinates, and being created after the grid
        // they lie above it and get the mouse first.
        FMarkers[std::size_t(i)] = new TStopMarker(this, i, FGroup);
        FMarkers[std::size_t(i)]->hide();
    }

    FPresets = new QListWidget(FGroup);
    FPresets->setObjectName(QStringLiteral("jj"));
    FPresets->setViewMode(QListView::IconMode);
    FPresets->setIconSize(QSize(32, 32));
    FPresets->setGridSize(QSize(40, 40));
    FPresets->setMovement(QListView::Static);
    FPresets->setResizeMode(QListView::Adjust);
    FPresets->setWrapping(true);
    FPresets->setGeometry(8, 270, kGridLeft + kGridWidth, 104);
    connect(FPresets, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { PickPreset(FPresets->row(it)); });

    auto button = [this](const char* name, const char* text, int y) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        // The buttons hang off the group's right edge, so the group's geometry has to be set
        // before this is called.
        b->setGeometry(FGroup->geometry().right() + 10, y, 82, 27);
        return b;
    };
    FOk = button("Button1", "OK", 16);
    FCancel = button("Button2", "Cancel", 50);
    FLoad = button("Button3", "Load", 96);
    FSave = button("Button4", "Save", 130);
    FOk->setDefault(true);
    setFixedSize(FGroup->geometry().right() + 10 + 82 + 10, FGroup->geometry().bottom() + 9);

    FAddMenu = new QMenu(this);
    FAddMenu->addAction(QStringLiteral("Add Point"), this, [this] { AddPointClick(); });
    FDeleteMenu = new QMenu(this);
    FDeleteMenu->addAction(QStringLiteral("Delete Point"), this, [this] { DeletePointClick(); });

    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FLoad, &QPushButton::clicked, this, [this] { LoadClick(); });
    connect(FSave, &QPushButton::clicked, this, [this] { SaveClick(); });

    // Has to come last: it ends in GradientChanged, which touches the name box, strip, grid and
    // markers.
    LoadPresets(GradientPresetsFolder());
}

// Works on a copy, so Cancel leaves the caller's gradient as it was. Stops beyond the number of
// markers are cut off, since they could not be shown or moved. The drag state is cleared on both
// sides of the modal run, in case the dialog closes with a marker still pressed.
int TGrEditForm::Execute(const TZenthGradient& gradient) {
    FGradient.Assign(gradient);
    if (FGradient.Count() > kMaxStops) FGradient.Stops.resize(kMaxStops);
    FDrag = -1;
    GradientChanged();
    const int result = TPrompt::Exec(*this);
    FDrag = -1;
    return result;
}

// Opacity 0 is at the top of the grid. Position 50 with opacity 200 puts the marker's centre 150
// pixels right and 100 down; opacities 200 and 201 share a row because of the integer division.
QPoint TGrEditForm::MarkerPlace(const TGradientStop& s) const {
    return {FGrid->x() + 3 * s.Position - kHalfMarker, FGrid->y() + s.Opacity / 2 - kHalfMarker};
}

// Brings the widgets in line with FGradient after a change. It moves the markers to the exact
// place of their stops, so it is not called during a drag.
void TGrEditForm::GradientChanged() {
    const int n = std::min(FGradient.Count(), int(kMaxStops));
    for (int i = 0; i < kMaxStops; ++i) {
        TStopMarker* m = FMarkers[std::size_t(i)];
        if (i < n) {
            const TGradientStop& s = FGradient.Stops[std::size_t(i)];
            m->move(MarkerPlace(s));
            m->SetColour(StopColour(s));
            m->show();
        } else {
            m->hide();
        }
    }
    // Setting the text moves the cursor to the end, so an equal name is left alone.
    if (FName->text().toStdString() != FGradient.Name) FName->setText(QString::fromStdString(FGradient.Name));
    FPreview->setPixmap(QPixmap::fromImage(GradientPreviewImage(FGradient, 301, 19)));
    TRaster grid(kGridWidth, kGridHeight);
    FGradient.DrawEditorGrid(grid);
    FGrid->SetImage(RasterToImage(grid));
}

// Each file is loaded into FGradient, so the gradient being edited is lost. A caller that wants to
// keep it must save a copy and restore it, as SaveClick does.
void TGrEditForm::LoadPresets(const QString& folder) {
    FPresets->clear();
    for (const std::string& path : ListPresetFiles(folder.toStdString(), {".grd"})) {
        try {
            FGradient.Load(path);
        } catch (const std::exception&) {
            continue;  // a damaged file is not listed
        }
        const QString file = QString::fromStdString(path);
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(Thumbnail(FGradient))), QString(), FPresets);
        item->setData(Qt::UserRole, file);
        item->setToolTip(QString::fromStdString(FGradient.Name));
    }
    // A listed file may hold more stops than there are markers; such a file keeps its thumbnail,
    // but PickPreset refuses it.
    if (FGradient.Count() > kMaxStops) FGradient.Stops.resize(kMaxStops);
    GradientChanged();
}

// Loading into a local gradient means that a damaged file, or one with too many points, leaves the
// current gradient and its display untouched.
void TGrEditForm::PickPreset(int row) {
    QListWidgetItem* item = FPresets->item(row);
    if (!item) return;
    RunCommand([&] {
        TZenthGradient g;
        g.Load(item->data(Qt::UserRole).toString().toStdString());
        if (g.Count() > kMaxStops) throw ELumivraError("The gradient has more than 256 points.");
        FGradient = std::move(g);
        GradientChanged();
    });
}

// A press does not yet decide between click and drag; it records the marker and the pointer's
// place, and MarkerMouseMove and MarkerMouseUp settle the rest. The right button remembers the
// marker for DeletePointClick and offers the menu from three stops up.
void TGrEditForm::MarkerMouseDown(int index, Qt::MouseButton button, QPoint inMarker) {
    if (index < 0 || index >= std::min(FGradient.Count(), int(kMaxStops))) return;
    if (button == Qt::RightButton) {
        FLastMarker = index;
        if (FGradient.Count() >= 3) FDeleteMenu->popup(QCursor::pos());
        return;
    }
    if (button != Qt::LeftButton) return;
    FDrag = index;
    FDragging = false;
    FDragFrom = inMarker;
    // Kept in the group's coordinates, because a point relative to the marker loses its meaning
    // once the marker moves.
    FPressAt = FMarkers[std::size_t(index)]->pos() + inMarker;
}

void TGrEditForm::MarkerMouseMove(int index, QPoint inMarker) {
    if (FDrag < 0 || index != FDrag) return;
    TStopMarker* m = FMarkers[std::size_t(index)];
    const QPoint pointer = m->pos() + inMarker;
    if (!FDragging) {
        // The distance is the sum of both axes: one pixel sideways is still a click, while one
        // across and one down make 2 and start the drag.
        if ((pointer - FPressAt).manhattanLength() < kDragStart) return;
        FDragging = true;
    }
    const int n = std::min(FGradient.Count(), int(kMaxStops));
    // Subtracting the grab point keeps the same spot of the marker under the pointer. A marker at
    // x = 80 grabbed at 4, with the pointer now at 10 inside it, is to go to 86.
    const int candidate = m->x() + inMarker.x() - FDragFrom.x();
    // Across only while strictly between the neighbours (the first marker checks only the
    // next one, the last only the previous one); up and down freely.
    bool across = true;
    // Equality counts as blocked, so a drag cannot put two neighbours at the same x or swap them.
    // The stops thus keep their order, and with it the match between marker and stop index.
    if (index > 0 && candidate <= FMarkers[std::size_t(index - 1)]->x()) across = false;
    if (index < n - 1 && candidate >= FMarkers[std::size_t(index + 1)]->x()) across = false;
    m->move(across ? candidate : m->x(), m->y() + inMarker.y() - FDragFrom.y());
    // The dragged stop is read back from its marker. The others keep their values: reading
    // them back too would round every odd opacity down (a marker sits at half the opacity).
    TGradientStop& s = FGradient.Stops[std::size_t(index)];
    // The inverse of MarkerPlace. A centre 151 pixels right of the grid's edge gives position 50,
    // and 100 pixels down gives opacity 200. The marker itself may leave the grid; the clamps keep
    // the stop within 0 to 100 and 0 to 255.
    s.Position = std::clamp((m->x() + kHalfMarker - FGrid->x()) / 3, 0, 100);
    s.Opacity = std::clamp((m->y() + kHalfMarker - FGrid->y()) * 2, 0, 255);
    // Repeats the drawing half of GradientChanged. The full call would also snap the marker to its
    // stop's three-pixel step and hold it at the grid's edge while the pointer goes on.
    FPreview->setPixmap(QPixmap::fromImage(GradientPreviewImage(FGradient, 301, 19)));
    TRaster grid(kGridWidth, kGridHeight);
    FGradient.DrawEditorGrid(grid);
    FGrid->SetImage(RasterToImage(grid));
}

void TGrEditForm::MarkerMouseUp(int index) {
    if (FDrag < 0 || index != FDrag) return;
    const bool dragged = FDragging;
    // Cleared before the colour picker can open, so that a mouse move arriving meanwhile does not
    // continue a drag.
    FDrag = -1;
    FDragging = false;
    if (dragged) {
        GradientChanged();  // a marker pulled past the grid's edge comes back to its stop
        return;
    }
    // A click: the stop's colour.
    TGradientStop& s = FGradient.Stops[std::size_t(index)];
    TColor c = RGB(std::uint8_t(std::clamp(int(s.Red), 0, 255)), std::uint8_t(std::clamp(int(s.Green), 0, 255)),
                   std::uint8_t(std::clamp(int(s.Blue), 0, 255)));
    // The picker starts from the stop's colour, and cancelling it leaves the stop's channels
    // unchanged, even where they were clamped for display.
    if (!PickColour(c, kColourPrompt)) return;
    s.Red = GetRValue(c);
    s.Green = GetGValue(c);
    s.Blue = GetBValue(c);
    GradientChanged();
}

// popup returns at once and the menu entry runs later, so the click's place is stored for
// AddPointClick. The entry is greyed out when no marker is free.
void TGrEditForm::GridRightClick(QPoint at) {
    FRightClick = at;
    FAddMenu->actions().front()->setEnabled(FGradient.Count() < kMaxStops);
    FAddMenu->popup(QCursor::pos());
}

void TGrEditForm::AddPointClick() {
    if (FGradient.Count() >= kMaxStops) return;  // every marker is in use
    // Converts the click with the grid's scale and adds a white stop: a click at (150, 60) gives
    // position 50 and opacity 120. The modulo keeps the opacity below 256.
    FGradient.InsertStop(FRightClick.x() / 3, 255, 255, 255, (2 * FRightClick.y()) % 256);
    GradientChanged();
}

void TGrEditForm::DeletePointClick() {
    // At least two stops stay.
    if (FGradient.Count() < 3 || FLastMarker < 0 || FLastMarker >= FGradient.Count()) return;
    FGradient.DeleteStop(FLastMarker);
    // The stops after the deleted one have moved down by one, so the old index would now name a
    // different stop; another right-click has to choose again.
    FLastMarker = -1;
    GradientChanged();
}

// An empty name means nothing was chosen. As in PickPreset, the file replaces the current gradient
// only after it has loaded and passed the limit on points.
void TGrEditForm::LoadClick() {
    const QString name = TPrompt::OpenFile(QStringLiteral("Open"), GradientPresetsFolder(), kGrdFilter);
    if (name.isEmpty()) return;
    RunCommand([&] {
        TZenthGradient g;
        g.Load(name.toStdString());
        if (g.Count() > kMaxStops) throw ELumivraError("The gradient has more than 256 points.");
        FGradient = std::move(g);
        GradientChanged();
    });
}

void TGrEditForm::SaveClick() {
    const QString name =
        TPrompt::SaveFileAsking(QStringLiteral("Save As"), GradientPresetsFolder(), kGrdFilter, QStringLiteral(".grd"));
    if (name.isEmpty()) return;
    // If saving fails, the thumbnails are left as they are and the gradient stays open for another
    // try.
    if (!RunCommand([&] { FGradient.Save(name.toStdString()); })) return;
    // A gradient saved among the presets joins the thumbnails at once.
    if (QFileInfo(name).absolutePath() == QFileInfo(GradientPresetsFolder()).absolutePath()) {
        // Rebuilding the list overwrites FGradient with the presets it reads, so the edited
        // gradient is set aside and put back. The second GradientChanged is needed because
        // LoadPresets has just shown a preset in the widgets.
        const TZenthGradient kept = FGradient;
        LoadPresets(GradientPresetsFolder());
        FGradient = kept;
        GradientChanged();
    }
}

} // namespace lumivra
