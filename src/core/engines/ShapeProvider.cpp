/*
 * Decides which file names count as shapes and finds the folder that holds a category's files. The
 * single-name test and the folder listing share one extension list, so they accept the same
 * extensions. The folder found for a category can go straight to the listing, which also takes the
 * empty path of a failed search.
 */
#include "core/engines/ShapeProvider.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/engines/PresetFiles.h"

namespace lumivra {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for the negative values that
// bytes above 127 have where char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

const std::vector<std::string>& ShapeFileExtensions() {
    static const std::vector<std::string> extensions{".svg", ".wmf"};
    return extensions;
}

bool IsShapeFileName(const std::string& path) {
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    const auto& all = ShapeFileExtensions();
    return std::find(all.begin(), all.end(), ext) != all.end();
}

const std::vector<std::string>& ShapeCategories() {
    static const std::vector<std::string> categories{"Arrows", "Baloons", "Geometric", "Icons", "Nature", "Stars", "Stock"};
    return categories;
}

std::string ShapeCategoryFolder(const std::string& shapesFolder, const std::string& category) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exact = fs::path(shapesFolder) / category;
    if (fs::is_directory(exact, ec)) return exact.string();
    // Folders copied from systems whose file names ignore case ("arrows" for "Arrows").
    const std::string wanted = Lower(category);
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(shapesFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirError;
        if (it->is_directory(dirError) && Lower(it->path().filename().string()) == wanted) matches.push_back(it->path());
    }
    if (matches.empty()) return {};
    // Where file names are case-sensitive, "ARROWS" and "arrows" can both match; sorting makes the
    // choice repeatable, here "ARROWS", since capitals sort first.
    std::sort(matches.begin(), matches.end());
    return matches.front().string();
}

std::vector<std::string> ListShapeFiles(const std::string& folder) {
    if (folder.empty()) return {};
    return ListPresetFiles(folder, ShapeFileExtensions());
}

} // namespace lumivra
