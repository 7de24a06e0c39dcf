#pragma once
// What the Shape tool and the shapes panel need of vector pictures: load a shape file and
// draw it scaled to a size. The editor and the command line answer it with Qt SVG
// (src/render); Windows metafiles are turned into SVG first (WmfToSvg).
#include <memory>
#include <string>
#include <vector>

#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

class IVectorShape {
public:
    virtual ~IVectorShape() = default;
    // Draws the picture stretched over placement (target pixels; it may reach beyond the
    // target, whose pixels outside it are clipped), over what the target holds. A pixel
    // takes the picture's colour where the picture covers at least half of it and keeps its
    // own elsewhere (no blending at the edges, so colour keys stay exact).
    virtual void Draw(TRaster& target, const TRect& placement) const = 0;
    // The file it was loaded from.
    virtual const std::string& FileName() const = 0;
};

class IShapeProvider {
public:
    virtual ~IShapeProvider() = default;
    // Loads a shape file (SVG, or a Windows metafile). Throws ELumivraError with the reason
    // when the file cannot be read or is not a shape picture.
    virtual std::shared_ptr<const IVectorShape> LoadShape(const std::string& path) = 0;
};

// The file name extensions of shape files, lower case with the dot (".svg", ".wmf").
const std::vector<std::string>& ShapeFileExtensions();
// Whether a file name has one of them (any case).
bool IsShapeFileName(const std::string& path);

// The shape categories of the shapes panel, in their menu order. Each is a folder of the
// shapes presets folder named like the category.
const std::vector<std::string>& ShapeCategories();
// The folder of a category under the shapes presets folder: the folder of that name, or one
// whose name differs only in letter case; empty when there is none.
std::string ShapeCategoryFolder(const std::string& shapesFolder, const std::string& category);
// The shape files of a folder, sorted by name; nothing for a missing folder.
std::vector<std::string> ListShapeFiles(const std::string& folder);

} // namespace lumivra
