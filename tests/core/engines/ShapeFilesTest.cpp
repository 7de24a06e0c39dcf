// Shape files: the category folders (found whatever their letter case), the files a folder
// lists, the shapes that ship, and Windows metafiles turned into SVG for drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "core/Errors.h"
#include "core/engines/ShapeProvider.h"
#include "core/io/Codecs.h"

namespace lumivra {
namespace {

namespace fs = std::filesystem;

const std::string kData = LUMIVRA_TEST_DATA;
const std::string kShapes = kData + "/../../presets/shapes";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ShapeFolders : ::testing::Test {
    fs::path Dir = fs::temp_directory_path() / ("lumivra_shapes_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(Dir); }
    void TearDown() override { fs::remove_all(Dir); }
    void Touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
};

TEST_F(ShapeFolders, CategoryFoldersAndTheirFiles) {
    Touch(Dir / "arrows" / "b.svg");
    Touch(Dir / "arrows" / "a.WMF");
    Touch(Dir / "arrows" / "notes.txt");
    Touch(Dir / "arrows" / "c.svg" / "inner.svg");  // a folder named like a shape
    Touch(Dir / "Stars" / "s.svg");
    // "Arrows" is found as "arrows"; an exact name is taken as it is.
    const std::string arrows = ShapeCategoryFolder(Dir.string(), "Arrows");
    EXPECT_EQ(fs::path(arrows).filename(), "arrows");
    EXPECT_EQ(fs::path(ShapeCategoryFolder(Dir.string(), "Stars")).filename(), "Stars");
    EXPECT_EQ(ShapeCategoryFolder(Dir.string(), "Nature"), "");
    EXPECT_EQ(ShapeCategoryFolder((Dir / "missing").string(), "Stars"), "");
    const auto files = ListShapeFiles(arrows);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::path(files[0]).filename(), "a.WMF");
    EXPECT_EQ(fs::path(files[1]).filename(), "b.svg");
    EXPECT_TRUE(ListShapeFiles("").empty());
    EXPECT_TRUE(IsShapeFileName("x/Y.SVG"));
    EXPECT_FALSE(IsShapeFileName("x/y.svg.txt"));
}

TEST(ShippedShapes, EveryCategoryHasItsDrawings) {
    EXPECT_EQ(ShapeCategories(),
              (std::vector<std::string>{"Arrows", "Baloons", "Geometric", "Icons", "Nature", "Stars", "Stock"}));
    for (const std::string& c : ShapeCategories()) {
        const auto files = ListShapeFiles(ShapeCategoryFolder(kShapes, c));
        EXPECT_GE(files.size(), 8u) << c;
        for (const std::string& f : files) {
            const std::string svg = ReadAll(f);
            EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << f;
            EXPECT_NE(svg.find("</svg>"), std::string::npos) << f;
        }
    }
}

TEST(WindowsMetafiles, BecomeSvgDrawings) {
    const std::string wmf = ReadAll(kData + "/shapes/black-rect.wmf");
    ASSERT_FALSE(wmf.empty());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(wmf.data());
    const std::string svg = io::WmfToSvg(bytes, wmf.size());
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("fill:black"), std::string::npos);  // the drawing's black rectangle
    EXPECT_NE(svg.find("fill:white"), std::string::npos);  // and its white background
    // Cut short, or not a metafile at all: refused with the reason.
    EXPECT_THROW(io::WmfToSvg(bytes, wmf.size() / 2), ELumivraError);
    const std::string svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    EXPECT_THROW(io::WmfToSvg(reinterpret_cast<const std::uint8_t*>(svgText.data()), svgText.size()), ELumivraError);
}

} // namespace
} // namespace lumivra
