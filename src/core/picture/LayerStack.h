#pragma once
// The stack of layers of one picture: index 0 is the bottom layer, drawn first; one layer is
// current (the target of painting, effects and layer commands).
//
// Layers are held by pointer, so a TLayer& stays valid while other layers are added,
// removed or moved.
#include <memory>
#include <vector>

#include "core/picture/Layer.h"

namespace lumivra {

class TLayerStack {
public:
    // An empty stack; a picture always has at least one layer once it is built.
    TLayerStack() = default;
    TLayerStack(const TLayerStack& other);
    TLayerStack& operator=(const TLayerStack& other);
    TLayerStack(TLayerStack&&) noexcept = default;
    TLayerStack& operator=(TLayerStack&&) noexcept = default;

    int Count() const { return int(FLayers.size()); }
    TLayer& Layer(int i) { return *FLayers.at(std::size_t(i)); }
    const TLayer& Layer(int i) const { return *FLayers.at(std::size_t(i)); }
    TLayer& operator[](int i) { return Layer(i); }
    const TLayer& operator[](int i) const { return Layer(i); }

    int CurrentIndex() const { return FCurrent; }
    // Makes layer i current; an index outside 0..Count()-1 is ignored.
    void SetCurrentIndex(int i);
    TLayer& Current() { return Layer(FCurrent); }
    const TLayer& Current() const { return Layer(FCurrent); }

    // Adds a layer on top with the current layer's size (white, opaque, offset 0, named
    // "Layer " + index), makes it current and returns its index. On an empty stack the
    // layer is width x height.
    int Add(int width = 0, int height = 0);
    // Inserts a finished layer on top, makes it current and returns its index.
    int Append(TLayer layer);

    // Removes layer i. Refused (returns false) when only one layer is left or i is outside.
    // A mask layer directly above goes with it. The current index moves to the nearest
    // remaining layer.
    bool Remove(int i);
    // Keeps layer 0 only (current 0).
    void RemoveAllButFirst();

    // Moves layer from to index to, the others shifting. Refused (false) when either index
    // is outside 0..Count()-1. A mask layer directly above moves with it. The moved layer
    // stays (or becomes) current.
    bool Move(int from, int to);

    // Draws layer upper onto layer lower with its blend mode, opacity and alpha, where
    // they overlap; lower keeps its size, offset, name and flags; upper is removed.
    // Returns false when an index is outside or they are equal. The current index follows
    // the layers it pointed at (upper's current becomes lower).
    bool Merge(int lower, int upper);

    // One layer that looks like the picture: every visible layer drawn in turn, bottom
    // first, onto layer 0's area (FlattenVisible), named "Background", visible, opaque
    // (opacity 255), blend mode "Normal", keeping layer 0's offset and lock. Hidden layers
    // take no part: what the picture does not show is not brought back by flattening, and
    // Undo returns them. A picture of one layer is only renamed and shown.
    void Flatten();

private:
    std::vector<std::unique_ptr<TLayer>> FLayers;
    int FCurrent = 0;
};

// Draws the layer onto the target bitmap, whose top-left sits at picture position
// (targetX, targetY): colours are blended with the layer's mode and mixed with weight
// min(opacity, alpha); the target's alpha becomes the union of both coverages.
// Hidden layers are drawn too: the caller decides which layers take part.
// Where the target is fully transparent there is nothing to blend with: the layer's own
// colour is taken, whatever its blend mode.
void DrawLayerOnto(const TLayer& layer, TLayerBitmap& target, int targetX, int targetY);

// The visible layers drawn bottom first onto a bitmap of layer 0's size (at layer 0's
// offset): layer 0, when visible, with its alpha limited by its opacity (nothing lies below
// it, so its blend mode does not apply); each further visible layer with its mode, opacity
// and alpha. Transparent where no visible layer covers the picture.
TLayerBitmap FlattenVisible(const TLayerStack& layers);

} // namespace lumivra
