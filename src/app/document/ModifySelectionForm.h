#pragma once
// The "Modify selection" dialog: grows or contracts the selection by 1..30 pixels with a
// square, with a preview of the outcome. Records nothing; Cancel leaves the selection.
#include <QDialog>

#include "core/pixels/Raster.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace lumivra {

class TLabelValue;
class TPicSheet;

class TModifySElectionForm : public QDialog {
    Q_OBJECT
public:
    explicit TModifySElectionForm(QWidget* parent = nullptr);

    // Starts from the document's selection, shows the dialog modally, and on OK writes the
    // result into the mask. Returns whether OK was chosen.
    bool Execute(TPicSheet& doc);
    void Prepare(TPicSheet& doc);
    // Recomputes the result from the source with the chosen operation and value.
    void UpdateResult();
    void OkClick();

    const TByteMap& Source() const { return FSource; }
    const TByteMap& Result() const { return FResult; }
    QRadioButton* GrowButton() const { return FGrow; }
    QRadioButton* ContractButton() const { return FContract; }
    TLabelValue* Ex() const { return FEx; }
    TLabelValue* Co() const { return FCo; }
    QLabel* Preview() const { return FPreview; }
    QPushButton* OkButton() const { return FOk; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ShowPreview();

    TPicSheet* FDoc = nullptr;
    TByteMap FSource;
    TByteMap FResult;
    QLabel* FPreview;
    QRadioButton* FGrow;
    QRadioButton* FContract;
    TLabelValue* FEx;
    TLabelValue* FCo;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
