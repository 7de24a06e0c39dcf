#pragma once
// TPicture: the picture a document shows and edits (what the image view `Pic` holds):
// the layer stack and the selection mask. It has no GUI; a canvas widget draws it with
// CompositeRect (Compositor.h).
//
// The picture's size is the size of layer 0; the selection mask always has that size.
// Selection coordinates address the current layer's pixels at the same coordinates (work
// copies, the processing pass, layers from the selection all read the mask that way).
#include "core/picture/LayerStack.h"
#include "core/picture/Selection.h"

namespace lumivra {

class TPicture {
public:
    TPicture() = default;
    // A picture of one layer, w x h, white and opaque, named "Background".
    TPicture(int width, int height);

    TLayerStack Layers;

    int Width() const { return Layers.Count() ? Layers[0].Width() : 0; }
    int Height() const { return Layers.Count() ? Layers[0].Height() : 0; }
    TRect Bounds() const { return {0, 0, Width(), Height()}; }

    int LayerCount() const { return Layers.Count(); }
    TLayer& CurrentLayer() { return Layers.Current(); }
    const TLayer& CurrentLayer() const { return Layers.Current(); }

    // The selection mask, resized (and emptied) first if the picture's size has changed.
    TSelection& Selection();
    const TSelection& Selection() const;
    bool HasSelection() const { return Selection().HasSelection(); }

    // Layer from the selection: a new layer on top holding the current layer's pixels and
    // alpha inside the selection's bounding rectangle, placed at the rectangle's top-left
    // plus the current layer's offset (the whole current layer and its offset when nothing
    // is selected). It is named "Layer " + (count - 1), becomes current; returns its index.
    int LayerFromSelection();

private:
    mutable TSelection FSelection;
    void SyncSelection() const;
};

} // namespace lumivra
