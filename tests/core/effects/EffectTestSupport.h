#pragma once
// Rasters and a progress recorder shared by the effect tests.
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "core/pixels/Progress.h"
#include "core/pixels/Raster.h"

namespace lumivra::test {

// A raster whose three bytes at (x, y) are f(x, y, 0..2).
inline TRaster Make(int w, int h, const std::function<int(int, int, int)>& f) {
    TRaster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) r.Pixel(x, y)[k] = std::uint8_t(f(x, y, k));
    return r;
}

// Every pixel different: byte 0 = x, byte 1 = y, byte 2 = a running number.
inline TRaster Distinct(int w, int h) {
    return Make(w, h, [w](int x, int y, int k) { return k == 0 ? x : (k == 1 ? y : (y * w + x) & 0xFF); });
}

// Random bytes from std::mt19937 (the same bytes on every platform).
inline TRaster Noise(int w, int h, unsigned seed) {
    TRaster r(w, h);
    std::mt19937 gen(seed);
    for (std::size_t i = 0; i < r.SizeBytes(); ++i) r.Data()[i] = std::uint8_t(gen() & 0xFF);
    return r;
}

// Random bytes from std::rand, byte after byte.
inline TRaster RandNoise(int w, int h, unsigned seed) {
    std::srand(seed);
    TRaster r(w, h);
    for (std::size_t i = 0; i < r.SizeBytes(); ++i) r.Data()[i] = std::uint8_t(std::rand() & 0xFF);
    return r;
}

// Records the progress reports while alive.
struct TProgressLog {
    std::vector<int> Values;
    TProgressHook Saved;
    TProgressLog() {
        Saved = SetProgressHook([this](int p) { Values.push_back(p); });
    }
    ~TProgressLog() { SetProgressHook(Saved); }
};

} // namespace lumivra::test
