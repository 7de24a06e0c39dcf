#pragma once
// The commands that open the effect dialogs: every filter-dialog command of the effect
// table (FilterCommands() in core/effects/BitmapFX.h), "Advanced Noise Remove..", both
// "Curves.." commands, "Calculations.." and "Tile..".
namespace lumivra {

class TMainForm;
class TZenthCurve;

// Gives the commands their handlers and hints; the dialogs are created once, as children
// of the form.
void BindFilterCommands(TMainForm& form);

// The main window's curve: the identity at start-up, edited by "Tools|Managers|Curves..",
// the starting point of "Image|Adjust|Curves..". Lives as long as the form.
TZenthCurve& MainCurve(TMainForm& form);

} // namespace lumivra
