#pragma once
// "File|Save for Web" and the multi-image save options window of the main window.
namespace lumivra {

class TMainForm;

// Makes the Save for Web and multi-image windows (once; they keep their settings) and binds
// "File|Save for Web" to the active picture's current layer.
void BindWebSaveCommands(TMainForm& form);

} // namespace lumivra
