#pragma once
// "Set As Desktop WallPaper": the picture's file becomes the desktop's wallpaper, not
// tiled, through the desktop's own settings tool:
//   GNOME and its relatives (Unity, Budgie, Pantheon, ...): gsettings, org.gnome.desktop.background
//   Cinnamon: gsettings, org.cinnamon.desktop.background
//   MATE: gsettings, org.mate.background
//   KDE Plasma: plasma-apply-wallpaperimage
//   XFCE: xfconf-query, every monitor's and workspace's backdrop
//   LXQt: pcmanfm-qt; LXDE: pcmanfm
// The desktop is told by XDG_CURRENT_DESKTOP. The tools run as programs with argument lists
// (no shell), so a file name cannot change what runs.
#include <QString>
#include <QStringList>

#include <functional>

namespace lumivra {

class TMainForm;

// Runs program with args; returns the exit code (-1 when it could not be started) and puts
// what it printed on stdout into output when given.
using TCommandRunner = std::function<int(const QString& program, const QStringList& args, QString* output)>;
TCommandRunner DefaultCommandRunner();

// A GVariant text literal of a string, as gsettings reads its values.
QString GVariantString(const QString& text);

// Sets file (an absolute path) as the wallpaper of the desktop named by desktopNames (the
// value of XDG_CURRENT_DESKTOP). Throws ELumivraError naming what was tried when no known
// desktop is found or its tool fails.
void SetDesktopWallpaper(const QString& file, const QString& desktopNames, const TCommandRunner& run);

// The whole command on the active document: a changed picture, or one that is not a file
// (new, scanned, captured, from the web), goes through "Save as" first and the file chosen
// there is used; cancelling that stops the command.
void SetActiveAsWallpaper(TMainForm& form, const TCommandRunner& run = DefaultCommandRunner(),
                          const QString& desktopNames = QString());

} // namespace lumivra
