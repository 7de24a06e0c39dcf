/*
 * Builds the plug-in list by walking folders and parsing the PIPL resources of each module found.
 * Each folder is listed and sorted once, then gone through twice: first for module files, then, if
 * recursion is on, for sub-folders. The list of visited folders is shared by the whole recursion
 * and starts empty on each scan. Files and folders that cannot be read are passed over silently.
 */
#include "core/plugins/PluginList.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

#include "core/plugins/PeResources.h"

namespace lumivra {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool HasPluginExtension(const std::string& name) {
    // The length test keeps size() - 4 from wrapping on short names.
    return name.size() >= 4 && Upper(name.substr(name.size() - 4)) == ".8BF";
}

// Holding the upper-cased key saves converting both names again at each comparison of the sort.
struct TEntry {
    std::string Name;
    std::string Key;  // upper-cased name, the sort key
};

// The names in a folder, sorted without regard to letter case (ties by the bytes).
std::vector<TEntry> ListFolder(const std::string& folder) {
    std::vector<TEntry> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back({name, Upper(name)});
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const TEntry& a, const TEntry& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name;
    });
    return names;
}

} // namespace

void TPSPluginList::Scan(const std::string& folder, bool recursive) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    ScanFolder(folder, recursive, seen);
}

void TPSPluginList::ScanFolder(const std::string& folderIn, bool recursive,
                               std::vector<std::pair<std::uint64_t, std::uint64_t>>& seen) {
    std::string folder = folderIn;
    if (folder.empty() || folder.back() != '/') folder += '/';
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // Device and inode identify the folder itself, so two paths to it through links compare equal.
    const std::pair<std::uint64_t, std::uint64_t> id{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;
    // Recorded before descending, so a link inside this folder that leads back here ends at the
    // check above.
    seen.push_back(id);

    const std::vector<TEntry> entries = ListFolder(folder);
    for (const TEntry& e : entries)
        if (HasPluginExtension(e.Name)) AddFile(folder + e.Name);
    if (!recursive) return;
    for (const TEntry& e : entries) {
        if (e.Name[0] == '.') continue;
        struct stat sub{};
        // stat follows symbolic links, so a linked folder is entered like a real one.
        if (stat((folder + e.Name).c_str(), &sub) == 0 && S_ISDIR(sub.st_mode))
            ScanFolder(folder + e.Name, true, seen);
    }
}

void TPSPluginList::AddFile(const std::string& path) {
    FCurrentFile = path;
    struct stat st{};
    std::vector<std::uint8_t> bytes;
    // Only regular files are read: a folder or a pipe named like a module is skipped.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadModuleFile(path, bytes)) return;
    // The spans point into bytes, which must stay alive and unresized through this loop.
    for (const auto& resource : FindPeResources(bytes, "PIPL")) {
        auto info = std::make_unique<TPSPluginInfo>();
        ParsePipl(resource, *info);
        // Set after parsing, which does not fill in the path. A record is added even if the parser
        // found no property in the resource.
        info->FileName = FCurrentFile;
        FItems.push_back(std::move(info));
    }
}

bool TPSPluginList::GetInfo(std::size_t index, TPSPluginInfo& info) const {
    // An index out of range leaves info unchanged.
    if (index >= FItems.size()) return false;
    info = *FItems[index];
    return true;
}

} // namespace lumivra
