#pragma once
// The work of the Image Size and Canvas size dialogs on a document, and the number rules of
// their edits.
#include <string>

#include "core/picture/PicSheet.h"
#include "core/pixels/Resample.h"

namespace lumivra {

// --- Image Size

// A size text as the Image Size dialog reads it on OK: at most 10 characters, all digits,
// gives its value; anything else (empty, a comma, a sign, letters) gives 0.
long long SizeTextValue(const std::string& text);
// round(percent / 100 x base), ties to even.
long long PercentOf(long long percent, int base);

// "Resize": records the entry (layers), then checks the size. Returns false, changing
// nothing else, when either side is 0 or less (the dialog then shows "Size cannot be zero!"
// and stays open); a size the program cannot hold throws ESizeError before any layer
// changes. Otherwise resamples every layer (allLayers) or only the current one to
// width x height with the filter; the current layer stays current.
bool ResizeCommand(TPicSheet& doc, long long width, long long height, TResampleFilter filter, bool allLayers);

// --- Canvas size

// The positions of the old content in the new canvas, in the list's order.
enum class TCanvasPosition {
    LeftTop, MiddleTop, RightTop,
    LeftCenter, Center, RightCenter,
    LeftBottom, MiddleBottom, RightBottom,
    Manual
};
constexpr int kCanvasPositionCount = 10;
// The list's captions, in order ("left top" ... "manual").
const char* CanvasPositionCaption(TCanvasPosition p);

// The leading integer of an edit's text: an optional sign and the digits up to the first
// other character; no digits gives 0. Values beyond the int range are held at its limits.
long long LeadingInteger(const std::string& text);
// A new side from an edit's value: the value itself (pixels) or round(value / 100 x old)
// (percents); 0 or less becomes 1.
int CanvasSide(long long value, bool percents, int oldSide);

// Where the old content (w0 x h0) goes in a canvas of w x h: halves of the differences
// truncate toward zero. Manual returns current unchanged.
TPoint CanvasOffset(TCanvasPosition p, int w, int h, int w0, int h0, TPoint current);

// "Canvas Size": records the entry (layers), then gives every layer a canvas of w x h with
// its old pixels at (dx, dy); the rest takes the fill colour with alpha 0; what falls outside
// is cut off. A size below 1 becomes 1; a size the program cannot hold throws ESizeError
// before any layer changes. The current layer stays current.
void CanvasSizeCommand(TPicSheet& doc, int w, int h, TColor fill, int dx, int dy);

// --- Quarter turns

// "Rotate right" (quarters = 1, a quarter turn clockwise) and "Rotate left" (quarters = -1):
// records the entry (layers) and turns the current layer. The name is the caller's.
void RotateLayerCommand(TPicSheet& doc, const std::string& name, int quarters);

} // namespace lumivra
