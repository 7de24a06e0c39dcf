#pragma once
// The program on the Linux desktop: its desktop entry "lumivra.desktop" with an icon in the
// user's data folder, a MIME package for the extensions the desktop's database lacks, and
// the default-application pass of the Options window over the user's mimeapps.list.
#include <QImage>
#include <QString>

#include <vector>

#include "core/desktop/FileAssociations.h"

namespace lumivra {

inline constexpr const char* kDesktopId = "lumivra.desktop";

// $XDG_DATA_HOME/applications and $XDG_CONFIG_HOME/mimeapps.list (their usual places when
// the variables are unset).
QString UserApplicationsFolder();
QString UserMimeAppsList();
// The files of the pass: the user's mimeapps.list, the association file beside the settings,
// and the desktop-entry folders in the order the desktop searches them.
TAssociationFiles DesktopAssociationFiles();

// One argument of a desktop entry's Exec key: quoted when it holds a reserved character,
// with the escapes the desktop entry format asks for. A line break cannot be written there
// and throws ELumivraError.
QString DesktopExecArgument(const QString& arg);
// The entry's text for the program file, its icon file and the MIME types it declares.
QString DesktopEntryText(const QString& program, const QString& iconFile, const QStringList& mimeTypes);
// The program's icon (our own drawing), size x size.
QImage ProgramIcon(int size);

// Writes the desktop entry (declaring the MIME types of the file types flagged), its icon and
// the MIME package when they differ from what is there; returns whether anything changed.
bool InstallDesktopEntry(const std::vector<bool>& types);

// The file types the program holds now (one flag per type of FileTypes()).
std::vector<bool> CurrentFileAssociations();
// Installs the entry when a type is to be taken, runs the pass, declares in the entry exactly
// the types the program then holds (so that a type given back does not fall to the program as
// the only one declaring it), then lets the desktop rebuild its caches
// (update-desktop-database, update-mime-database) where they are installed.
std::vector<TAssociationChange> ApplyFileAssociations(const std::vector<bool>& checked);

} // namespace lumivra
