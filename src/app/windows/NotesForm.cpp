/*
 * Offers stock pictures by theme and passes the chosen file to OnOpen. The theme list drives the
 * thumbnails: a change of its index refills them from that theme's folder. OK and the activation
 * of a thumbnail both end in OkClick, which records the selected file in FChosen and closes the
 * window; Execute then calls OnOpen.
 */
#include "app/windows/NotesForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/DialogButtons.h"
#include "app/services/Paths.h"
#include "app/services/Prompt.h"
#include "app/windows/Thumbnails.h"

namespace lumivra {

// The names serve as list captions and as folder names, so a change here must be matched on disk.
QStringList TNotesForm::Themes() {
    return {QStringLiteral("Animals"), QStringLiteral("Fireworks"), QStringLiteral("Flowers"),
            QStringLiteral("Underwater"), QStringLiteral("Views")};
}

TNotesForm::TNotesForm(QWidget* parent, const QString& notesFolder) : QDialog(parent), FNotesFolder(notesFolder) {
    setObjectName(QStringLiteral("NotesForm"));
    setWindowTitle(QStringLiteral("Notes"));
    setFixedSize(580, 372);
    if (FNotesFolder.isEmpty()) FNotesFolder = DataFolder() + QStringLiteral("presets/notes/");
    // ThemeFolder simply joins the two strings, so the folder has to end in a slash.
    if (!FNotesFolder.endsWith(QLatin1Char('/'))) FNotesFolder += QLatin1Char('/');

    FThemes = new QComboBox;
    FThemes->setObjectName(QStringLiteral("ComboBoxEx1"));
    FThemes->setIconSize(QSize(16, 16));
    for (const QString& theme : Themes()) {
        // The theme's first picture, small, as its icon.
        const QFileInfoList files = PictureFilesOf(ThemeFolder(theme));
        // The transparent icon stays when the theme has no picture or its picture cannot be read.
        QPixmap icon(16, 16);
        icon.fill(Qt::transparent);
        if (!files.isEmpty()) {
            const QImage img = LoadScaledPicture(files.first().absoluteFilePath(), 64, true);
            // The picture is scaled to cover the square and cut from its top left: 64 x 48 becomes
            // about 21 x 16, of which the left 16 columns stay.
            if (!img.isNull())
                icon = QPixmap::fromImage(img.scaled(16, 16, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                              .copy(0, 0, 16, 16));
        }
        FThemes->addItem(QIcon(icon), theme);
    }

    TThumbnailStyle style;
    style.Border = 10;
    style.Frame = 3;
    style.FrameColor = Qt::blue;
    style.BlackBorder = true;
    style.Captions = false;
    style.CellHeightPercent = 75;  // the pictures are landscapes
    FMV = new TThumbnailView(style);
    FMV->setObjectName(QStringLiteral("MV"));
    FMV->SetColumns(3);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Theme:")));
    top->addWidget(FThemes, 1);
    layout->addLayout(top);
    layout->addWidget(FMV, 1);
    layout->addLayout(OkCancelRow(FOk, FCancel));
    FOk->setObjectName(QStringLiteral("Button1"));
    FCancel->setObjectName(QStringLiteral("Button2"));
    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the list is filled, as the first item added becomes the current one and
    // would otherwise fill the thumbnails too early.
    connect(FThemes, &QComboBox::currentIndexChanged, this, [this] { FillThumbnails(); });
    FMV->OnActivate = [this](int) { OkClick(); };

    FThemes->setCurrentIndex(0);
    // Index 0 is already current, so the line above sends no change signal and the first fill is
    // made here.
    FillThumbnails();
}

QString TNotesForm::ThemeFolder(const QString& theme) const { return FNotesFolder + theme; }

void TNotesForm::FillThumbnails() {
    if (FThemes->currentIndex() < 0)
        FMV->Clear();
    else
        FMV->SetFolder(ThemeFolder(FThemes->currentText()));
}

// A name not in the list gives index -1, which empties the thumbnails.
void TNotesForm::SelectTheme(const QString& theme) { FThemes->setCurrentIndex(FThemes->findText(theme)); }

bool TNotesForm::Execute() {
    if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
    // Forgets the pick of an earlier run, so that it cannot be opened again.
    FChosen.clear();
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    // The picture opens once the window is gone.
    if (ok && !FChosen.isEmpty() && OnOpen) OnOpen(FChosen);
    // True also when OK was pressed with no picture selected.
    return ok;
}

void TNotesForm::OkClick() {
    FChosen = FMV->SelectedFile();
    accept();
}

} // namespace lumivra
