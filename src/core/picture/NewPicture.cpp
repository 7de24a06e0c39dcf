#include "core/picture/NewPicture.h"

#include <cmath>
#include <cstdio>

namespace lumivra {

std::string NewPictureMemoryText(long long width, long long height, long long resolution, bool transparent) {
    // Kept in double throughout: the edits accept ten digits each, far past any integer type.
    const double pixels = double(resolution) * double(resolution) * double(width) * double(height);
    const double unit = std::nearbyint(pixels / 1024.0);
    const double kb = unit * 3 + (transparent ? unit : 0.0);
    char text[400];
    if (kb <= 1024)
        std::snprintf(text, sizeof text, "%lld Kb", static_cast<long long>(kb));
    else
        std::snprintf(text, sizeof text, "%0.2f Mb", kb / 1024.0);
    return text;
}

} // namespace lumivra
