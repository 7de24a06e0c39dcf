#pragma once
// TPicSheet: one open picture (one tab of the editor), without its widgets: the picture,
// its history, its file name and flags, the zoom, and the document operations that every
// command calls.
//
// Change notification: whoever changes the picture's pixels, layers or selection calls
// Changed() (every operation of this class does so itself). It increments Version(), sets
// Modified and calls OnChange with the changed picture area, so a canvas widget can
// repaint just that (or compare Version() with the one it drew).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/io/Exif.h"
#include "core/io/PictureIO.h"
#include "core/picture/DocumentHost.h"
#include "core/picture/History.h"
#include "core/picture/Picture.h"

namespace lumivra {

class TDocumentTable;
class TPicSheet;

// The canvas tools' state of a document. The tools (core/tools) attach it to a document the
// first time they work on it; the document only asks it around a change of tool and zoom.
class IDocumentTools {
public:
    virtual ~IDocumentTools() = default;
    // Before the tool changes: the tool in use ends or drops its work (a pending crop asks
    // "Apply Crop?"). false keeps the tool.
    virtual bool ToolChanging(TPicSheet& doc, const std::string& newTool) = 0;
    // After ToolName changed: the new tool takes over the view.
    virtual void ToolChanged(TPicSheet& doc) = 0;
    // The zoom is held while the tool shows something tied to it (a pending crop).
    virtual bool HoldsZoom() const = 0;
};

// The working area: inclusive right and bottom, as the commands use it.
struct TWorkRect {
    int Left = 0;
    int Top = 0;
    int Right = -1;
    int Bottom = -1;
    int Width = 0;
    int Height = 0;
};

enum class TZoomFilter { None, FastLinear };

constexpr double kMinZoom = 10.0;
constexpr double kMaxZoom = 1600.0;

class TPicSheet {
public:
    explicit TPicSheet(IDocumentHost* host = nullptr);
    TPicSheet(const TPicSheet&) = delete;
    TPicSheet& operator=(const TPicSheet&) = delete;

    TPicture Pic;
    THistory History;
    std::string FileName;     // the file, web address, or the new picture's name
    bool Modified = false;    // changed since created, opened or saved
    bool Open = false;        // complete; cleared first when destroyed
    int Slot = -1;            // index in the document table
    bool Animated = false;
    int FrameDelay = 0;       // milliseconds between animation frames
    bool PreviewsQuality = false;  // the option: zoom filter follows the zoom
    TZoomFilter ZoomFilter = TZoomFilter::None;
    std::string ToolName;     // the tool last set with SetTool
    TWriteOptions WriteOptions;  // the encoder settings the save dialog chose
    TExifData Exif;           // what the file read held (empty for new pictures)

    IDocumentHost* Host() const { return FHost; }
    void SetHost(IDocumentHost* host) { FHost = host; }

    // --- change notification
    std::uint64_t Version() const { return FVersion; }
    void Changed();                    // the whole picture
    void Changed(const TRect& area);   // picture pixels, right and bottom exclusive
    std::function<void(const TRect& area)> OnChange;
    // The selection (mask or flag) changed. It is not a change of the picture: Modified
    // stays as it is. Counted by SelectionVersion(); calls OnSelectionChange.
    std::uint64_t SelectionVersion() const { return FSelectionVersion; }
    void SelectionChanged();
    std::function<void()> OnSelectionChange;
    // Called whenever Caption() may have changed.
    std::function<void()> OnCaptionChange;

    // --- history
    // Records an entry (all layers, or only the selection) and refreshes the main window.
    // Strokes of the brush and pencil record after painting: pass AfterChange, and call
    // PrepareStroke when the stroke begins so that Undo can take the stroke back exactly.
    void RecordAction(const std::string& name, bool isSelection,
                      TRecordTiming timing = TRecordTiming::BeforeChange);
    void PrepareStroke();
    void Undo();
    void Redo();
    void JumpTo(int k);
    void ClearHistory();
    void RestoreOutsideSelection();

    // --- view state
    double Zoom() const { return FZoom; }
    // Limits percent to 10..1600 and sets it; ignored while the tools hold the zoom (a
    // pending crop).
    void SetZoom(double percent);
    // Sets the zoom without limits (the initial fit of an opened picture).
    void SetZoomDirect(double percent);
    // "photo.jpg,100%": the file name without its folder, a comma, the zoom rounded, "%".
    std::string Caption() const;
    void UpdateCaption();

    // Switches the document to a tool. The tool in use finishes first: a pending crop asks
    // "Apply Crop?" (Yes records "Crop" and crops the current layer; either way the crop
    // ends).
    void SetTool(const std::string& toolName);

    // --- work copies (the current layer's pixels; the selection addresses them directly)
    // The selection's bounding rectangle clipped to the current layer, or the whole layer.
    TWorkRect GetWorkRect() const;
    // Sizes WorkCopy to the working area and copies that area of the current layer into it.
    void TakeWorkCopy();
    // Writes WorkCopy back at the working area's top-left: all of it without a selection,
    // only the pixels the mask selects with one. Alpha is not touched.
    void PutWorkCopy();
    TRaster WorkCopy;

    // "Auto Correction": records it, then runs the automatic contrast on the working area.
    void AutoCorrect();

    // The number of distinct colours of the current layer, counted again only when the
    // picture changed (Version()) or another layer became current.
    int CurrentLayerColourCount() const;

private:
    friend class TDocumentTable;
    void Refresh();
    IDocumentHost* FHost;
    std::uint64_t FVersion = 0;
    std::uint64_t FVersionAtHistory = 0;  // Version() at the last recording or restoring
    std::uint64_t FSelectionVersion = 0;
    std::uint64_t FSelectionVersionAtHistory = 0;
    void HistoryApplied(bool changedPicture);
    double FZoom = 100.0;
    struct TColourCountCache {
        std::uint64_t Version = 0;
        const void* Pixels = nullptr;
        int Width = -1, Height = -1;
        int Count = 0;
    };
    mutable TColourCountCache FColourCount;

public:
    // The canvas tools' state of this document (nullptr until a tool worked on it).
    // Declared last so that it goes first when the document is destroyed.
    std::unique_ptr<IDocumentTools> Tools;
};

// A processing pass on the current layer: a 24-bit raster of the working area (the
// selection's bounding rectangle, or the whole layer), written back by End() only where
// the mask selects, alpha untouched. End() also reports the change. A pass that is not
// ended writes nothing.
class TProcessingPass {
public:
    explicit TProcessingPass(TPicSheet& doc);
    TRaster& Work() { return FWork; }
    const TWorkRect& Area() const { return FArea; }
    bool Empty() const { return FWork.Empty(); }
    void End();

private:
    TPicSheet& FDoc;
    TWorkRect FArea;
    TRaster FWork;
    bool FEnded = false;
};

// Copies src (a raster of area's size) into layer's colour pixels at area's top-left:
// everywhere, or only where selection is not 0 when it has a selection.
void WriteBackArea(TLayer& layer, const TWorkRect& area, const TRaster& src, const TSelection& selection);

} // namespace lumivra
