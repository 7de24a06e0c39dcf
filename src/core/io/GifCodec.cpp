// GIF through giflib. Reading composes every frame as a viewer shows it (frame position,
// transparency and disposal), so each image is the whole picture at that moment. Records are
// read one by one so that every size is checked before anything is allocated.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

struct TGifSource {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos;
};

int ReadGif(GifFileType* gif, GifByteType* out, int length) {
    auto* src = static_cast<TGifSource*>(gif->UserData);
    if (length <= 0) return 0;
    const std::size_t n = std::min(std::size_t(length), src->Size - src->Pos);
    std::memcpy(out, src->Data + src->Pos, n);
    src->Pos += n;
    return int(n);
}

int WriteGif(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<TBytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct TGifReadGuard {
    GifFileType* Gif = nullptr;
    ~TGifReadGuard() {
        int err = 0;
        if (Gif) DGifCloseFile(Gif, &err);
    }
};

struct TGifWriteGuard {
    GifFileType* Gif = nullptr;
    ~TGifWriteGuard() {
        int err = 0;
        if (Gif) EGifCloseFile(Gif, &err);
    }
};

struct TMapGuard {
    ColorMapObject* Map = nullptr;
    ~TMapGuard() { GifFreeMapObject(Map); }
};

[[noreturn]] void GifFail(GifFileType* gif, const char* what) {
    const int code = gif ? gif->Error : 0;
    if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON) throw EDecodeError("truncated GIF file");
    const char* text = GifErrorString(code);
    throw EDecodeError(std::string("damaged GIF file (") + what + (text ? std::string(": ") + text : std::string()) + ")");
}

// Rows of an interlaced image in the order they are stored.
std::vector<int> InterlacedOrder(int height) {
    std::vector<int> order;
    order.reserve(std::size_t(height));
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

} // namespace

TDecoded DecodeGif(const std::uint8_t* data, std::size_t size) {
    if (size < 6 || std::memcmp(data, "GIF", 3) != 0) throw EDecodeError("not a GIF file (wrong signature)");
    TGifSource src{data, size, 0};
    TGifReadGuard g;
    int err = 0;
    g.Gif = DGifOpen(&src, &ReadGif, &err);
    if (!g.Gif) {
        if (err == D_GIF_ERR_READ_FAILED) throw EDecodeError("truncated GIF file");
        throw EDecodeError(std::string("damaged GIF file (") + GifErrorString(err) + ")");
    }
    GifFileType* gif = g.Gif;

    TPixelBudget budget;
    TDecoded out;
    TLayerBitmap canvas, saved;
    int screenW = gif->SWidth, screenH = gif->SHeight;
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    // What must happen to the previous frame's area before the next one is drawn.
    int pendingDisposal = DISPOSAL_UNSPECIFIED;
    int prevLeft = 0, prevTop = 0, prevW = 0, prevH = 0;
    std::vector<GifPixelType> line;

    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) GifFail(gif, "record");
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) GifFail(gif, "extension");
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) GifFail(gif, "extension");
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) GifFail(gif, "image");
        const GifImageDesc& d = gif->Image;
        if (d.Width <= 0 || d.Height <= 0) throw EDecodeError("damaged GIF file (empty frame)");
        CheckRasterSize(d.Width, d.Height);
        if (out.Images.empty()) {
            // A zero or too small screen: grow it to hold the first frame.
            screenW = std::max(screenW, d.Left + d.Width);
            screenH = std::max(screenH, d.Top + d.Height);
            if (screenW > kMaxRasterSide || screenH > kMaxRasterSide) throw ESizeError("the GIF picture is too large");
            budget.Take(screenW, screenH);
            canvas = TLayerBitmap(screenW, screenH, clBlack, 0);
        } else {
            budget.Take(screenW, screenH);
            if (pendingDisposal == DISPOSE_BACKGROUND) {
                for (int y = std::max(prevTop, 0); y < std::min(prevTop + prevH, screenH); ++y)
                    for (int x = std::max(prevLeft, 0); x < std::min(prevLeft + prevW, screenW); ++x) {
                        std::uint8_t* p = canvas.Colour.Pixel(x, y);
                        p[0] = p[1] = p[2] = 0;
                        canvas.Alpha.Set(x, y, 0);
                    }
            } else if (pendingDisposal == DISPOSE_PREVIOUS && !saved.Empty()) {
                canvas = saved;
            }
        }
        {
            // Pixels of the frame outside the picture are decoded all the same.
            const std::int64_t visibleW = std::max(0, std::min(d.Left + d.Width, screenW) - std::max(d.Left, 0));
            const std::int64_t visibleH = std::max(0, std::min(d.Top + d.Height, screenH) - std::max(d.Top, 0));
            budget.TakePixels(std::int64_t(d.Width) * d.Height - visibleW * visibleH);
        }
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;

        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        const int colours = map ? map->ColorCount : 0;
        line.assign(std::size_t(d.Width), 0);
        std::vector<int> rows(std::size_t(d.Height));
        if (d.Interlace) rows = InterlacedOrder(d.Height);
        else
            for (int y = 0; y < d.Height; ++y) rows[std::size_t(y)] = y;
        for (int y : rows) {
            if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) GifFail(gif, "pixels");
            const int cy = d.Top + y;
            if (cy < 0 || cy >= screenH) continue;
            std::uint8_t* dst = canvas.Colour.Row(cy);
            std::uint8_t* alpha = canvas.Alpha.Row(cy);
            for (int x = 0; x < d.Width; ++x) {
                const int cx = d.Left + x;
                if (cx < 0 || cx >= screenW) continue;
                const int index = line[std::size_t(x)];
                if (index == gcb.TransparentColor) continue;
                if (index < colours) {
                    const GifColorType& c = map->Colors[index];
                    dst[3 * cx] = c.Blue, dst[3 * cx + 1] = c.Green, dst[3 * cx + 2] = c.Red;
                } else {
                    dst[3 * cx] = dst[3 * cx + 1] = dst[3 * cx + 2] = 0;  // outside the colour table
                }
                alpha[cx] = 255;
            }
        }
        TPictureImage image;
        image.Bitmap = canvas;
        image.DelayMs = gcb.DelayTime * 10;
        out.Images.push_back(std::move(image));
        pendingDisposal = gcb.DisposalMode;
        prevLeft = d.Left, prevTop = d.Top, prevW = d.Width, prevH = d.Height;
        gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    if (out.Images.empty()) throw EDecodeError("the GIF file holds no image");
    return out;
}

