#pragma once
// What the drawing commands (text, shape) share: reading their values, and a picture file as
// a document the canvas tools work on.
#include <string>

#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"

namespace lumivra {
class TPicSheet;
}

namespace lumivra::cli {

int ParseWhole(const std::string& option, const std::string& text, int lo, int hi);
double ParseReal(const std::string& option, const std::string& text, double lo, double hi);
TPoint ParseXY(const std::string& option, const std::string& text);
// Whether an argument is a point X,Y (and so not an option, even when it starts with "-").
bool IsPointText(const std::string& text);
// "RRGGBB" or "#RRGGBB".
TColor ParseRgb(const std::string& option, const std::string& text);

// Reads IN (its first image) into a document of one layer, "Background", whose history
// starts with the file's name.
void LoadPictureDocument(TPicSheet& doc, const std::string& path);
// Prints the history entries from firstEntry on as "history: NAME".
void PrintHistorySince(const TPicSheet& doc, int firstEntry);
// Writes the document's picture, flattened, to OUT.
void SavePictureDocument(const TPicSheet& doc, const std::string& path);

} // namespace lumivra::cli
