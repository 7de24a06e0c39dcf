#pragma once
// The adjustment and filter commands of the Image and Filters menus and their toolbar
// ("Adjustments"): each runs its entry of the adjustment table (core/effects/Adjustments.h)
// on the active document.
namespace lumivra {

class TMainForm;

void BindAdjustCommands(TMainForm& form);

} // namespace lumivra
