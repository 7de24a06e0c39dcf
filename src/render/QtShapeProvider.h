#pragma once
// Shape files for the Shape tool and the shapes panel (IShapeProvider): SVG files drawn with
// Qt SVG; Windows metafiles are turned into SVG by libwmf first (WmfToSvg). Needs a
// QGuiApplication for SVG text.
#include "core/engines/ShapeProvider.h"

namespace lumivra {

class TQtShapeProvider : public IShapeProvider {
public:
    std::shared_ptr<const IVectorShape> LoadShape(const std::string& path) override;
    // The same from the file's bytes (path names it in messages and in FileName()).
    std::shared_ptr<const IVectorShape> LoadShapeData(const std::string& path, const std::string& bytes);
};

// The provider the editor and the command line share.
TQtShapeProvider& SystemShapes();

} // namespace lumivra