namespace {

// One frame ready for writing: palette indices of the (possibly cropped) frame.
struct TGifFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TPalettedImage Pixels;
    int Transparent = NO_TRANSPARENT_COLOR;
    int Disposal = DISPOSE_DO_NOT;
    int Delay = 0;
};

bool UsesTransparency(const TLayerBitmap& b) {
    const std::uint8_t* a = b.Alpha.Data();
    for (std::size_t i = 0; i < b.Alpha.SizeBytes(); ++i)
        if (a[i] < 128) return true;
    return false;
}

TLayerBitmap Crop(const TLayerBitmap& b, int left, int top, int w, int h) {
    TLayerBitmap out(w, h);
    for (int y = 0; y < h; ++y) {
        std::memcpy(out.Colour.Row(y), b.Colour.Pixel(left, top + y), std::size_t(w) * 3);
        std::memcpy(out.Alpha.Row(y), b.Alpha.Pixel(left, top + y), std::size_t(w));
    }
    return out;
}

TGifFrame MakeFrame(const TLayerBitmap& bitmap, int colours, bool transparent) {
    TGifFrame f;
    f.Width = bitmap.Width();
    f.Height = bitmap.Height();
    if (!transparent) {
        f.Pixels = ReducePalette(bitmap, colours, false);
        return f;
    }
    // Transparent pixels take one extra palette entry; their colour must not spend one of
    // the others, so they are painted with an opaque neighbour's colour first.
    TLayerBitmap opaque = bitmap;
    const std::size_t n = std::size_t(f.Width) * std::size_t(f.Height);
    std::uint8_t fill[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i)
        if (bitmap.Alpha.Data()[i] >= 128) {
            std::memcpy(fill, bitmap.Colour.Data() + 3 * i, 3);
            break;
        }
    for (std::size_t i = 0; i < n; ++i)
        if (bitmap.Alpha.Data()[i] < 128) std::memcpy(opaque.Colour.Data() + 3 * i, fill, 3);
    f.Pixels = ReducePalette(opaque, colours == 2 ? 2 : std::max(colours - 1, 2), false);
    f.Transparent = f.Pixels.Count();
    for (int k = 0; k < 4; ++k) f.Pixels.PaletteBGRA.push_back(0);
    for (std::size_t i = 0; i < n; ++i)
        if (bitmap.Alpha.Data()[i] < 128) f.Pixels.Indices[i] = std::uint8_t(f.Transparent);
    return f;
}

} // namespace

