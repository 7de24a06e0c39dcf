/*
 * Drags out a rectangle and paints a vector shape into it on the current layer. The press stores
 * the start point, moves shift the opposite corner and mark old and new preview areas for
 * repainting, and the release hands both corners to StampShape. Move and Release do nothing unless
 * a press has set the drag flag. The preview works in view pixels on the canvas, while the stamp
 * works in layer pixels and changes the layer's colour and alpha.
 */
#include "core/tools/ShapeTool.h"

#include <algorithm>
#include <cstdlib>

#include "core/engines/ShapeProvider.h"
#include "core/picture/PicSheet.h"
#include "core/tools/OverlayCanvas.h"

namespace lumivra {

namespace {

TRect Grown(const TRect& r) { return {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1}; }

// An empty operand is not skipped, its corners count too; StampShape therefore takes its first
// painted pixel alone instead of joining it to a blank rectangle.
TRect Union(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

} // namespace

TRect StampShape(TLayerBitmap& layer, const IVectorShape& shape, TPoint a, TPoint b, TColor colour) {
    const int w = std::abs(a.X - b.X), h = std::abs(a.Y - b.Y);
    // Right and bottom are exclusive: a = (10, 4) and b = (6, 9) give w = 4, h = 5 and the
    // rectangle (6, 4, 10, 9). A plain click gives w = h = 0, so nothing is painted.
    const TRect rect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.X, b.X) + w, std::min(a.Y, b.Y) + h};
    // Only the part of the rectangle on the layer is worked out.
    const TRect area = rect.Intersect({0, 0, layer.Width(), layer.Height()});
    if (area.IsEmpty()) return {};
    TRaster bmp(area.Width(), area.Height(), clMagenta);
    // The shape keeps its full size when the layer cuts it off: with rect.Left = -3 and area.Left
    // = 0 it is drawn from x = -3 of the bitmap, cropped and not squeezed.
    shape.Draw(bmp, {rect.Left - area.Left, rect.Top - area.Top, rect.Left - area.Left + w + 1, rect.Top - area.Top + h + 1});
    // The pixels painted are told by the red channel, not by comparing with magenta: a
    // magenta foreground colour is painted too.
    const std::uint8_t cb = GetBValue(colour), cg = GetGValue(colour), cr = GetRValue(colour);
    TRect painted;
    bool any = false;
    for (int y = 0; y < bmp.Height(); ++y) {
        const std::uint8_t* src = bmp.Row(y);
        std::uint8_t* dst = layer.Colour.Pixel(area.Left, area.Top + y);
        std::uint8_t* alpha = layer.Alpha.Pixel(area.Left, area.Top + y);
        for (int x = 0; x < bmp.Width(); ++x) {
            if (src[std::size_t(x) * 3 + 2] == 255) continue;
            std::uint8_t* p = dst + std::size_t(x) * 3;
            p[0] = cb;
            p[1] = cg;
            p[2] = cr;
            alpha[x] = 255;
            const TRect px{area.Left + x, area.Top + y, area.Left + x + 1, area.Top + y + 1};
            painted = any ? Union(painted, px) : px;
            any = true;
        }
    }
    return painted;
}

bool TShapeTool::Deactivate(TToolContext& c) {
    if (FDrag) c.InvalidateLayerArea(Grown(DragRect()));
    FDrag = false;
    return true;
}

void TShapeTool::Press(TToolContext& c, const TToolEvent& e) {
    c.Doc.RecordAction("Shape", false);
    TToolOptions& o = c.Options();
    o.StrokeInProgress = true;
    o.StartPoint = e.Pos;
    FStart = FCurrent = e.Pos;
    FDrag = true;
}

void TShapeTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!FDrag) return;
    // The old rectangle has to be read before FCurrent moves, or a shrinking drag would leave the
    // outer part of the last preview on screen.
    const TRect before = DragRect();
    FCurrent = e.Pos;
    if (c.Options().ShapePicture) c.InvalidateLayerArea(Grown(Union(before, DragRect())));
}

void TShapeTool::Release(TToolContext& c, const TToolEvent& e) {
    if (!FDrag) return;
    // The preview on screen ends at the last move, which may differ from the release point, so its
    // own rectangle is the one to clear.
    const TRect shown = DragRect();
    FDrag = false;
    TToolOptions& o = c.Options();
    o.SelectionWidth = std::abs(FStart.X - e.Pos.X);
    o.SelectionHeight = std::abs(FStart.Y - e.Pos.Y);
    if (o.ShapePicture) {
        c.InvalidateLayerArea(Grown(shown));
        TLayer& layer = c.Doc.Pic.CurrentLayer();
        const TRect r = StampShape(layer.Bitmap, *o.ShapePicture, FStart, e.Pos, c.Host.Forecolor());
        // StampShape answers in layer pixels and Changed gets picture pixels: with the layer at
        // (20, 10), (6, 4, 10, 9) becomes (26, 14, 30, 19).
        if (!r.IsEmpty()) c.Doc.Changed({r.Left + layer.PosX, r.Top + layer.PosY, r.Right + layer.PosX, r.Bottom + layer.PosY});
    }
    o.StrokeInProgress = false;
    // StampShape does not look at the selection, so this must come after it.
    c.Doc.RestoreOutsideSelection();
}

void TShapeTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) {
    const IVectorShape* shape = c.Options().ShapePicture.get();
    if (!shape) return;
    // Converting the corners, not the finished pixels, lets the shape be drawn directly at the
    // view's zoom.
    const TPoint a = c.ToView(FStart), b = c.ToView(FCurrent);
    const TRect r = TRect{a.X, a.Y, b.X, b.Y}.Normalized();
    // Only the part of the preview the back buffer shows is drawn.
    const TRect visible = r.Intersect(canvas.Bounds());
    if (visible.IsEmpty()) return;
    TRaster bmp(visible.Width(), visible.Height(), clWhite);
    shape->Draw(bmp, {r.Left - visible.Left, r.Top - visible.Top, r.Right - visible.Left, r.Bottom - visible.Top});
    canvas.PenMode = TPenMode::Copy;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const TColor px = bmp.GetColor(x, y);
            if (px == clWhite) continue;
            canvas.PenColor = px;
            canvas.PenPixel(visible.Left + x, visible.Top + y);
        }
}

} // namespace lumivra
