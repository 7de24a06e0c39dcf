/*
 * Scans one folder level and returns the matching paths in a fixed order; the brush listing is the
 * same scan with its extensions filled in. A folder that cannot be opened sets an error code,
 * which ends the loop before its first pass.
 */
#include "core/engines/PresetFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace lumivra {

std::vector<std::string> ListPresetFiles(const std::string& folder, const std::vector<std::string>& extensions) {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code for the entry, because a failure stored in ec would end the whole loop.
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) found.push_back(it->path());
    }
    // Directory iteration has no defined order. Names compare byte by byte, so "10.jpg" comes
    // before "2.jpg".
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    std::vector<std::string> paths;
    for (const fs::path& p : found) paths.push_back(p.string());
    return paths;
}

std::vector<std::string> ListBrushPresets(const std::string& folder) {
    return ListPresetFiles(folder, {".jpg", ".jpeg"});
}

} // namespace lumivra
