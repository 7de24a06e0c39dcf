#include <gtest/gtest.h>

#include "core/picture/ClipboardOps.h"

using namespace lumivra;

namespace {

std::string LastEntry(const TPicSheet& doc) { return doc.History.Entry(doc.History.Count() - 1).Name; }

// A 10 x 8 picture whose pixels all differ, and a selection of an L-shaped area inside
// the rectangle (2, 1)-(6, 5).
void MakePicture(TPicSheet& doc) {
    doc.Pic = TPicture(10, 8);
    TLayerBitmap& b = doc.Pic.CurrentLayer().Bitmap;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) b.Colour.SetColor(x, y, RGB(x * 20, y * 30, 7));
}

void SelectL(TPicSheet& doc) {
    TSelection& s = doc.Pic.Selection();
    s.FillRect({2, 1, 3, 5}, 255);  // a column
    s.FillRect({2, 4, 6, 5}, 255);  // and a row
    s.UpdateFromMask();
}

TLayerBitmap Clip(int w, int h, TColor c, std::uint8_t a = 255) { return TLayerBitmap(w, h, c, a); }

} // namespace

TEST(ClipboardOps, CopyTakesTheBoundingRectangleWithAlpha) {
    TPicSheet doc;
    MakePicture(doc);
    const TLayerBitmap whole = CopyToClipboard(doc);  // no selection: the whole layer
    EXPECT_EQ(whole, doc.Pic.CurrentLayer().Bitmap);

    doc.Pic.CurrentLayer().Bitmap.Alpha.Set(2, 1, 90);
    SelectL(doc);
    const TLayerBitmap part = CopyToClipboard(doc);
    ASSERT_EQ(part.Width(), 4);
    ASSERT_EQ(part.Height(), 4);
    EXPECT_EQ(part.Colour.GetColor(0, 0), RGB(40, 30, 7));
    EXPECT_EQ(part.Alpha.Get(0, 0), 90);   // the layer's own alpha
    EXPECT_EQ(part.Alpha.Get(3, 3), 255);  // selected
    EXPECT_EQ(part.Alpha.Get(2, 1), 0);    // inside the rectangle but not selected
    EXPECT_EQ(doc.History.Count(), 0);     // Copy records nothing
}

TEST(ClipboardOps, DeleteAndCutClearTheSelection) {
    TPicSheet doc;
    MakePicture(doc);
    doc.RecordAction("Open", false);  // the entry an opened picture starts with
    SelectL(doc);
    const TLayerBitmap before = doc.Pic.CurrentLayer().Bitmap;
    DeleteSelection(doc, clBlue);
    EXPECT_EQ(LastEntry(doc), "Delete");
    const TLayerBitmap& b = doc.Pic.CurrentLayer().Bitmap;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            if (doc.Pic.Selection().IsSelected(x, y)) {
                EXPECT_EQ(b.Alpha.Get(x, y), 0);
                EXPECT_EQ(b.Colour.GetColor(x, y), clBlue);
            } else {
                EXPECT_EQ(b.Alpha.Get(x, y), 255);
                EXPECT_EQ(b.Colour.GetColor(x, y), before.Colour.GetColor(x, y));
            }
        }
    doc.Undo();
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap, before);

    const TLayerBitmap cut = CutToClipboard(doc, clWhite);
    EXPECT_EQ(LastEntry(doc), "Cut");
    EXPECT_EQ(cut.Width(), 4);
    EXPECT_EQ(cut.Colour.GetColor(3, 3), RGB(100, 120, 7));
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap.Alpha.Get(5, 4), 0);
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap.Alpha.Get(5, 3), 255);

    // Delete without a selection records and changes nothing.
    doc.Pic.Selection().Clear();
    const TLayerBitmap now = doc.Pic.CurrentLayer().Bitmap;
    DeleteSelection(doc, clBlue);
    EXPECT_EQ(LastEntry(doc), "Delete");
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap, now);
}

