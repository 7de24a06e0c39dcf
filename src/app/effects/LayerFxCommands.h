#pragma once
// "Layers|Layer effects.." and "Filters|Render|Lens Flare..": the layer effects dialog and
// the lens flare window on the active document.
namespace lumivra {

class TMainForm;

// Gives the two commands their handlers; both windows are created now, as children of the
// form, and keep their settings for the rest of the run.
void BindLayerFxCommands(TMainForm& form);

} // namespace lumivra
