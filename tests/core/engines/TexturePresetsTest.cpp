// The textures that ship for Texturize: every one reads, and every one tiles without a seam:
// the step across the wrap (last column to first, last row to first) is no larger than the
// steps between neighbouring columns and rows inside the picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/engines/PresetFiles.h"
#include "core/io/PictureIO.h"

namespace lumivra {
namespace {

const std::string kTextures = std::string(LUMIVRA_TEST_DATA) + "/../../presets/textures";

// Mean absolute byte difference between column (or row) a and b.
double Step(const TRaster& r, bool columns, int a, int b) {
    long long sum = 0, n = 0;
    const int len = columns ? r.Height() : r.Width();
    for (int i = 0; i < len; ++i) {
        const std::uint8_t* p = columns ? r.Pixel(a, i) : r.Pixel(i, a);
        const std::uint8_t* q = columns ? r.Pixel(b, i) : r.Pixel(i, b);
        for (int k = 0; k < 3; ++k, ++n) sum += std::abs(int(p[k]) - int(q[k]));
    }
    return double(sum) / double(n);
}

TEST(TexturePresets, EveryTextureReadsAndTilesWithoutASeam) {
    const auto files = ListPresetFiles(kTextures, {".jpg", ".png"});
    ASSERT_GE(files.size(), 8u);
    for (const std::string& f : files) {
        const std::vector<TPictureImage> images = ReadPicture(f);
        ASSERT_EQ(images.size(), 1u) << f;
        const TRaster& t = images[0].Bitmap.Colour;
        ASSERT_GE(t.Width(), 64) << f;
        ASSERT_GE(t.Height(), 64) << f;
        for (bool columns : {true, false}) {
            const int n = columns ? t.Width() : t.Height();
            double inside = 0;
            for (int i = 0; i + 1 < n; ++i) inside += Step(t, columns, i, i + 1);
            inside /= n - 1;
            const double wrap = Step(t, columns, n - 1, 0);
            // JPEG blocks may roughen the border a little.
            EXPECT_LE(wrap, inside * 1.5 + 1.0) << f << (columns ? " across" : " down") << ": seam " << wrap
                                                << ", inside " << inside;
        }
    }
}

} // namespace
} // namespace lumivra
