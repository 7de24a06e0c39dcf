#pragma once
// The pixel preview panel: small pictures (at most 128 x 128, icons and the like) shown
// resampled to one of the list's sizes with one of the twelve resampling filters, over a
// background colour the user chooses.
#include <QWidget>

#include "core/pixels/Colour.h"
#include "core/pixels/Raster.h"
#include "core/pixels/Resample.h"

class QComboBox;
class QPushButton;

namespace lumivra {

class TPicSheet;

// Pictures larger than this on either side leave the preview as it is.
constexpr int kPixelPreviewMaxSide = 128;
// The background at start: the neutral grey the canvas uses around pictures by default.
constexpr TColor kPixelPreviewBackground = 0x808080;

class TPixelPreviewBox : public QWidget {
    Q_OBJECT
public:
    explicit TPixelPreviewBox(QWidget* parent = nullptr);
    void SetPicture(TLayerBitmap picture);
    const TLayerBitmap& Picture() const { return FPicture; }
    void SetBackground(TColor c);
    TColor Background() const { return FBackground; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TLayerBitmap FPicture;
    TColor FBackground = kPixelPreviewBackground;
};

class TPixelPreview : public QWidget {
    Q_OBJECT
public:
    explicit TPixelPreview(QWidget* parent = nullptr);

    // Resamples the document's current layer into the preview with the chosen size and
    // method, when it is small enough; nullptr disables the panel (the preview stays).
    void Refresh(TPicSheet* doc);

    // The preview size of the size list's position (16 .. 128).
    int PreviewSide() const;
    // The filter of the "Method" list's position.
    TResampleFilter Method() const;
    // "Color": asks for the background colour; OK sets it. Repaints either way.
    void ChooseBackground();

    TPixelPreviewBox* Box() const { return FBox; }
    QComboBox* SizeList() const { return FSizes; }
    QComboBox* MethodList() const { return FMethod; }
    QPushButton* ColorButton() const { return FColor; }

private:
    void ShowColour();

    TPixelPreviewBox* FBox;
    QComboBox* FSizes;
    QComboBox* FMethod;
    QPushButton* FColor;
};

} // namespace lumivra
