#pragma once
// TCEForm ("Curves"): edits a tone curve with up to 256 draggable handles on a 257 x 257
// plot, loads and saves it as a curve preset (.crv), and applies it to one channel or to
// all three. A preview box shows the curve on the picture while it is edited.
#include <QDialog>

#include <array>

#include "core/engines/ZenthCurve.h"
#include "core/pixels/Raster.h"

class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;

namespace lumivra {

class TPreviewView;
class TCEForm;

// The plot (`Grid`): background, grid lines and the curve through the handles' centres.
class TCurvePlot : public QWidget {
    Q_OBJECT
public:
    TCurvePlot(TCEForm* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TCEForm* FForm;
};

// One handle: a 10 x 10 circle on the plot.
class TCurveHandle : public QWidget {
    Q_OBJECT
public:
    TCurveHandle(TCEForm* form, int index, QWidget* parent);
    int Index() const { return FIndex; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TCEForm* FForm;
    int FIndex;
};

class TCEForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxHandles = 256;
    static constexpr int kPlotSize = 257;

    explicit TCEForm(QWidget* parent = nullptr);

    // Copies curve into the editor's curve and shows the dialog; picture (may be null) is
    // what the preview shows the curve on. The caller reads Curve() and Channel() after.
    int Execute(const TZenthCurve& curve, const TRaster* picture = nullptr);

    const TZenthCurve& Curve() const { return FCurve; }
    TCurveChannel Channel() const;
    // The editor's curve on the chosen channel of a 24-bit raster.
    void ApplyCurve(TRaster& raster) const;

    // What the widgets' events do; public so that tests can act as the mouse.
    void HandleMouseDown(int index, Qt::MouseButton button, QPoint inHandle);
    void HandleMouseMove(int index, QPoint inHandle);
    void HandleMouseUp();
    void PlotRightClick(QPoint at);
    void AddPointClick();
    void DeletePointClick();
    void InvertClick();
    void LoadClick();
    void SaveClick();
    // Handles placed from the points: left x - 5, top 250 - y; the others hidden.
    void LayoutHandles();

    QComboBox* ChannelList() const { return FChannels; }
    TCurvePlot* Grid() const { return FGrid; }
    TCurveHandle* Handle(int i) const { return FHandles[std::size_t(i)]; }
    QMenu* AddMenu() const { return FAddMenu; }
    QMenu* DeleteMenu() const { return FDeleteMenu; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* InvertButton() const { return FInvert; }
    QGroupBox* PreviewBox() const { return FPreviewBox; }
    const TRaster& PreviewPicture() const { return FPreviewOut; }
    int DragIndex() const { return FDrag; }

    // Folder the Load and Save dialogs start in: the curves presets.
    static QString CurvesFolder();

private:
    void CurveChanged();
    void UpdatePreview();

    TZenthCurve FCurve;
    int FDrag = -1;
    QPoint FDragFrom;
    QPoint FRightClick;      // curve coordinates of the last right click on the plot
    int FLastHandle = -1;    // the handle last right-clicked
    TRaster FPreviewIn;
    TRaster FPreviewOut;
    QComboBox* FChannels;
    TCurvePlot* FGrid;
    std::array<TCurveHandle*, kMaxHandles> FHandles{};
    QMenu* FAddMenu;
    QMenu* FDeleteMenu;
    QPushButton* FOk;
    QPushButton* FCancel;
    QPushButton* FLoad;
    QPushButton* FSave;
    QPushButton* FInvert;
    QGroupBox* FPreviewBox;
    TPreviewView* FPreview;
};

} // namespace lumivra
