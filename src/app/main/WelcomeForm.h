#pragma once
// The welcome screen: a borderless window centred on the screen with four actions and the
// check box "Dont show this dialog in the future".
#include <QDialog>

class QCheckBox;
class QToolButton;

namespace lumivra {

class TWelcomeForm : public QDialog {
    Q_OBJECT
public:
    enum class TAction { None, Create, Open, Recent, Help };

    explicit TWelcomeForm(QWidget* parent = nullptr);
    // Clears the last choice before the screen is shown again.
    void Reset() { FChoice = TAction::None; }
    TAction Choice() const { return FChoice; }
    bool DontShowAgain() const;
    // Chooses an action as a click on it does.
    void Choose(TAction a);
    QCheckBox* CheckBox() const { return FCheck; }
    QToolButton* ActionButton(TAction a) const;

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TAction FChoice = TAction::None;
    QCheckBox* FCheck;
    QToolButton* FButtons[4];
};

} // namespace lumivra
