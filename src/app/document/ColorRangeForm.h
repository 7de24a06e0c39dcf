#pragma once
// The "Color Range Selection" dialog: selects the pixels closer than a range to any of up
// to 16 chosen colours (sum of absolute channel differences). The colours and the range
// stay for the next opening.
#include <QDialog>

#include <vector>

#include "app/document/ColorPick.h"
#include "core/pixels/Raster.h"

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace lumivra {

class TLabelValue;
class TPicSheet;

class TClrRangeFrm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxColours = 16;
    static constexpr int kSwatchHeight = 20;

    explicit TClrRangeFrm(QWidget* parent = nullptr);

    // The "Color Range.." command: records "Color Range", shows the dialog on a copy of the
    // current layer's picture; OK selects the result, any other close steps the history back.
    bool Execute(TPicSheet& doc);
    // Takes the picture and computes the result from the colours and range held.
    void Prepare(TPicSheet& doc);
    void OkClick();

    // The plus picture (`Image1`): a new colour from the picker, up to 16.
    void AddColour();
    // The minus picture (`Image2`): drops the last colour.
    void RemoveColour();
    // A click on swatch i: changes its colour.
    void SwatchClick(int i);
    void UpdateResult();

    std::vector<TColor> Colours() const;
    int ColourCount() const { return FCount; }
    const TByteMap& Result() const { return FResult; }
    TLabelValue* Range() const { return FRange; }
    QToolButton* PlusButton() const { return FPlus; }
    QToolButton* MinusButton() const { return FMinus; }
    QPushButton* Swatch(int i) const { return FSwatches[std::size_t(i)]; }
    QLabel* Preview() const { return FPreview; }
    QPushButton* OkButton() const { return FOk; }

    // The colour selector; empty: the program's (PickColour).
    TColorPick ColorPick;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool Pick(TColor& c);
    void SetSwatch(int i, TColor c, bool shown);
    void ShowPreview();

    TPicSheet* FDoc = nullptr;
    TRaster FPicture;
    TByteMap FResult;
    bool FShowResult = false;
    TColor FColours[kMaxColours] = {};
    int FCount = 0;
    QLabel* FPreview;
    TLabelValue* FRange;
    QToolButton* FPlus;
    QToolButton* FMinus;
    QWidget* FSwatchBox;
    std::vector<QPushButton*> FSwatches;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
