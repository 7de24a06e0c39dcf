#pragma once
// TGrEditForm ("Gradient Editor"): edits a gradient's name and stops. The stops are 16 x 16
// markers over the 300 x 128 grid (position across, three grid pixels a step; opacity down,
// half a level a pixel), dragged with the neighbour rules, clicked for their colour and
// right-clicked to delete them; a right click on the grid adds a white stop. The preview
// `Image1` shows the gradient over the checkerboard; the preset thumbnails `jj` load a preset,
// "Load" and "Save" read and write .grd files.
//
// The editor works on its own copy: Execute copies the gradient in and answers OK or Cancel;
// the caller takes Gradient() on OK. The copy stays between openings.
#include <QDialog>

#include <array>

#include "core/engines/ZenthGradient.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace lumivra {

class TGrEditForm;

// The editing grid: the checkerboard with the gradient over it, its weight growing from
// nothing at the top to full at the bottom.
class TGradientGrid : public QWidget {
    Q_OBJECT
public:
    TGradientGrid(TGrEditForm* form, QWidget* parent);
    void SetImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TGrEditForm* FForm;
    QImage FImage;
};

// One stop's marker: a 16 x 16 square in the stop's colour.
class TStopMarker : public QWidget {
    Q_OBJECT
public:
    TStopMarker(TGrEditForm* form, int index, QWidget* parent);
    int Index() const { return FIndex; }
    QColor Colour() const { return FColour; }
    void SetColour(const QColor& c);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TGrEditForm* FForm;
    int FIndex;
    QColor FColour;
};

class TGrEditForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxStops = 256;
    static constexpr int kGridWidth = 300;
    static constexpr int kGridHeight = 128;
    static constexpr int kMarkerSide = 16;
    // The colour selector's prompt for a stop's colour.
    static const QString kColourPrompt;

    explicit TGrEditForm(QWidget* parent = nullptr);

    // Edits a copy of gradient; QDialog::Accepted or Rejected.
    int Execute(const TZenthGradient& gradient);
    const TZenthGradient& Gradient() const { return FGradient; }

    // The preset thumbnails of a folder; each file is loaded in turn, so the editor's copy
    // is the last one listed afterwards. Damaged files are left out.
    void LoadPresets(const QString& folder);
    void PickPreset(int row);

    // What the widgets' events do; public so that tests can act as the mouse.
    void MarkerMouseDown(int index, Qt::MouseButton button, QPoint inMarker);
    void MarkerMouseMove(int index, QPoint inMarker);
    void MarkerMouseUp(int index);
    void GridRightClick(QPoint at);
    void AddPointClick();
    void DeletePointClick();
    void LoadClick();
    void SaveClick();
    // The markers placed from the stops (centre at grid left + 3 p, grid top + o / 2), the
    // preview and the grid drawn again.
    void GradientChanged();

    QLineEdit* NameEdit() const { return FName; }
    QLabel* Preview() const { return FPreview; }
    TGradientGrid* Grid() const { return FGrid; }
    TStopMarker* Marker(int i) const { return FMarkers[std::size_t(i)]; }
    QListWidget* Presets() const { return FPresets; }
    QMenu* AddMenu() const { return FAddMenu; }
    QMenu* DeleteMenu() const { return FDeleteMenu; }
    QPushButton* OkButton() const { return FOk; }
    // The marker's top-left for a stop, in the coordinates of the markers' parent.
    QPoint MarkerPlace(const TGradientStop& stop) const;

private:
    TZenthGradient FGradient;
    int FDrag = -1;
    bool FDragging = false;  // the pointer moved far enough for a drag
    QPoint FDragFrom;
    QPoint FPressAt;
    QPoint FRightClick;       // grid pixels of the last right click on the grid
    int FLastMarker = -1;     // the marker last right-clicked
    QGroupBox* FGroup;
    QLineEdit* FName;
    QLabel* FPreview;
    TGradientGrid* FGrid;
    std::array<TStopMarker*, kMaxStops> FMarkers{};
    QListWidget* FPresets;
    QMenu* FAddMenu;
    QMenu* FDeleteMenu;
    QPushButton* FOk;
    QPushButton* FCancel;
    QPushButton* FLoad;
    QPushButton* FSave;
};

// A gradient drawn as the editor's preview draws it (the checkerboard under it), w x h.
QImage GradientPreviewImage(const TZenthGradient& gradient, int w, int h);

} // namespace lumivra
