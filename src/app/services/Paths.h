#pragma once
// Where the editor finds its files: the settings folder, the shipped data (presets, help) and
// the scratch folder.
#include <QString>

namespace lumivra {

// Folder of the settings, toolbar layout and association files: LUMIVRA_CONFIG_DIR when set,
// else $XDG_CONFIG_HOME/lumivra. Created on first use. No trailing separator.
QString ConfigDir();
QString SettingsFilePath();  // ConfigDir() + "/lumivra.ini"
QString BarsFilePath();      // ConfigDir() + "/lumivra.bars"
QString AssociationFilePath();  // ConfigDir() + "/lumivra.db"

// Folder of the executable with a trailing separator.
QString ProgramFolder();
// Folder that holds presets/ and help/: the program folder when they sit beside the program
// (a build tree), else ../share/lumivra/ of an installed copy. Trailing separator.
QString DataFolder();
// $XDG_CACHE_HOME/lumivra/Temp/ (created on first use), trailing separator.
QString TempFolder();

} // namespace lumivra