TBytes EncodeGif(const std::vector<TPictureImage>& images, const TWriteOptions& options) {
    if (images.empty()) throw ELumivraError("there is no picture to save");
    const int colours = std::clamp(options.GifColours, 2, 256);
    int screenW = 0, screenH = 0;
    bool anyTransparent = false;
    for (const auto& image : images) {
        if (image.Bitmap.Width() > 0xFFFF || image.Bitmap.Height() > 0xFFFF)
            throw ELumivraError("the picture is too large for a GIF file");
        screenW = std::max(screenW, image.Bitmap.Width());
        screenH = std::max(screenH, image.Bitmap.Height());
        anyTransparent |= options.GifTransparent && UsesTransparency(image.Bitmap);
    }

    std::vector<TGifFrame> frames;
    frames.reserve(images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
        const TLayerBitmap& b = images[k].Bitmap;
        const int delayMs = options.GifDelayMs >= 0 ? options.GifDelayMs : images[k].DelayMs;
        TGifFrame f;
        // Optimisation: a frame stores only the rectangle that differs from the frame before.
        // It is used only when nothing is transparent, since an unchanged pixel is then
        // simply left as the previous frame drew it.
        const bool optimise = options.GifOptimize && !anyTransparent && k > 0 &&
                              images[k - 1].Bitmap.Width() == b.Width() && images[k - 1].Bitmap.Height() == b.Height();
        if (optimise) {
            const TLayerBitmap& prev = images[k - 1].Bitmap;
            int x0 = b.Width(), y0 = b.Height(), x1 = -1, y1 = -1;
            for (int y = 0; y < b.Height(); ++y) {
                const std::uint8_t* p = b.Colour.Row(y);
                const std::uint8_t* q = prev.Colour.Row(y);
                for (int x = 0; x < b.Width(); ++x)
                    if (p[3 * x] != q[3 * x] || p[3 * x + 1] != q[3 * x + 1] || p[3 * x + 2] != q[3 * x + 2]) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
            }
            if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // identical: one pixel keeps the frame and its delay
            f = MakeFrame(Crop(b, x0, y0, x1 - x0 + 1, y1 - y0 + 1), colours, false);
            f.Left = x0, f.Top = y0;
        } else {
            f = MakeFrame(b, colours, anyTransparent);
        }
        // With transparency each frame is cleared before the next, so frames do not pile up.
        f.Disposal = anyTransparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        f.Delay = std::clamp(delayMs / 10, 0, 0xFFFF);
        frames.push_back(std::move(f));
    }

    TBytes out;
    TGifWriteGuard g;
    int err = 0;
    g.Gif = EGifOpen(&out, &WriteGif, &err);
    if (!g.Gif) throw ELumivraError("cannot write GIF: out of memory");
    auto check = [&](int rc) {
        if (rc == GIF_ERROR) throw ELumivraError(std::string("cannot write GIF: ") + GifErrorString(g.Gif->Error));
    };
    EGifSetGifVersion(g.Gif, true);
    check(EGifPutScreenDesc(g.Gif, screenW, screenH, 8, 0, nullptr));
    if (frames.size() > 1) {
        static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType kLoop[] = {1, 0, 0};  // loop for ever
        check(EGifPutExtensionLeader(g.Gif, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(g.Gif, sizeof kNetscape, kNetscape));
        check(EGifPutExtensionBlock(g.Gif, sizeof kLoop, kLoop));
        check(EGifPutExtensionTrailer(g.Gif));
    }
    for (const TGifFrame& f : frames) {
        GraphicsControlBlock gcb{f.Disposal, false, f.Delay, f.Transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        check(EGifPutExtension(g.Gif, GRAPHICS_EXT_FUNC_CODE, 4, ext));
        int tableSize = 2;
        while (tableSize < f.Pixels.Count()) tableSize *= 2;
        std::vector<GifColorType> table(std::size_t(tableSize), GifColorType{0, 0, 0});
        for (int i = 0; i < f.Pixels.Count(); ++i)
            table[std::size_t(i)] = {f.Pixels.PaletteBGRA[4 * i + 2], f.Pixels.PaletteBGRA[4 * i + 1],
                                     f.Pixels.PaletteBGRA[4 * i]};
        TMapGuard map;
        map.Map = GifMakeMapObject(tableSize, table.data());
        if (!map.Map) throw ELumivraError("cannot write GIF: out of memory");
        check(EGifPutImageDesc(g.Gif, f.Left, f.Top, f.Width, f.Height, options.GifInterlaced, map.Map));
        std::vector<int> rows(std::size_t(f.Height));
        if (options.GifInterlaced) rows = InterlacedOrder(f.Height);
        else
            for (int y = 0; y < f.Height; ++y) rows[std::size_t(y)] = y;
        for (int y : rows)
            check(EGifPutLine(g.Gif, const_cast<GifPixelType*>(f.Pixels.Indices.data() + std::size_t(y) * f.Width),
                              f.Width));
    }
    GifFileType* gif = g.Gif;
    g.Gif = nullptr;
    if (EGifCloseFile(gif, &err) == GIF_ERROR) throw ELumivraError(std::string("cannot write GIF: ") + GifErrorString(err));
    return out;
}

} // namespace lumivra::io
