/*
 * Default zoom behaviour for hosts, and the conversions from layer pixels to picture and view
 * pixels that tools use for overlays.
 */
#include "core/tools/Tool.h"

#include "core/picture/PicSheet.h"

namespace lumivra {

void IToolHost::ZoomToRect(TPicSheet&, const TRect&) {}  // without a view there is nothing to fit

void IToolHost::ZoomBy(TPicSheet& doc, double factor, TPoint) { doc.SetZoom(doc.Zoom() * factor); }

TPoint TToolContext::LayerOffset() const {
    // With no layer the offset is zero, so layer and picture pixels coincide and CurrentLayer() is
    // not called.
    if (Doc.Pic.LayerCount() == 0) return {};
    const TLayer& l = Doc.Pic.CurrentLayer();
    return {l.PosX, l.PosY};
}

TPoint TToolContext::ToView(TPoint p) const {
    const TPoint o = LayerOffset();
    return Host.PictureToView({p.X + o.X, p.Y + o.Y});
}

void TToolContext::InvalidateLayerArea(const TRect& r) const {
    const TPoint o = LayerOffset();
    const TRect n = r.Normalized();
    Host.InvalidateOverlay({n.Left + o.X, n.Top + o.Y, n.Right + o.X, n.Bottom + o.Y});
}

} // namespace lumivra
