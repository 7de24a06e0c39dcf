// Plug-in discovery on an outside module file: the PE resource walk, then every PIPL found.
#include <cstdint>
#include <span>

#include "core/plugins/PeResources.h"
#include "core/plugins/PluginInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& resource : lumivra::FindPeResources(std::span(data, size), "PIPL")) {
        lumivra::TPSPluginInfo info;
        lumivra::ParsePipl(resource, info);
    }
    return 0;
}
