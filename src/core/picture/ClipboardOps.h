#pragma once
// What the Edit menu's clipboard commands do to a document. The clipboard itself belongs to
// the program around the document (the editor uses the system clipboard): these functions
// take the picture it holds, or hand back the picture to put there.
#include <optional>

#include "core/picture/PicSheet.h"

namespace lumivra {

// "Copy": the selected part of the current layer (the selection's bounding rectangle on the
// layer, with pixels the mask leaves out made transparent), or the whole layer without a
// selection. Empty when the selection lies entirely off the layer. Records nothing.
TLayerBitmap CopyToClipboard(const TPicSheet& doc);

// "Cut": records "Cut", returns what Copy would, then clears what it copied: the selected
// pixels (the whole layer without a selection) become transparent and take the background
// colour.
TLayerBitmap CutToClipboard(TPicSheet& doc, TColor background);

// "Delete": records "Delete"; every pixel of the current layer whose selection value is not
// 0 gets alpha 0 and the background colour. Without a selection nothing changes.
void DeleteSelection(TPicSheet& doc, TColor background);

// The paste commands. Each records its entry first; without a picture (clip empty or
// nothing) they change nothing more.
//
// "Paste": with a selection, the clip at its own size at the selection's bounding
// rectangle's top-left, written only where the mask selects (colour, and alpha limited by
// the mask); without one, the clip replaces the current layer's picture (taking its size).
void PasteCommand(TPicSheet& doc, const std::optional<TLayerBitmap>& clip);
// "Paste In New Layer": a layer of the current layer's size on top, current, then Paste into it.
void PasteInNewLayerCommand(TPicSheet& doc, const std::optional<TLayerBitmap>& clip);
// "Paste Stretched": the clip resampled to the selection's bounding rectangle, written where
// the mask selects; without a selection, resampled to the current layer's size.
void PasteStretchedCommand(TPicSheet& doc, const std::optional<TLayerBitmap>& clip);
// "Paste As New picture": the clip replaces the current layer's picture, taking its size.
void PasteAsNewPictureCommand(TPicSheet& doc, const std::optional<TLayerBitmap>& clip);

} // namespace lumivra
