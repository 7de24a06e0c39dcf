#pragma once
// The canvas tool interface. A tool gets the mouse in picture pixels with the button and key
// state, draws its overlay onto the view's back buffer (view pixels), and reaches the
// document, the main window's colours and options and the view through the context it is
// handed. Tools keep per-document state: every document has its own instance of each tool
// (see DocumentTools.h), so a crop rectangle or a polygon in progress belongs to its picture.
#include <cstdint>
#include <string>

#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"
#include "core/tools/ToolOptions.h"

namespace lumivra {

class TPicSheet;
class TOverlayCanvas;
class TZenthBrush;
class TZenthGradient;

// Button and key state of a mouse event, as bit flags.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;
constexpr TShiftState kKeyFlags = ssShift | ssAlt | ssCtrl;

enum class TMouseButton { Left, Right, Middle };

struct TToolEvent {
    // The pointer in the current layer's pixels: what the tools call picture pixels (the
    // selection mask addresses the current layer's pixels at the same coordinates).
    TPoint Pos;
    // The pointer in picture pixels of the whole picture (layer 0 space).
    TPoint PicPos;
    TShiftState Shift = 0;
    bool LeftHeld() const { return (Shift & ssLeft) != 0; }
    TShiftState Keys() const { return Shift & kKeyFlags; }
};

enum class TToolCursor { Arrow, Cross, SizeWE, SizeNS, SizeNESW, SizeNWSE, SizeAll, ZoomIn, ZoomOut, PointingHand };

// What a tool may ask of the editor around it: the main window's options and colours, and
// the view showing the document. A headless run (the command line, tests) answers with an
// unzoomed view that draws nothing.
class IToolHost {
public:
    virtual ~IToolHost() = default;

    // --- main window state
    virtual TToolOptions& Options() = 0;
    virtual TColor Forecolor() const = 0;
    virtual TColor Backcolor() const = 0;
    virtual void SetForecolor(TColor) {}
    // "iAlpha": the alpha the painting tools write.
    virtual int PaintAlpha() const { return 255; }
    // The painting engines of the main window (none in a host that has no brush or gradient).
    virtual TZenthBrush* Brush() { return nullptr; }
    virtual TZenthGradient* Gradient() { return nullptr; }

    // --- the view
    virtual double Zoom() const { return 100.0; }
    // Picture pixels (layer 0 space) to view pixels, the top-left corner of the pixel.
    virtual TPoint PictureToView(TPoint p) const { return p; }
    // The overlay changed over this picture area (right and bottom exclusive); the view
    // repaints that part only.
    virtual void InvalidateOverlay(const TRect&) {}
    // The overlay changed all over the view.
    virtual void InvalidateView() {}
    virtual void SetCursor(TToolCursor) {}
    // Zoom so that this picture area fills the view; zoom by a factor keeping a picture
    // point where it is. Both go through the document's SetZoom (limits, pending crop).
    virtual void ZoomToRect(TPicSheet& doc, const TRect& pictureArea);
    virtual void ZoomBy(TPicSheet& doc, double factor, TPoint picturePoint);
};

// What a tool's event handlers work with.
struct TToolContext {
    TPicSheet& Doc;
    IToolHost& Host;
    TToolOptions& Options() const { return Host.Options(); }
    // The current layer's offset: add it to layer pixels to get picture pixels.
    TPoint LayerOffset() const;
    // Layer pixels to view pixels.
    TPoint ToView(TPoint layerPixel) const;
    // Marks a rectangle given in layer pixels as a changed part of the overlay.
    void InvalidateLayerArea(const TRect& layerArea) const;
};

class ITool {
public:
    virtual ~ITool() = default;
    // The tool becomes the document's tool (SetTool).
    virtual void Activate(TToolContext&) {}
    // The document changes to another tool. The tool ends or drops what it has in progress
    // (it may ask, as the crop tool asks "Apply Crop?"). Returning false keeps this tool.
    virtual bool Deactivate(TToolContext&) { return true; }
    // The three mouse events. Press and Release come only for the left button; Move comes
    // with or without a button held (TToolEvent::LeftHeld).
    virtual void Press(TToolContext&, const TToolEvent&) {}
    virtual void Move(TToolContext&, const TToolEvent&) {}
    virtual void Release(TToolContext&, const TToolEvent&) {}
    virtual void DoubleClick(TToolContext&, const TToolEvent&) {}
    // Esc, Enter and the like; true when the tool used the key.
    enum class TKey { Escape, Enter };
    virtual bool Key(TToolContext&, TKey) { return false; }
    // True when the tool has something to draw over the picture.
    virtual bool HasOverlay() const { return false; }
    // Draws the overlay onto the back buffer, in view pixels.
    virtual void DrawOverlay(TToolContext&, TOverlayCanvas&) {}
    // The view's cursor while the tool is in use.
    virtual TToolCursor Cursor() const { return TToolCursor::Cross; }
    // The document's zoom is held (a pending crop rectangle).
    virtual bool HoldsZoom() const { return false; }
};

} // namespace lumivra
