#pragma once
// The "Notes" window: stock pictures that ship in one folder per theme under
// presets/notes/, shown as thumbnails; OK opens the chosen one.
#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;

namespace lumivra {

class TThumbnailView;

class TNotesForm : public QDialog {
    Q_OBJECT
public:
    // notesFolder: the folder that holds the theme folders (the data folder's
    // "presets/notes/" when empty).
    explicit TNotesForm(QWidget* parent = nullptr, const QString& notesFolder = QString());

    static QStringList Themes();  // "Animals", "Fireworks", "Flowers", "Underwater", "Views"
    QString ThemeFolder(const QString& theme) const;
    // Refills the thumbnails from the selected theme's folder.
    void FillThumbnails();
    void SelectTheme(const QString& theme);
    // Shows the window modally; on OK with a picture chosen, OnOpen receives its file.
    bool Execute();
    void OkClick();

    std::function<void(const QString&)> OnOpen;

    QComboBox* ThemeList() const { return FThemes; }
    TThumbnailView* Thumbnails() const { return FMV; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

private:
    QString FNotesFolder;
    QString FChosen;
    QComboBox* FThemes;
    TThumbnailView* FMV;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
