#pragma once
// The Image Size dialog: resamples the layers of the active picture to a new size, given in
// pixels or percents, with one of the twelve resampling filters, on all layers or only the
// current one. Created once; the units, the filter and the "Apply to" choice persist.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lumivra {

class TPicSheet;

class TSizeForm : public QDialog {
    Q_OBJECT
public:
    explicit TSizeForm(QWidget* parent = nullptr);

    // Reads the document's current layer, shows the dialog modally and works on OK.
    // Returns whether the picture was resized.
    bool Execute(TPicSheet& doc);
    // What showing the dialog does: the old size, the labels and the edits.
    void Prepare(TPicSheet& doc);
    // "OK": records "Resize", checks the size (showing "Size cannot be zero!" and staying
    // open when a side is 0 or less) and resamples.
    void OkClick();

    QComboBox* Units() const { return FUnits; }
    QLineEdit* WidthEdit() const { return FWidthEdit; }
    QLineEdit* HeightEdit() const { return FHeightEdit; }
    QCheckBox* SaveProportion() const { return FProportion; }
    QGroupBox* CurrentSizeGroup() const { return FCurrentGroup; }
    QGroupBox* ApplyToGroup() const { return FApplyGroup; }
    QRadioButton* AllLayers() const { return FAllLayers; }
    QRadioButton* CurrentLayer() const { return FCurrentLayer; }
    QComboBox* Method() const { return FMethod; }
    QLabel* WidthLabel() const { return FWidthLabel; }
    QLabel* HeightLabel() const { return FHeightLabel; }
    QPushButton* OkButton() const { return FOk; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool Percents() const;
    void ResetEdits();
    void WidthEdited(const QString& text);
    void HeightEdited(const QString& text);

    TPicSheet* FDoc = nullptr;
    int FOldWidth = 0, FOldHeight = 0;
    QGroupBox* FCurrentGroup;
    QLabel* FWidthLabel;
    QLabel* FHeightLabel;
    QComboBox* FUnits;
    QLineEdit* FWidthEdit;
    QLineEdit* FHeightEdit;
    QCheckBox* FProportion;
    QGroupBox* FApplyGroup;
    QRadioButton* FAllLayers;
    QRadioButton* FCurrentLayer;
    QComboBox* FMethod;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
