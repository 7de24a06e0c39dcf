#pragma once
// TFilterForm: the parameter dialog of the named effects. A menu command records its
// history entry, then hands the dialog the effect's name (the dialog's title) and up to four
// parameter descriptions such as "Radius:1". The dialog shows the current layer fitted into
// "Original:" and the effect on that small copy in "Preview:", recomputed off the GUI thread
// on every change. OK runs the effect on the working area of the current layer and writes it
// back where the selection selects; any other close steps the history back once.
#include <QDialog>
#include <QSize>
#include <QStringList>

#include <memory>

#include "core/pixels/Raster.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace lumivra {

class TAngleButton;
class TLabelValue;
class TPicSheet;
class TPreviewView;
class TPreviewWorker;

// The size of a W x H picture fitted into a bw x bh box with its aspect kept: the box's
// width with round(bw H / W) rows when the picture is relatively wider, else the box's
// height with round(bh W / H) columns. Halves round up (a 2:1 picture in 193 x 145 is
// 193 x 97); never below 1 x 1.
QSize FitPictureSize(int W, int H, int bw, int bh);

class TFilterForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kViewWidth = 193;
    static constexpr int kViewHeight = 145;

    explicit TFilterForm(QWidget* parent = nullptr);
    ~TFilterForm() override;

    // Shows the dialog for the document's current layer; returns the modal result. Any
    // result but Accepted steps the document's history back once.
    int Execute(TPicSheet& doc, const QString& title, const QStringList& descriptions);

    // The value handed to the effect as parameter i (1..4): the controls' values, the
    // angle in place of p2 when the angle row is shown.
    int Param(int i) const;

    TLabelValue* P(int i) const { return FP[i - 1]; }
    QWidget* AnglePanel() const { return FPanel1; }
    QLabel* AngleLabel() const { return FLabel1; }
    TAngleButton* Angle() const { return FAngle; }
    QLineEdit* AngleEdit() const { return FEdit1; }
    TPreviewView* Im1() const { return FIm1; }
    TPreviewView* Im2() const { return FIm2; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }
    const TRaster& Original() const { return *FOriginal; }
    const TRaster& Preview() const { return FPreview; }
    // Processes events until the latest preview is shown (tests).
    void WaitPreview();

    void OkClick();
    void reject() override;

private:
    void UpdatePreview();
    void AngleChanged();

    TPicSheet* FDoc = nullptr;
    std::string FTitle;
    bool FSetting = false;
    bool FRunning = false;
    std::shared_ptr<const TRaster> FOriginal;
    TRaster FPreview;
    TPreviewWorker* FWorker;
    QGroupBox* FParams;
    TLabelValue* FP[4];
    QWidget* FPanel1;
    QLabel* FLabel1;
    TAngleButton* FAngle;
    QLineEdit* FEdit1;
    TPreviewView* FIm1;
    TPreviewView* FIm2;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
