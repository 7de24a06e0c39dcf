/*
 * Applies layer edits to a document and tells the rest of the program about them. Commands that
 * add, remove, reorder or flatten layers record their history entry before touching the stack,
 * because the entry has to hold the layers as they were. Finish then reports the whole picture as
 * changed, while the opacity and blend mode setters report just the layer's rectangle.
 */
#include "core/picture/LayerCommands.h"

#include <algorithm>

#include "core/picture/BlendModes.h"

namespace lumivra {

namespace {

void Finish(TPicSheet& doc) {
    // Changed() comes first so that the version and the Modified flag are already up to date when
    // the window refreshes.
    doc.Changed();
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

} // namespace

int CreateWhiteLayer(TPicSheet& doc) {
    doc.RecordAction("Create Layer", false);
    const int i = doc.Pic.Layers.Add();
    Finish(doc);
    return i;
}

int CreateTransparentLayer(TPicSheet& doc) {
    doc.RecordAction("create Layer", false);
    const int i = doc.Pic.Layers.Add();
    doc.Pic.Layers[i].Bitmap.Alpha.FillBytes(0);
    Finish(doc);
    return i;
}

int CreateLayerFromSelection(TPicSheet& doc) {
    doc.RecordAction("Layer Create", false);
    const int i = doc.Pic.LayerFromSelection();
    Finish(doc);
    return i;
}

void DeleteLayer(TPicSheet& doc) {
    doc.RecordAction("Layer Delete", false);
    // When Remove refuses, Changed() is not called, so the version still matches the entry just
    // recorded and an immediate Undo has no picture change to report.
    if (doc.Pic.Layers.Remove(doc.Pic.Layers.CurrentIndex()))
        Finish(doc);
    else if (doc.Host())
        doc.Host()->RefreshMainWindow();
}

void MoveLayerUp(TPicSheet& doc) {
    doc.RecordAction("Layers Move", false);
    const int i = doc.Pic.Layers.CurrentIndex();
    // The top layer has nowhere to go: with three layers and i = 2, 3 < 3 fails and just the
    // window is refreshed.
    if (i + 1 < doc.Pic.LayerCount() && doc.Pic.Layers.Move(i, i + 1))
        Finish(doc);
    else if (doc.Host())
        doc.Host()->RefreshMainWindow();
}

void MoveLayerDown(TPicSheet& doc) {
    doc.RecordAction("Layers Move", false);
    const int i = doc.Pic.Layers.CurrentIndex();
    if (i > 0 && doc.Pic.Layers.Move(i, i - 1))
        Finish(doc);
    else if (doc.Host())
        doc.Host()->RefreshMainWindow();
}

void FlattenImage(TPicSheet& doc) {
    doc.RecordAction("Flattern Image", false);
    doc.Pic.Layers.Flatten();
    Finish(doc);
}

void SetLayerLocked(TPicSheet& doc, bool locked) {
    // The lock does not affect compositing, so the picture is not marked as modified.
    doc.Pic.CurrentLayer().Locked = locked;
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

void SetLayerVisible(TPicSheet& doc, int index, bool visible) {
    if (index < 0 || index >= doc.Pic.LayerCount()) return;
    TLayer& l = doc.Pic.Layers[index];
    if (l.Visible == visible) return;
    l.Visible = visible;
    Finish(doc);
}

void SetLayerOpacity(TPicSheet& doc, int opacity) {
    TLayer& l = doc.Pic.CurrentLayer();
    opacity = std::clamp(opacity, 0, 255);
    if (l.Opacity == opacity) return;
    l.Opacity = opacity;
    doc.Changed(l.Bounds());
}

void SetLayerBlendMode(TPicSheet& doc, int mode) {
    TLayer& l = doc.Pic.CurrentLayer();
    // A mode out of range is ignored, whereas an opacity out of range is clamped.
    if (mode < 0 || mode >= kBlendModeCount || l.BlendMode == mode) return;
    l.BlendMode = mode;
    doc.Changed(l.Bounds());
}

void SetLayerProperties(TPicSheet& doc, const std::string& name, int opacity, int mode) {
    SetLayerProperties(doc, doc.Pic.Layers.CurrentIndex(), name, opacity, mode);
}

void SetLayerProperties(TPicSheet& doc, int index, const std::string& name, int opacity, int mode) {
    if (index < 0 || index >= doc.Pic.LayerCount()) return;
    TLayer& l = doc.Pic.Layers[index];
    l.Name = name;
    l.Opacity = std::clamp(opacity, 0, 255);
    // An invalid mode keeps the old one, yet the name and opacity above still take effect.
    if (mode >= 0 && mode < kBlendModeCount) l.BlendMode = mode;
    Finish(doc);
}

void SetCurrentLayer(TPicSheet& doc, int index) {
    doc.Pic.Layers.SetCurrentIndex(index);
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

} // namespace lumivra
