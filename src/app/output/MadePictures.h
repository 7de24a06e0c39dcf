#pragma once
// New documents made from a picture the program brought in (a scan, a screen capture).
#include <string>

#include "core/pixels/Raster.h"

namespace lumivra {

class TDocumentTable;
class TPicSheet;

// The zoom of a fresh scan in a main window windowWidth pixels wide: 100 % when 66 % of the
// window's width (rounded) holds the picture's width, otherwise the zoom at which the
// picture's width fills 66 % of the window's width.
double ScanZoom(int windowWidth, int pictureWidth);

struct TMadePicture {
    std::string FileName;     // the document's path text ("Picture", "Screenshot")
    std::string HistoryName;  // the first history entry ("Scan Picture", "Screenshot")
    std::string LayerName;    // layer 0's name; empty keeps the default ("Background")
    double Zoom = 100.0;
};

// Builds a document in the lowest free slot holding picture as its one layer, records the
// first history entry and makes it the active document. The picture exists nowhere else,
// so the document counts as changed (closing it asks to save). With every slot in use the
// table's error is raised and nothing changes.
TPicSheet& AddMadePicture(TDocumentTable& table, TLayerBitmap picture, const TMadePicture& how);

} // namespace lumivra
