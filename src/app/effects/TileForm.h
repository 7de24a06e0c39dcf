#pragma once
// TTileForm ("Tile Image"): repeats the current layer a number of times across and down,
// optionally made seamless first. The command records "Tile" first; any close without OK
// steps the history back.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lumivra {

class TPicSheet;

class TTileForm : public QDialog {
    Q_OBJECT
public:
    explicit TTileForm(QWidget* parent = nullptr);

    // Returns the modal result; any result but Accepted steps the history back once.
    int Execute(TPicSheet& doc);
    // Reads the counts and tiles; a count that is not an integer (or below 1) shows the
    // error and the dialog stays open.
    void OkClick();

    QLineEdit* Horizontal() const { return FEdit1; }
    QLineEdit* Vertical() const { return FEdit2; }
    QCheckBox* Seamless() const { return FSeamless; }
    QPushButton* OkButton() const { return FOk; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TPicSheet* FDoc = nullptr;
    QLineEdit* FEdit1;
    QLineEdit* FEdit2;
    QCheckBox* FSeamless;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
