/*
 * Turns a finished bitmap into an open, modified document with one locked layer, and works out a
 * starting zoom.
 */
#include "app/output/MadePictures.h"

#include "core/picture/DocumentTable.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

// Fits the width to 66 percent of the window, never enlarging: window 1000 and picture 2000 give
// 660 / 2000, a zoom of 33. An empty picture gets 100.
double ScanZoom(int windowWidth, int pictureWidth) {
    if (pictureWidth <= 0 || RoundEven(windowWidth * 0.66) >= pictureWidth) return 100.0;
    return windowWidth * 0.66 / pictureWidth * 100.0;
}

TPicSheet& AddMadePicture(TDocumentTable& table, TLayerBitmap picture, const TMadePicture& how) {
    // Everything that can fail happens before the document exists.
    TLayer layer;
    layer.Bitmap = std::move(picture);
    layer.Name = how.LayerName.empty() ? std::string("Background") : how.LayerName;
    layer.Locked = true;
    TLayerStack layers;
    layers.Append(std::move(layer));
    layers.SetCurrentIndex(0);

    TPicSheet& doc = table.BuildDocument(how.FileName);
    doc.Pic.Layers = std::move(layers);
    doc.SetZoomDirect(how.Zoom);
    doc.SetTool(table.Options.CurrentTool);
    doc.Open = true;
    doc.UpdateCaption();
    doc.RecordAction(how.HistoryName, false);
    doc.Modified = true;
    table.FinishBuilding(doc);
    return doc;
}

} // namespace lumivra
