#pragma once
// The painting side of the main window: the brush and gradient editors (made once, at
// start-up), "Tools|Managers|Brushes..", "Tools|Managers|Gradients.." and the editors' part
// of "Tools|Managers|Reload", and the brush following the foreground colour.
namespace lumivra {

class TMainForm;
class TbrushEditForm;
class TGrEditForm;

void BindPaintCommands(TMainForm& form);

TGrEditForm& GradientEditor(TMainForm& form);
TbrushEditForm& BrushEditor(TMainForm& form);

// The brush editor ("Brushes..", a click on the brush preview): on OK the edited brush
// becomes the main brush, its "Opacity:" the main window's "iAlpha", and the brush preview is
// drawn again.
void EditMainBrush(TMainForm& form);
// The gradient editor with the Gradient tool's gradient: on OK the tool's gradient takes the
// edited one and the options bar's picture is drawn again. From the options bar's picture
// (setsBrushLength) the main brush's gradient length also becomes 100; "Gradients.." leaves
// the brush alone.
void EditMainGradient(TMainForm& form, bool setsBrushLength);

} // namespace lumivra
