// Recovery files: what a restored picture gets back, and damaged files refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "core/Errors.h"
#include "core/picture/Recovery.h"

using namespace lumivra;

namespace {

// Two layers of different sizes and every property a layer has, a selection, animation.
TRecoveredPicture Sample() {
    TRecoveredPicture d;
    d.FileName = "/home/u/Pictures/été.png";
    d.Animated = true;
    d.FrameDelay = 120;
    d.Picture = TPicture(7, 5);
    TLayer& base = d.Picture.Layers[0];
    // The cast wraps the product at 256, giving a varied pattern in which lost, shifted or swapped
    // bytes show up, unlike a flat fill.
    for (std::size_t i = 0; i < base.Bitmap.Colour.SizeBytes(); ++i) base.Bitmap.Colour.Data()[i] = std::uint8_t(i * 7);
    base.Bitmap.Alpha.Set(2, 3, 17);
    base.Locked = true;
    TLayer top;
    top.Name = "Glow über";
    top.Bitmap = TLayerBitmap(3, 9, 0x123456, 99);
    // The offset is negative and the bitmap is taller than the picture, so the file has to keep
    // signed positions and each layer's own size.
    top.PosX = -2;
    top.PosY = 4;
    top.Visible = false;
    top.Opacity = 77;
    top.BlendMode = 23;
    d.Picture.Layers.Append(std::move(top));
    // Points at the bottom layer, so a reader that simply made the last layer current would fail
    // the comparison.
    d.Picture.Layers.SetCurrentIndex(0);
    d.Picture.Selection().SelectRect({1, 1, 4, 3});
    // A partial value in the picture's last pixel, outside the rectangle. It checks that the mask
    // is stored by value and to its end, not as yes or no or as a rectangle.
    d.Picture.Selection().Set(6, 4, 128);
    return d;
}

void ExpectSame(const TRecoveredPicture& a, const TRecoveredPicture& b) {
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.Animated, b.Animated);
    EXPECT_EQ(a.FrameDelay, b.FrameDelay);
    // An ASSERT leaves only this helper, not the calling test. Here it stops the loop from
    // indexing layers that one side does not have; the size checks further down likewise keep
    // memcmp inside both buffers.
    ASSERT_EQ(a.Picture.LayerCount(), b.Picture.LayerCount());
    EXPECT_EQ(a.Picture.Layers.CurrentIndex(), b.Picture.Layers.CurrentIndex());
    for (int i = 0; i < a.Picture.LayerCount(); ++i) {
        SCOPED_TRACE(i);
        const TLayer &x = a.Picture.Layers[i], &y = b.Picture.Layers[i];
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.PosX, y.PosX);
        EXPECT_EQ(x.PosY, y.PosY);
        EXPECT_EQ(x.Visible, y.Visible);
        EXPECT_EQ(x.Locked, y.Locked);
        EXPECT_EQ(x.Opacity, y.Opacity);
        EXPECT_EQ(x.BlendMode, y.BlendMode);
        ASSERT_EQ(x.Width(), y.Width());
        ASSERT_EQ(x.Height(), y.Height());
        EXPECT_EQ(0, std::memcmp(x.Bitmap.Colour.Data(), y.Bitmap.Colour.Data(), x.Bitmap.Colour.SizeBytes()));
        EXPECT_EQ(0, std::memcmp(x.Bitmap.Alpha.Data(), y.Bitmap.Alpha.Data(), x.Bitmap.Alpha.SizeBytes()));
    }
    EXPECT_EQ(a.Picture.HasSelection(), b.Picture.HasSelection());
    const TByteMap &m = a.Picture.Selection().Mask(), &n = b.Picture.Selection().Mask();
    ASSERT_EQ(m.SizeBytes(), n.SizeBytes());
    EXPECT_EQ(0, std::memcmp(m.Data(), n.Data(), m.SizeBytes()));
}

} // namespace

TEST(Recovery, FileBringsBackLayersPropertiesAndSelection) {
    const TRecoveredPicture d = Sample();
    // The process id keeps test runs going on at the same time from overwriting each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("lumivra_recovery_" + std::to_string(getpid()) + ".lrec");
    WriteRecoveryFile(path.string(), d);
    ExpectSame(d, ReadRecoveryFile(path.string()));
    std::filesystem::remove(path);

    // The other extreme: a single pixel, one layer, no selection and default animation values.
    TRecoveredPicture plain;
    plain.FileName = "Untitled1";
    plain.Picture = TPicture(1, 1);
    // Both temporaries live until the end of the full expression, so the pointer stays valid
    // during decoding. The size comes from a second encoding, so the same picture must encode to
    // the same length each time.
    ExpectSame(plain, DecodeRecovery(EncodeRecovery(plain).data(), EncodeRecovery(plain).size()));
}

TEST(Recovery, DamagedFilesAreRefused) {
    const std::vector<std::uint8_t> good = EncodeRecovery(Sample());
    // Every cut, and a flipped bit at every position: refused with a message, never read
    // as a different picture.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(DecodeRecovery(good.data(), n), ELumivraError) << "cut at " << n;
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::vector<std::uint8_t> bad = good;
        // XOR with a nonzero value changes the byte whatever it was. Pixel bytes have no invalid
        // values of their own, so refusing these copies takes a check over the content, not just
        // over the header fields.
        bad[i] ^= 0x10;
        EXPECT_THROW(DecodeRecovery(bad.data(), bad.size()), ELumivraError) << "byte " << i;
    }
    // A file that cannot be opened raises the same exception type as a damaged one, so callers
    // need a single handler.
    EXPECT_THROW(ReadRecoveryFile("/nonexistent/lumivra.lrec"), ELumivraError);
}
