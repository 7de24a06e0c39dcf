#pragma once
// TNRForm ("Advanced Noise Removing"): the edge-preserving noise removal with a preview of
// the whole picture. The picture and its edge image are taken when the dialog opens; every
// change of "Intensive:" or "Radius:" filters the picture again off the GUI thread (with
// progress in the status bar). OK records "Noise remove" and writes the filtered picture
// into the current layer where the selection selects; Cancel records nothing.
#include <QDialog>

#include <memory>

#include "core/pixels/Raster.h"

class QPushButton;

namespace lumivra {

class TLabelValue;
class TPicSheet;
class TPreviewView;
class TPreviewWorker;

class TNRForm : public QDialog {
    Q_OBJECT
public:
    explicit TNRForm(QWidget* parent = nullptr);
    ~TNRForm() override;

    // Returns the modal result; on Accepted the document holds the result.
    int Execute(TPicSheet& doc);

    TLabelValue* Intensive() const { return FIntensive; }
    TLabelValue* Radius() const { return FRadius; }
    TPreviewView* Im1() const { return FIm1; }
    TPreviewView* Im2() const { return FIm2; }
    QPushButton* OkButton() const { return FOk; }
    const TRaster& Result() const { return FResult; }
    void WaitPreview();

    void OkClick();
    void reject() override;

private:
    void UpdatePreview();

    TPicSheet* FDoc = nullptr;
    bool FRunning = false;
    bool FCancelled = false;
    std::shared_ptr<const TRaster> FPicture;
    std::shared_ptr<const TRaster> FEdges;
    TRaster FResult;
    TPreviewWorker* FWorker;
    TLabelValue* FIntensive;
    TLabelValue* FRadius;
    TPreviewView* FIm1;
    TPreviewView* FIm2;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