TEST(ClipboardOps, PasteIntoTheSelectionLimitedByTheMask) {
    TPicSheet doc;
    MakePicture(doc);
    SelectL(doc);
    const TLayerBitmap before = doc.Pic.CurrentLayer().Bitmap;
    TLayerBitmap clip = Clip(6, 6, clRed, 200);  // larger than the rectangle: clipped by the mask
    PasteCommand(doc, clip);
    EXPECT_EQ(LastEntry(doc), "Paste");
    const TLayerBitmap& b = doc.Pic.CurrentLayer().Bitmap;
    EXPECT_EQ(b.Colour.GetColor(2, 1), clRed);
    EXPECT_EQ(b.Alpha.Get(2, 1), 200);
    EXPECT_EQ(b.Colour.GetColor(5, 4), clRed);
    EXPECT_EQ(b.Colour.GetColor(3, 1), before.Colour.GetColor(3, 1));  // not selected
    EXPECT_EQ(b.Alpha.Get(3, 1), 255);
    EXPECT_EQ(b.Colour.GetColor(7, 6), before.Colour.GetColor(7, 6));  // under the clip, outside the mask

    // Without a selection the clip replaces the layer's picture, taking its size.
    doc.Pic.Selection().Clear();
    PasteCommand(doc, Clip(3, 2, clLime));
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap, Clip(3, 2, clLime));
    EXPECT_EQ(doc.Pic.Width(), 3);
}

TEST(ClipboardOps, EmptyClipboardRecordsAndChangesNothing) {
    TPicSheet doc;
    MakePicture(doc);
    const TLayerBitmap before = doc.Pic.CurrentLayer().Bitmap;
    struct TCase {
        void (*Command)(TPicSheet&, const std::optional<TLayerBitmap>&);
        const char* Name;
    };
    const TCase cases[] = {{PasteCommand, "Paste"},
                           {PasteInNewLayerCommand, "Paste In New Layer"},
                           {PasteStretchedCommand, "Paste Stretched"},
                           {PasteAsNewPictureCommand, "Paste As New picture"}};
    for (const TCase& c : cases) {
        for (const std::optional<TLayerBitmap>& clip : {std::optional<TLayerBitmap>{}, std::optional<TLayerBitmap>{TLayerBitmap{}}}) {
            const int entries = doc.History.Count();
            c.Command(doc, clip);
            EXPECT_EQ(doc.History.Count(), entries + 1) << c.Name;
            EXPECT_EQ(LastEntry(doc), c.Name);
            EXPECT_EQ(doc.Pic.LayerCount(), 1) << c.Name;
            EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap, before) << c.Name;
        }
    }
}

TEST(ClipboardOps, PasteVariants) {
    // In a new layer: two layers, the new one current and holding the clip.
    TPicSheet doc;
    MakePicture(doc);
    PasteInNewLayerCommand(doc, Clip(4, 3, clRed));
    EXPECT_EQ(LastEntry(doc), "Paste In New Layer");
    ASSERT_EQ(doc.Pic.LayerCount(), 2);
    EXPECT_EQ(doc.Pic.Layers.CurrentIndex(), 1);
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap, Clip(4, 3, clRed));
    EXPECT_EQ(doc.Pic.Layers[0].Width(), 10);

    // In a new layer with a selection: the layer has the current layer's size, the clip sits
    // in the selection.
    TPicSheet doc2;
    MakePicture(doc2);
    doc2.Pic.Selection().SelectRect({4, 2, 6, 4});
    PasteInNewLayerCommand(doc2, Clip(1, 1, clRed));
    ASSERT_EQ(doc2.Pic.LayerCount(), 2);
    const TLayerBitmap& nl = doc2.Pic.CurrentLayer().Bitmap;
    EXPECT_EQ(nl.Width(), 10);
    EXPECT_EQ(nl.Colour.GetColor(4, 2), clRed);
    EXPECT_EQ(nl.Colour.GetColor(5, 3), clWhite);

    // Stretched into the selection's rectangle.
    PasteStretchedCommand(doc2, Clip(1, 1, clBlue, 128));
    EXPECT_EQ(LastEntry(doc2), "Paste Stretched");
    for (int y = 2; y < 4; ++y)
        for (int x = 4; x < 6; ++x) {
            EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap.Colour.GetColor(x, y), clBlue);
            EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap.Alpha.Get(x, y), 128);
        }
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap.Colour.GetColor(6, 2), clWhite);
    // Stretched without a selection: to the layer's size.
    doc2.Pic.Selection().Clear();
    PasteStretchedCommand(doc2, Clip(2, 2, clLime));
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap, Clip(10, 8, clLime));

    // As a new picture: the layer takes the clip's size.
    PasteAsNewPictureCommand(doc2, Clip(3, 5, clRed));
    EXPECT_EQ(LastEntry(doc2), "Paste As New picture");
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap, Clip(3, 5, clRed));
    doc2.Undo();
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap, Clip(10, 8, clLime));
}
