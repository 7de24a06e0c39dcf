#pragma once
// The adjustment window: one page per adjustment of the table (contrast and brightness,
// channel intensities, gamma, equalization, rotation, HSL, HSV, lens, wave, bump map,
// morphology, sharpen, user filter), a before/after preview of the working area, OK and
// Cancel. Created once; each page keeps its values between uses.
//
// The preview is computed on a small copy of the working area. Changes of the values are
// gathered by a short timer, so a dragged slider computes only its latest position and the
// window never falls behind.
#include <QDialog>
#include <QMap>
#include <QVector>

#include "core/effects/Adjustments.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;

namespace lumivra {

class TPicSheet;

// One value of a page: a slider and a number box (or a list of choices).
class TAdjustValueRow : public QWidget {
    Q_OBJECT
public:
    TAdjustValueRow(const TAdjustParam& param, QWidget* parent = nullptr);
    double Value() const;
    void SetValue(double v);
    const TAdjustParam& Param() const { return FParam; }
    QSlider* Slider() const { return FSlider; }
    QDoubleSpinBox* Box() const { return FBox; }
    QComboBox* Choices() const { return FChoices; }

signals:
    void Changed();

private:
    TAdjustParam FParam;
    double FScale = 1;
    QSlider* FSlider = nullptr;
    QDoubleSpinBox* FBox = nullptr;
    QComboBox* FChoices = nullptr;
    bool FSyncing = false;
};

class TAdjustForm : public QDialog {
    Q_OBJECT
public:
    explicit TAdjustForm(QWidget* parent = nullptr);

    // Shows the adjustment's page modally over the document's working area (through the
    // prompt service). Returns true on OK; Values() then holds what to apply.
    bool Execute(TPicSheet& doc, const TAdjustment& adjustment, const TAdjustContext& context);
    // What showing does, without the modal loop (tests, Execute).
    void Prepare(TPicSheet& doc, const TAdjustment& adjustment, const TAdjustContext& context);

    TAdjustValues Values() const;
    QList<TAdjustValueRow*> Rows() const;
    const TAdjustment* Current() const { return FCurrent; }
    // Computes the preview now (the timer does it shortly after a change).
    void UpdatePreview();
    QImage BeforeImage() const { return FBeforeImage; }
    QImage AfterImage() const { return FAfterImage; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }
    QPushButton* ResetButton() const { return FReset; }
    QStackedWidget* Pages() const { return FPages; }

    static constexpr int kPreviewSide = 240;

private:
    QWidget* PageFor(const TAdjustment& a);
    void ScheduleUpdate();

    QStackedWidget* FPages = nullptr;
    QMap<QString, QWidget*> FPageOf;  // by caption
    QLabel* FBefore = nullptr;
    QLabel* FAfter = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    QPushButton* FReset = nullptr;
    QTimer* FTimer = nullptr;
    const TAdjustment* FCurrent = nullptr;
    TAdjustContext FContext;
    TLayerBitmap FSource;  // the small copy the preview works on
    QImage FBeforeImage, FAfterImage;
};

} // namespace lumivra
