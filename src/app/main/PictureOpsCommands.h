#pragma once
// The picture commands of the Edit, Image and Selection menus: clipboard, image and canvas
// size, and the selection commands with their dialogs.
namespace lumivra {

class TMainForm;

// Gives the commands their handlers; the dialogs are created once, as children of the form.
void BindPictureOpsCommands(TMainForm& form);

} // namespace lumivra
