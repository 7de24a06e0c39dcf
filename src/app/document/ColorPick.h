#pragma once
// How the picture dialogs ask for a colour: a function that opens the program's colour
// selector with a colour and a prompt, and returns true (with the colour changed) on OK.
// Tests set their own; the default uses the program's colour selector once the main window
// installs it (SetColorPickHook), and the system colour dialog until then.
#include <QString>

#include <functional>

#include "core/pixels/Colour.h"

namespace lumivra {

using TColorPick = std::function<bool(TColor& colour, const QString& prompt)>;

// The program-wide colour selector the dialogs use when they have no hook of their own.
void SetColorPickHook(TColorPick pick);
bool PickColour(TColor& colour, const QString& prompt);

} // namespace lumivra
