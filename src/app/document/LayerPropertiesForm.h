#pragma once
// TLPForm, the "Layer Properties" dialog: the current layer's name, its opacity (shown as
// "Transparency") and its blend mode. OK gives the layer the three values; Cancel changes
// nothing. Records no history.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumivra {

class TLabelValue;
class TPicSheet;
struct TLayer;

class TLPForm : public QDialog {
    Q_OBJECT
public:
    explicit TLPForm(QWidget* parent = nullptr);

    // Fills the dialog from the current layer and shows it modally; on OK the layer takes
    // the edited values and the view and the panels are refreshed. Returns whether OK was
    // chosen.
    bool Execute(TPicSheet& doc);
    // Fills the fields from a layer.
    void Prepare(const TLayer& layer);

    QLineEdit* Edit1() const { return FEdit1; }
    TLabelValue* lvAlpha() const { return FAlpha; }
    QComboBox* cbMode() const { return FMode; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

private:
    QLineEdit* FEdit1;
    TLabelValue* FAlpha;
    QComboBox* FMode;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
