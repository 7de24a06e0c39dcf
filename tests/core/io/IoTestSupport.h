#pragma once
// Helpers shared by the picture file tests: a scratch folder, test pictures, and running
// ImageMagick (when installed) to make or check files written by another program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/io/PictureIO.h"

namespace lumivra::iotest {

class TScratchDir {
public:
    TScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FPath = std::filesystem::temp_directory_path() /
                ("lumivra_io_" + std::string(info ? info->name() : "x") + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TScratchDir() { std::filesystem::remove_all(FPath); }
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// A picture whose every pixel differs from its neighbours: red grows with x, green with y,
// blue mixes both; alpha as given (255 for opaque pictures).
inline TLayerBitmap MakeGradient(int w, int h, bool withAlpha = false) {
    TLayerBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.Colour.Pixel(x, y);
            p[0] = std::uint8_t((x * 7 + y * 3) & 255);
            p[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = std::uint8_t(x * 255 / std::max(1, w - 1));
            b.Alpha.Set(x, y, withAlpha ? std::uint8_t((x + y) * 255 / std::max(1, w + h - 2)) : 255);
        }
    return b;
}

// A picture of flat colour blocks: few colours, so palette formats keep it exactly.
inline TLayerBitmap MakeBlocks(int w, int h, int colours = 4) {
    static const TColor kColours[] = {clRed, clLime, clBlue, clWhite, clBlack, clMagenta, 0x00FFFF, 0x808080};
    TLayerBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Colour.SetColor(x, y, kColours[((x / 4) + (y / 4)) % colours]);
    return b;
}

// Largest difference of any colour byte.
inline int MaxDifference(const TRaster& a, const TRaster& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 999;
    int worst = 0;
    for (std::size_t i = 0; i < a.SizeBytes(); ++i) worst = std::max(worst, std::abs(int(a.Data()[i]) - int(b.Data()[i])));
    return worst;
}

// Mean absolute difference of the colour bytes.
inline double MeanDifference(const TRaster& a, const TRaster& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return 999;
    double sum = 0;
    for (std::size_t i = 0; i < a.SizeBytes(); ++i) sum += std::abs(int(a.Data()[i]) - int(b.Data()[i]));
    return sum / double(a.SizeBytes());
}

inline std::string ImageMagick() {
    if (std::filesystem::exists("/usr/bin/convert")) return "/usr/bin/convert";
    return {};
}

// Runs ImageMagick's convert with the arguments; false when it is missing or fails.
inline bool RunConvert(const std::string& args) {
    const std::string im = ImageMagick();
    if (im.empty()) return false;
    return std::system((im + " " + args + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace lumivra::iotest
