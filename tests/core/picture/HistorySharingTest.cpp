// The history keeps layers in shared tiles: what it holds grows with what the commands
// changed, and every state still comes back byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "core/picture/PicSheet.h"

using namespace lumivra;

namespace {

std::size_t PictureBytes(const TPicture& pic) {
    std::size_t n = 0;
    for (int i = 0; i < pic.LayerCount(); ++i) n += std::size_t(pic.Layers[i].Width()) * pic.Layers[i].Height() * 4;
    return n;
}

// A picture whose every pixel differs from its neighbours, so a tile restored in the wrong
// place or with the wrong stride shows.
void Pattern(TLayerBitmap& b, int seed) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            b.Colour.SetColor(x, y, RGB(std::uint8_t(x * 7 + seed), std::uint8_t(y * 3 + seed), std::uint8_t(x ^ y)));
            b.Alpha.Set(x, y, std::uint8_t(x + y + seed));
        }
}

std::vector<TLayerBitmap> Pixels(const TPicture& pic) {
    std::vector<TLayerBitmap> out;
    for (int i = 0; i < pic.LayerCount(); ++i) out.push_back(pic.Layers[i].Bitmap);
    return out;
}

// A small stroke: a few pixels in one place, painted first and recorded after.
void Stroke(TPicSheet& d, int x, int y, TColor c) {
    d.PrepareStroke();
    for (int i = 0; i < 5; ++i) d.Pic.CurrentLayer().Bitmap.Colour.SetColor(x + i, y, c);
    d.Changed();
    d.RecordAction("Brush", false, TRecordTiming::AfterChange);
}

} // namespace

TEST(HistorySharing, StrokesHoldOnlyTheTilesTheyTouchAndUndoExactly) {
    // Sides that are not a whole number of tiles: the edge tiles are narrower and shorter.
    TPicSheet d;
    d.Pic = TPicture(1000, 700);
    Pattern(d.Pic.CurrentLayer().Bitmap, 0);
    d.RecordAction("photo.png", false);
    std::vector<std::vector<TLayerBitmap>> states{Pixels(d.Pic)};
    for (int s = 0; s < 20; ++s) {
        Stroke(d, (s * 97) % 990, (s * 61) % 700, RGB(255, std::uint8_t(s * 10), 0));
        states.push_back(Pixels(d.Pic));
    }
    const std::size_t picture = PictureBytes(d.Pic);
    EXPECT_LE(d.History.SizeBytes(), 2 * picture) << "twenty strokes share the unchanged tiles";
    EXPECT_GE(d.History.SizeBytes(), picture) << "the first entry is a whole copy";
    for (int s = 20; s > 0; --s) {
        ASSERT_EQ(Pixels(d.Pic), states[std::size_t(s)]) << "before Undo " << s;
        d.Undo();
    }
    EXPECT_EQ(Pixels(d.Pic), states[0]);
    for (int s = 1; s <= 20; ++s) {
        d.Redo();
        ASSERT_EQ(Pixels(d.Pic), states[std::size_t(s)]) << "after Redo " << s;
    }
}

TEST(HistorySharing, AnEffectOnOneLayerOfFiveCopiesThatLayer) {
    TPicSheet d;
    d.Pic = TPicture(300, 200);
    for (int i = 1; i < 5; ++i) d.Pic.Layers.Add(300, 200);
    for (int i = 0; i < 5; ++i) Pattern(d.Pic.Layers[i].Bitmap, i * 11);
    d.Pic.Layers.SetCurrentIndex(3);
    d.RecordAction("photo.png", false);
    const std::size_t start = d.History.SizeBytes();
    const std::vector<TLayerBitmap> before = Pixels(d.Pic);
    d.RecordAction("Invert", false);
    TRaster& c = d.Pic.CurrentLayer().Bitmap.Colour;
    for (std::size_t i = 0; i < c.SizeBytes(); ++i) c.Data()[i] = std::uint8_t(~c.Data()[i]);
    d.Changed();
    d.RecordAction("Flip", false);
    EXPECT_EQ(d.History.SizeBytes() - start, PictureBytes(d.Pic) / 5);
    d.Undo();  // back to before "Flip"
    d.Undo();  // back to before "Invert"
    EXPECT_EQ(Pixels(d.Pic), before);
}

TEST(HistorySharing, LayersAddedDeletedOrResizedComeBackExactly) {
    TPicSheet d;
    d.Pic = TPicture(200, 150);
    Pattern(d.Pic.CurrentLayer().Bitmap, 1);
    d.RecordAction("photo.png", false);
    std::vector<std::vector<TLayerBitmap>> states{Pixels(d.Pic)};
    // Commands that change the layers' number, order and sizes between entries.
    const std::vector<std::function<void()>> commands = {
        [&] { Pattern(d.Pic.Layers[d.Pic.Layers.Add(200, 150)].Bitmap, 50); },
        [&] { Pattern(d.Pic.Layers[d.Pic.Layers.Add(130, 129)].Bitmap, 90); },
        [&] { d.Pic.Layers[0].Bitmap = TLayerBitmap(257, 1, clRed, 7); },
        [&] { d.Pic.Layers.Remove(1); },
        [&] { d.Pic.Layers[1].Bitmap.Alpha.Set(129, 128, 3); },
    };
    for (const auto& command : commands) {
        d.RecordAction("Step", false);
        command();
        d.Changed();
        states.push_back(Pixels(d.Pic));
    }
    for (std::size_t s = commands.size(); s > 0; --s) {
        ASSERT_EQ(Pixels(d.Pic), states[s]) << "before Undo " << s;
        d.Undo();
    }
    EXPECT_EQ(Pixels(d.Pic), states[0]);
    for (std::size_t s = 1; s <= commands.size(); ++s) {
        d.Redo();
        ASSERT_EQ(Pixels(d.Pic), states[s]) << "after Redo " << s;
    }
}
