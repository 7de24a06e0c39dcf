// The PIPL property list parser on outside bytes.
#include <cstdint>
#include <span>

#include "core/plugins/PluginInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumivra::TPSPluginInfo info;
    lumivra::ParsePipl(std::span(data, size), info);
    return 0;
}
