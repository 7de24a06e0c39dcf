// GIF through giflib. Reading composes every frame as a viewer shows it (frame position,
// transparency and disposal), so each image is the whole picture at that moment. Records are
// read one by one so that every size is checked before anything is allocated.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "core/io/Codecs.h"
#include "core/pixels/Geometry.h"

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

// Frame differences. Each later frame stores only the smallest rectangle that changes what
// is shown, and inside it only the pixels that change: the others take the transparent index
// and leave the frame before them in place. A pixel that must disappear (shown in one frame,
// transparent in the next) can only be cleared by the earlier frame's disposal to the
// background, which clears that frame's whole rectangle: the earlier frame's rectangle then
// grows to cover those pixels and every shown pixel inside it is drawn again by the next
// frame. The last frame does the same for the first, so a looping animation starts clean.
//
// "Shown" compares the pictures given, so the frames read back are those pictures exactly
// (with up to 256 colours a frame; beyond that each frame's changed pixels are reduced on
// their own).
std::vector<TGifFrame> OptimisedFrames(const std::vector<TPictureImage>& images, int colours, bool transparency,
                                       const std::vector<int>& delays) {
    const int w = images[0].Bitmap.Width(), h = images[0].Bitmap.Height();
    const std::size_t n = images.size();
    auto shown = [&](std::size_t k, std::size_t i) { return !transparency || images[k].Bitmap.Alpha.Data()[i] >= 128; };
    auto sameColour = [&](std::size_t a, std::size_t b, std::size_t i) {
        const std::uint8_t* p = images[a].Bitmap.Colour.Data() + 3 * i;
        const std::uint8_t* q = images[b].Bitmap.Colour.Data() + 3 * i;
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    };
    auto grow = [](TRect& r, int x, int y) {
        if (r.IsEmpty()) r = {x, y, x + 1, y + 1};
        else r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
    };
    auto unite = [](const TRect& a, const TRect& b) {
        if (a.IsEmpty()) return b;
        if (b.IsEmpty()) return a;
        return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
    };
    // Pixels shown in frame a and not in frame b.
    auto vanishing = [&](std::size_t a, std::size_t b) {
        TRect r;
        if (!transparency) return r;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = std::size_t(y) * w + x;
                if (shown(a, i) && !shown(b, i)) grow(r, x, y);
            }
        return r;
    };

    // Geometry first: a frame's rectangle and disposal are settled by the frame after it.
    std::vector<TRect> rects(n);
    std::vector<int> disposal(n, DISPOSE_DO_NOT);
    std::vector<TRect> cleared(n);  // what the previous frame's disposal cleared
    rects[0] = {0, 0, w, h};
    // Whether frame k draws pixel i over what frame k-1 left.
    auto drawn = [&](std::size_t k, std::size_t i, int x, int y) {
        if (!shown(k, i)) return false;
        return cleared[k].Contains(x, y) || !shown(k - 1, i) || !sameColour(k, k - 1, i);
    };
    for (std::size_t k = 1; k < n; ++k) {
        const TRect clear = vanishing(k - 1, k);
        if (!clear.IsEmpty()) {
            rects[k - 1] = unite(rects[k - 1], clear);
            disposal[k - 1] = DISPOSE_BACKGROUND;
            cleared[k] = rects[k - 1];
        }
        TRect changed;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (drawn(k, std::size_t(y) * w + x, x, y)) grow(changed, x, y);
        // Nothing changes: one pixel keeps the frame and its delay.
        rects[k] = changed.IsEmpty() ? TRect{0, 0, 1, 1} : changed;
    }
    if (const TRect clear = vanishing(n - 1, 0); !clear.IsEmpty()) {
        rects[n - 1] = unite(rects[n - 1], clear);
        disposal[n - 1] = DISPOSE_BACKGROUND;
    }

    std::vector<TGifFrame> frames;
    frames.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const TRect& r = rects[k];
        TLayerBitmap part = Crop(images[k].Bitmap, r.Left, r.Top, r.Width(), r.Height());
        bool holes = false;
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x) {
                const std::size_t i = std::size_t(r.Top + y) * w + std::size_t(r.Left + x);
                const bool draw = k == 0 ? shown(0, i) : drawn(k, i, r.Left + x, r.Top + y);
                part.Alpha.Set(x, y, draw ? 255 : 0);
                holes |= !draw;
            }
        TGifFrame f = MakeFrame(part, colours, holes);
        f.Left = r.Left, f.Top = r.Top;
        f.Disposal = disposal[k];
        f.Delay = delays[k];
        frames.push_back(std::move(f));
    }
    return frames;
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
    std::vector<int> delays;
    for (const auto& image : images)
        delays.push_back(std::clamp((options.GifDelayMs >= 0 ? options.GifDelayMs : image.DelayMs) / 10, 0, 0xFFFF));

    // Frame differences need frames of one size (each covers the whole picture).
    bool sameSize = true;
    for (const auto& image : images)
        sameSize &= image.Bitmap.Width() == screenW && image.Bitmap.Height() == screenH;
    std::vector<TGifFrame> frames;
    if (options.GifOptimize && images.size() > 1 && sameSize) {
        frames = OptimisedFrames(images, colours, anyTransparent, delays);
    } else {
        frames.reserve(images.size());
        for (std::size_t k = 0; k < images.size(); ++k) {
            TGifFrame f = MakeFrame(images[k].Bitmap, colours, anyTransparent);
            // With transparency each frame is cleared before the next, so frames do not pile up.
            f.Disposal = anyTransparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
            f.Delay = delays[k];
            frames.push_back(std::move(f));
        }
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
