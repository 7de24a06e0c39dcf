/*
 * Builds the main form's secondary windows once and ties them to it through command handlers and
 * callbacks. A command shows its window; when a picture is picked there, the window's OnOpen hands
 * the name to one shared function that calls the form's OpenPicture. Changed preferences go from
 * the options window into the form's settings and from there to the open tabs.
 */
#include "app/windows/WindowsCommands.h"

#include <QListWidget>
#include <QTabWidget>

#include "app/document/PicSheetTab.h"
#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "app/windows/AboutForm.h"
#include "app/windows/LoadFromUrlForm.h"
#include "app/windows/NotesForm.h"
#include "app/windows/OptionsForm.h"
#include "app/windows/PictureBrowser.h"
#include "app/windows/RecentFilesForm.h"

namespace lumivra {

// Tabs that are not a TPicSheetTab come back null from the cast and are skipped. The main window
// is refreshed once, after the loop.
void ApplyPreferences(TMainForm& form) {
    for (int i = 0; i < form.Tabs()->count(); ++i)
        if (auto* tab = qobject_cast<TPicSheetTab*>(form.Tabs()->widget(i))) tab->ApplySettings(form.Settings());
    form.RefreshMainWindow();
}

void BindWindowsCommands(TMainForm& form) {
    auto* options = new TOptionsForm(&form);
    auto* browser = new TPBForm(&form);
    auto* notes = new TNotesForm(&form);
    auto* recent = new TRecForm(&form);
    auto* url = new TURLForm(&form);
    auto* about = new TAboutForm(&form);
    auto open = [&form](const QString& name) {
        if (!name.isEmpty()) form.OpenPicture(name);
    };

    form.SetCommandHandler(QStringLiteral("Tools|Options.."), [&form, options] {
        if (options->ShowOptions(form.Settings())) ApplyPreferences(form);
    });

    // "Open" before any picture is chosen hands an empty name, which opens nothing.
    browser->OnOpen = open;
    form.SetCommandHandler(QStringLiteral("Tools|Picture Browser.."),
                           [&form, browser] { browser->ShowBrowser(form.Settings().OpenPath); });

    notes->OnOpen = open;
    form.SetCommandHandler(QStringLiteral("Tools|Notes.."), [notes] { notes->Execute(); });

    recent->OnOpen = open;
    // Walks from the last row down because takeItem shifts the rows after the one removed: with
    // matches at rows 1 and 2, going upwards would skip the second. takeItem also gives up
    // ownership, hence the delete.
    recent->OnDropped = [&form](const QString& path) {
        // The File menu's strip loses the picture too.
        if (QListWidget* strip = form.RecentStripWidget())
            for (int i = strip->count() - 1; i >= 0; --i)
                if (strip->item(i)->data(Qt::UserRole).toString() == path) delete strip->takeItem(i);
    };
    form.OnShowRecentFiles = [&form, recent] { recent->ShowRecentFiles(form.RecentStrip()); };

    form.SetCommandHandler(QStringLiteral("File|Open From URL"), [&form, url] {
        if (!url->Execute()) return;
        RunCommand([&] { OpenFromAddress(url->Address(), [&form](const QString& a) { return form.OpenPicture(a); }); });
    });

    form.SetCommandHandler(QStringLiteral("Help|About.."), [about] { about->Execute(); });
}

} // namespace lumivra
