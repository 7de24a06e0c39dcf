#pragma once
// TPSPluginList: every PIPL record found under a folder of filter plug-ins, in the order
// found. Discovery reads module files as bytes (PeResources.h) and never raises an error:
// a file it cannot read or understand adds nothing.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/plugins/PluginInfo.h"

namespace lumivra {

class TPSPluginList {
public:
    // Walks folder and appends one record per PIPL resource of each ".8bf" module (the
    // extension in any letter case): the folder's own modules first, then, when recursive,
    // each sub-folder in turn; sub-folders whose names begin with "." are not entered.
    // Within a folder, entries go in name order (letter case ignored), as a Windows file
    // system lists them, so the menu does not depend on the order of the directory on
    // disk. A sub-folder reached twice (a link back up the tree) is walked once.
    // Records already in the list stay; scanning twice appends twice.
    void Scan(const std::string& folder, bool recursive);

    // Appends the records of one module file.
    void AddFile(const std::string& path);

    // Appends one record as it is (a plug-in known without a module to read, such as a
    // native test filter).
    void Add(const TPSPluginInfo& info) { FItems.push_back(std::make_unique<TPSPluginInfo>(info)); }

    // Copies record index (0 <= index < Count()) into info; false for an index out of range.
    bool GetInfo(std::size_t index, TPSPluginInfo& info) const;

    std::size_t Count() const { return FItems.size(); }
    const TPSPluginInfo& operator[](std::size_t index) const { return *FItems.at(index); }
    void Clear() { FItems.clear(); }

private:
    void ScanFolder(const std::string& folder, bool recursive, std::vector<std::pair<std::uint64_t, std::uint64_t>>& seen);

    std::vector<std::unique_ptr<TPSPluginInfo>> FItems;
    std::string FCurrentFile;  // path of the module being read, copied into each record
};

} // namespace lumivra
