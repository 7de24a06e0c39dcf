#pragma once
// The auxiliary windows' commands: "Options..", "Notes..", "Picture Browser..",
// "Open From URL", "About.." and the welcome screen's recent files.
namespace lumivra {

class TMainForm;

// Creates the windows (children of the form, kept until it goes) and gives the commands
// their handlers.
void BindWindowsCommands(TMainForm& form);
// Brings every open picture's view and the side panels in line with the preferences.
void ApplyPreferences(TMainForm& form);

} // namespace lumivra
