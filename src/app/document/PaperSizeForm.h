#pragma once
// The Canvas size dialog: a new canvas size for every layer of the active picture, the old
// content placed by a position (or dragged in the preview), new areas transparent with the
// expansion colour. Created once; units, position and expansion colour persist.
#include <QDialog>
#include <QImage>
#include <QPoint>

#include <functional>

#include "app/document/ColorPick.h"
#include "core/pixels/Geometry.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumivra {

class TPicSheet;

// The picture in the preview: shows the old content scaled, and hands presses and moves
// (in global coordinates) to the dialog for dragging.
class TCanvasPreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit TCanvasPreviewPicture(QWidget* parent = nullptr);
    void SetPicture(const QImage& img);
    std::function<void(QPoint globalPos)> OnPress, OnDrag, OnRelease;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage FPicture;
};

class TPaperSizeForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewArea = 159;

    explicit TPaperSizeForm(QWidget* parent = nullptr);

    // Opens with the current layer's size, shows the dialog modally and works on OK.
    bool Execute(TPicSheet& doc);
    // What opening does before the dialog shows.
    void Prepare(TPicSheet& doc);
    // "OK": records "Canvas Size" and gives every layer the new canvas.
    void OkClick();
    // The expansion colour swatch's click.
    void ColorClick();

    int NewWidth() const { return FNewWidth; }
    int NewHeight() const { return FNewHeight; }
    TPoint Offset() const { return FOffset; }
    double Scale() const { return FScale; }
    TColor ExpansionColor() const { return FColor; }
    void SetExpansionColor(TColor c);

    QLineEdit* WidthEdit() const { return FWidthEdit; }
    QLineEdit* HeightEdit() const { return FHeightEdit; }
    QComboBox* Units() const { return FUnits; }
    QComboBox* Position() const { return FPosition; }
    QPushButton* ColorButton() const { return FColorButton; }
    QWidget* PreviewPanel() const { return FPanel; }
    TCanvasPreviewPicture* PreviewPicture() const { return FPicture; }
    QLabel* WidthLabel() const { return FWidthLabel; }
    QLabel* HeightLabel() const { return FHeightLabel; }
    QPushButton* OkButton() const { return FOk; }

    // The colour selector; empty: the program's (PickColour).
    TColorPick ColorPick;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool Percents() const;
    void SizeEdited();
    void UnitsChanged();
    void PositionChanged();
    void LayoutPreview();
    void PlacePicture();

    TPicSheet* FDoc = nullptr;
    int FOldWidth = 1, FOldHeight = 1;
    int FNewWidth = 1, FNewHeight = 1;
    TPoint FOffset;
    double FScale = 1.0;
    TColor FColor = clWhite;
    bool FDragging = false;
    QPoint FPressPoint;
    bool FUpdating = false;

    QLabel* FWidthLabel;
    QLabel* FHeightLabel;
    QLineEdit* FWidthEdit;
    QLineEdit* FHeightEdit;
    QComboBox* FUnits;
    QComboBox* FPosition;
    QPushButton* FColorButton;
    QWidget* FArea;
    QWidget* FPanel;
    TCanvasPreviewPicture* FPicture;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
