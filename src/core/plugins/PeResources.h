#pragma once
// Reads the resources of a Windows module (PE file, 32-bit or 64-bit) straight from its
// bytes: no module is loaded and none of its code runs. Hostile files give no resources,
// never a crash, an endless walk or a huge allocation.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumivra {

// The bytes of every resource of the given type (a name such as "PIPL", compared without
// regard to letter case as Windows does), in the order the module's resource directory
// lists their names (named entries, then numbered ones). For a name present in several
// languages the first language entry is taken. Each span points into `module`.
std::vector<std::span<const std::uint8_t>> FindPeResources(std::span<const std::uint8_t> module,
                                                           const std::string& type);

// Largest module file discovery reads; larger files are skipped.
constexpr std::uint64_t kMaxModuleFileSize = std::uint64_t(256) << 20;

// Reads a whole module file (at most kMaxModuleFileSize). False when it cannot be read.
bool ReadModuleFile(const std::string& path, std::vector<std::uint8_t>& bytes);

} // namespace lumivra
