#pragma once
// The Layers commands on a document: each records its history entry (names as the history
// tree shows them), changes the picture and refreshes the main window.
#include <string>

#include "core/picture/PicSheet.h"

namespace lumivra {

// "Create Layer": a layer of the current layer's size on top, current, "Layer " + index, white.
int CreateWhiteLayer(TPicSheet& doc);
// "create Layer": the same with every alpha value 0.
int CreateTransparentLayer(TPicSheet& doc);
// "Layer Create": a layer from the selection (TPicture::LayerFromSelection).
int CreateLayerFromSelection(TPicSheet& doc);
// "Layer Delete": removes the current layer (never the last one; the entry is recorded anyway).
void DeleteLayer(TPicSheet& doc);
// "Layers Move": the current layer one place up (i -> i + 1) or down (i -> i - 1).
void MoveLayerUp(TPicSheet& doc);
void MoveLayerDown(TPicSheet& doc);
// "Flattern Image": everything into one layer named "Background".
void FlattenImage(TPicSheet& doc);

// No history: lock flag, visibility, opacity, blend mode, properties, current layer.
void SetLayerLocked(TPicSheet& doc, bool locked);          // the current layer
void SetLayerVisible(TPicSheet& doc, int index, bool visible);
void SetLayerOpacity(TPicSheet& doc, int opacity);         // the current layer, 0..255
void SetLayerBlendMode(TPicSheet& doc, int mode);          // the current layer, 0..37
void SetLayerProperties(TPicSheet& doc, const std::string& name, int opacity, int mode);
// The same for layer index (a dialog filled from one layer writes back to that layer, even
// if another became current meanwhile, e.g. by a playing animation). Outside: nothing.
void SetLayerProperties(TPicSheet& doc, int index, const std::string& name, int opacity, int mode);
void SetCurrentLayer(TPicSheet& doc, int index);

} // namespace lumivra
