#pragma once
// The "Open From Url" window: asks for a web address; the edit keeps the last text.
#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace lumivra {

class TURLForm : public QDialog {
    Q_OBJECT
public:
    explicit TURLForm(QWidget* parent = nullptr);
    // Shows the window modally; returns the trimmed address on "Open", nothing on Cancel.
    bool Execute();
    QString Address() const;

    QLineEdit* Edit() const { return FEdit; }
    QPushButton* OpenButton() const { return FOpen; }
    QPushButton* CancelButton() const { return FCancel; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* FEdit;
    QPushButton* FOpen;
    QPushButton* FCancel;
};

// What "Open From URL" does with the address: web addresses and existing files go to the
// open routine (which reads only http and https); anything else is refused with a message.
// An empty address does nothing.
void OpenFromAddress(const QString& address, const std::function<bool(const QString&)>& open);

} // namespace lumivra
