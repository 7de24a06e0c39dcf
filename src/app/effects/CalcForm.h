#pragma once
// TCalcForm ("Calculations"): the current layer as four grey channel pictures (red, green,
// blue, alpha), mixed by a 4 x 4 matrix of real numbers ("Apply transformation"), imported
// from or exported to picture files, and written back into the whole layer on OK. The
// command records "Calculations" first; any close without OK steps the history back.
#include <QDialog>

#include <array>

#include "core/effects/Calculations.h"

class QLineEdit;
class QPushButton;

namespace lumivra {

class TPicSheet;
class TPreviewView;

class TCalcForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kViewSize = 120;

    explicit TCalcForm(QWidget* parent = nullptr);

    // Fills the channels from the document's current layer and shows the dialog; returns
    // the modal result. Any result but Accepted steps the history back once.
    int Execute(TPicSheet& doc);

    // "Apply transformation": reads the matrix and mixes the channels. A matrix entry that
    // is not a number shows the conversion error and changes no channel.
    void ApplyClick();
    void OkClick();
    // Channel k (0 red .. 3 alpha) to a picture file / from a picture file of the layer's size.
    void ExportChannel(int k);
    void ImportChannel(int k);

    QLineEdit* Entry(int i, int j) const { return FEntries[std::size_t(i * 4 + j)]; }  // e(i+1)(j+1)
    const TChannelSet& Channels() const { return FChannels; }
    TPreviewView* View(int k) const { return FViews[std::size_t(k)]; }
    QPushButton* ExportLabel(int k) const { return FExport[std::size_t(k)]; }
    QPushButton* ImportLabel(int k) const { return FImport[std::size_t(k)]; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* ApplyButton() const { return FApply; }

private:
    void ShowChannel(int k);

    TPicSheet* FDoc = nullptr;
    TChannelSet FChannels;
    std::array<TPreviewView*, 4> FViews{};
    std::array<QLineEdit*, 16> FEntries{};
    std::array<QPushButton*, 4> FExport{};
    std::array<QPushButton*, 4> FImport{};
    QPushButton* FOk;
    QPushButton* FCancel;
    QPushButton* FApply;
};

} // namespace lumivra
