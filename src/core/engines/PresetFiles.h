#pragma once
// Listing the preset files of a folder (brush tips, gradients, curves).
#include <string>
#include <vector>

namespace lumivra {

// Full paths of the regular files in folder whose extension is one of extensions (given in
// lower case with the dot, compared without regard to case), sorted by file name. A missing
// or unreadable folder gives an empty list.
std::vector<std::string> ListPresetFiles(const std::string& folder, const std::vector<std::string>& extensions);

// The brush tips (.jpg, .jpeg) of a folder, sorted; "00.jpg" thus comes first.
std::vector<std::string> ListBrushPresets(const std::string& folder);

} // namespace lumivra
