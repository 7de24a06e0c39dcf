#pragma once
// The pixel work behind the selection tools: the shape bitmap of a rectangle-type selection
// or a lasso, the lasso's fill and erosion, the polygon and the magic wand's connected area,
// and how a shape combines with the selection mask by the keys held.
#include <string>
#include <vector>

#include "core/picture/Selection.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"
#include "core/tools/Tool.h"

namespace lumivra {

class TPicSheet;

// The keys at release, which must match exactly: none replaces, Shift alone adds, Alt alone
// subtracts, any other combination keeps the selection as it is.
TSelectionCombine CombineModeFor(TShiftState keys);

// Paints a selection shape in white on black into shape (its size stays): "Rectangle" fills
// the rectangle from start to start + (w, h), right and bottom edges excluded; "Oval" the
// ellipse with that bounding box; "HLine" a one-pixel line from start to (start x + w,
// start y), "VLine" one to (start x, start y + h), end pixel excluded. A rectangle or oval
// dragged up or left covers the same pixels as the one dragged from the other corner.
void PaintSelectionShape(TRaster& shape, const std::string& shapeName, TPoint start, int w, int h);

// The grey of the lasso outline.
constexpr TColor kLassoGrey = RGB(128, 128, 128);

// Ends a lasso shape (white, with the grey outline drawn into it): closes the outline from
// last to first, fills the white area connected to (0, 0) with black, then erodes one pixel
// on the right and bottom sides (ErodeRightBottom).
void CloseLassoShape(TRaster& shape, TPoint last, TPoint first);
// Pass 1 visits the rows top to bottom, each right to left; pass 2 the columns left to right,
// each bottom to top. One flag runs through each whole pass: a pixel that is not black
// (blue byte not 0) right after a black one becomes black.
void ErodeRightBottom(TRaster& shape);

// White polygon (alternate rule, outline included) on black, of shape's size.
void PaintPolygonShape(TRaster& shape, const std::vector<TPoint>& points);

// The 4-connected area around seed whose pixels differ from the seed pixel by at most
// tolerance in each of red, green and blue: 255 inside, 0 elsewhere. A seed outside the
// raster gives an all-zero map.
TByteMap ConnectedArea(const TRaster& r, TPoint seed, int tolerance);
// Combines a shape bitmap with the selection at the same coordinates: where the shape is
// not black, Replace and Add select and Subtract unselects; Replace unselects everything
// else, the shape's black pixels and the mask beyond the shape alike. Keep changes nothing.
void CombineShapeBitmap(TSelection& sel, const TRaster& shape, TSelectionCombine mode);
// Combines a 0/255 area map with the selection at the same coordinates, as CombineShape.
void CombineArea(TSelection& sel, const TByteMap& area, TSelectionCombine mode);

// After a selection tool wrote the mask: the flag follows the mask and the document reports
// the change.
void SelectionWritten(TPicSheet& doc);

} // namespace lumivra
