#include "core/picture/NewPicture.h"

#include <cstdio>

#include "core/pixels/PixelMath.h"

namespace lumivra {

long long NewPictureSizeValue(const std::string& text) {
    if (text.empty() || text.size() > 10) return 0;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string NewPictureMemoryText(long long width, long long height, long long resolution, bool transparent) {
    const double pixels = double(resolution) * double(resolution) * double(width) * double(height);
    const long long unit = RoundEven(pixels / 1024.0);
    const long long kb = unit * 3 + (transparent ? unit : 0);
    char text[64];
    if (kb <= 1024)
        std::snprintf(text, sizeof text, "%lld Kb", kb);
    else
        std::snprintf(text, sizeof text, "%0.2f Mb", double(kb) / 1024.0);
    return text;
}

} // namespace lumivra
