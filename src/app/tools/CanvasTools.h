#pragma once
// Binding the canvas tools to the main window: every document page gets a tool router
// whose environment is the main window's tool options and colours.
namespace lumivra {

class TMainForm;
class TPicSheetTab;

// Gives a new document page its tool router.
void AttachCanvasTools(TMainForm& form, TPicSheetTab& tab);

} // namespace lumivra
