#pragma once
// The "Recent Files" window: the recently opened pictures, one full path a line with a small
// picture in front; OK opens the chosen one.
#include <QDialog>
#include <QSet>

#include <functional>

class QListWidget;
class QPushButton;

namespace lumivra {

class TRecForm : public QDialog {
    Q_OBJECT
public:
    explicit TRecForm(QWidget* parent = nullptr);

    // Fills the list with the strip's paths in strip order (less the files found missing
    // before) and shows the window modally. On OK, OnOpen receives the chosen path.
    bool ShowRecentFiles(const QStringList& strip);
    void Fill(const QStringList& strip);
    // OK: with no line chosen nothing happens; a file that no longer exists is reported and
    // dropped from the list (the window stays open); else the window closes with OK.
    void OkClick();
    QStringList Lines() const;

    std::function<void(const QString&)> OnOpen;
    // Told of a path dropped because its file is gone.
    std::function<void(const QString&)> OnDropped;

    QListWidget* List() const { return FList; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }
    // The small picture drawn in front of every line.
    static QPixmap ItemIcon();

private:
    QListWidget* FList;
    QPushButton* FOk;
    QPushButton* FCancel;
    QSet<QString> FDropped;
    QString FChosen;
};

} // namespace lumivra
