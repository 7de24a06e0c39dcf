#pragma once
// The New picture dialog: name, a preset list, units, size, resolution and background, with
// a memory estimate that follows the values every 100 ms while the dialog is shown.
#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumivra {

class TNewPictureForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewPictureForm(QWidget* parent = nullptr);

    QString Name() const;
    qint64 PictureWidth() const { return FWidth; }
    qint64 PictureHeight() const { return FHeight; }
    qint64 Resolution() const { return FResolution; }
    bool Transparent() const;

    // The estimate for a picture of width x height at a resolution: kilobytes = round(res^2 x
    // w x h / 1024) x 3, once more with a transparent background; "N Kb" up to 1024, else
    // "N.NN Mb".
    static QString MemoryEstimate(qint64 width, qint64 height, qint64 resolution, bool transparent);
    // A size text as a number: at most 10 characters, all digits; anything else is 0.
    static qint64 TextValue(const QString& text);
    // The size edits' key filter: whether ch may be typed into text at the caret; "." becomes ",".
    static bool FilterKey(const QString& text, int caret, QChar& ch);
    // The key filter of the size edits as an event filter: true when the key press on a line
    // edit is consumed (refused, or typed as another character). Shared by the size dialogs.
    static bool FilterEditKey(QObject* watched, QEvent* e);

    // Re-reads the values and updates "Memory Used:" (what the timer does).
    void UpdateEstimate();
    // Chooses a preset by its caption.
    void ChoosePreset(const QString& caption);

    QLineEdit* NameEdit() const { return FName; }
    QComboBox* Presets() const { return FPresets; }
    QComboBox* Units() const { return FUnits; }
    QLineEdit* WidthEdit() const { return FWidthEdit; }
    QLineEdit* HeightEdit() const { return FHeightEdit; }
    QLineEdit* ResolutionEdit() const { return FResEdit; }
    QComboBox* Background() const { return FBackground; }
    QLabel* MemoryLabel() const { return FMemory; }
    QPushButton* CreateButton() const { return FCreate; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PresetChosen(int index);
    void UnitsChanged(int index);

    QLineEdit* FName;
    QComboBox* FPresets;
    QComboBox* FUnits;
    QLineEdit* FWidthEdit;
    QLineEdit* FHeightEdit;
    QLineEdit* FResEdit;
    QComboBox* FBackground;
    QLabel* FMemory;
    QPushButton* FCreate;
    QPushButton* FCancel;
    QTimer FTimer;
    qint64 FWidth = 400, FHeight = 300, FResolution = 1;
    int FClipboardWidth = 0, FClipboardHeight = 0;
    bool FChoosing = false;
};

} // namespace lumivra
