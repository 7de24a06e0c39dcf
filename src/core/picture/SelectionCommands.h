#pragma once
// The Selection menu's commands on a document: All, None, Inverse, Crop selection, and the
// work behind the Modify and Color Range dialogs. Each command that records does so first,
// even when nothing changes, then refreshes the main window.
#include <vector>

#include "core/picture/PicSheet.h"

namespace lumivra {

// "Select All" (selection entry): the rectangle from (0, 0) to the current layer's width and
// height, replacing the selection.
void SelectAllCommand(TPicSheet& doc);
// "Select None" (selection entry): removes the selection.
void SelectNoneCommand(TPicSheet& doc);
// "Invert Selection" (selection entry): inverts every mask value; a mask that ends up fully
// selected is dropped (no selection).
void InvertSelectionCommand(TPicSheet& doc);
// "Crop Selection" (layers entry): crops every layer to the selection's bounding rectangle
// (each layer's own pixels at the same coordinates, clipped to the layer), keeps the current
// layer and removes the selection. An empty mask crops nothing: the picture stays as it is.
void CropSelectionCommand(TPicSheet& doc);

// "Fill" (layers entry): the current layer's pixels the selection selects (all of them
// without a selection) take the colour and become opaque.
void FillCommand(TPicSheet& doc, TColor colour);

// The mask as the Modify dialog starts from it: 255 where selected, 0 elsewhere.
TByteMap SelectionSource(const TPicture& picture);
// Grows (grow = true) or contracts the mask by n pixels with a (2n + 1)-pixel square.
TByteMap ModifySelectionMask(const TByteMap& source, bool grow, int n);
// Color Range: 255 where the sum of absolute channel differences to any colour in use is
// below range. The picture is the current layer's colour.
TByteMap ColorRangeSelection(const TPicture& picture, const std::vector<TColor>& colours, int range);

// The dialogs' OK: every mask value := result's value (0 or 255) where the result covers the
// mask; the has-selection flag is re-derived; the view and the panels are refreshed. Records
// nothing.
void ApplySelectionResult(TPicSheet& doc, const TByteMap& result);

} // namespace lumivra
