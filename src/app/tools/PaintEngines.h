#pragma once
// The painting engines the main window owns: the brush of the Brush tool and the gradient of
// the Gradient tool. They live in a holder object, a child of the main window, made on
// first use; the tools reach them through the tool environment, the options bar and the
// editors through these functions.
#include <QString>

namespace lumivra {

class TMainForm;
class TZenthBrush;
class TZenthGradient;

TZenthBrush& MainBrush(TMainForm& form);
TZenthGradient& MainGradient(TMainForm& form);

// The preset folders, with a trailing slash.
QString BrushPresetsFolder();
QString GradientPresetsFolder();

// A brush as the program makes one: mode "Color", the presets folder, tip "00.jpg" of it
// (or the first tip there, or a plain round tip when the folder holds none), tinted with
// colour. A tip that cannot be read leaves the round tip, without a message: this runs at
// start-up.
void PrepareStartBrush(TZenthBrush& brush, unsigned colour);

} // namespace lumivra
