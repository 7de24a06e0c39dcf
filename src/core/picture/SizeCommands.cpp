/*
 * Carries out resize, canvas and quarter-turn commands on a document, and turns the dialogs' texts
 * and values into sides and offsets. The three commands share one path: record the action, deal
 * with the size or an empty picture, change the bitmaps, then call Finish to announce the result.
 * Recording comes first because the bitmaps are overwritten in place. The number helpers keep no
 * state and touch no document.
 */
#include "core/picture/SizeCommands.h"

#include <algorithm>
#include <climits>

#include "core/pixels/PixelMath.h"
#include "core/pixels/Transform.h"

namespace lumivra {

namespace {

void Finish(TPicSheet& doc) {
    doc.Changed();
    doc.SelectionChanged();  // a new size empties the selection
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

} // namespace

long long SizeTextValue(const std::string& text) {
    // Ten digits at most keep the sum below 10^10, far inside long long, so the loop needs no
    // overflow test. "1,024" gives 0, not 1.
    if (text.empty() || text.size() > 10) return 0;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

long long PercentOf(long long percent, int base) {
    // Ties go to the even neighbour: 50 percent of 5 is 2.5 and gives 2, while 50 percent of 7 is
    // 3.5 and gives 4.
    return RoundEven(double(percent) / 100.0 * double(base));
}

bool ResizeCommand(TPicSheet& doc, long long width, long long height, TResampleFilter filter, bool allLayers) {
    doc.RecordAction("Resize", false);
    if (width <= 0 || height <= 0) return false;
    // Must run before the narrowing to int and before the first Resample, so that a refused size
    // leaves the layers as they were.
    CheckRasterSize(width, height);
    if (doc.Pic.LayerCount() == 0) return true;
    TLayerStack& layers = doc.Pic.Layers;
    const int current = layers.CurrentIndex();
    const int w = int(width), h = int(height);
    if (allLayers) {
        for (int i = 0; i < layers.Count(); ++i) {
            // Layers are reached through the current index, so the loop moves it and has to put it
            // back afterwards.
            layers.SetCurrentIndex(i);
            TLayerBitmap& b = layers.Current().Bitmap;
            Resample(b, b, w, h, filter);
        }
        layers.SetCurrentIndex(current);
    } else {
        TLayerBitmap& b = layers.Current().Bitmap;
        Resample(b, b, w, h, filter);
    }
    Finish(doc);
    return true;
}

const char* CanvasPositionCaption(TCanvasPosition p) {
    static const char* const kCaptions[kCanvasPositionCount] = {
        "left top", "middle top", "right top", "left center", "center",
        "right center", "left bottom", "middle bottom", "right bottom", "manual"};
    const int i = int(p);
    return i >= 0 && i < kCanvasPositionCount ? kCaptions[i] : "";
}

long long LeadingInteger(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX) v = INT_MAX;  // held, so long texts cannot overflow
    }
    // The hold applies before the sign, so the lowest result is -2147483647. "-12px" gives -12.
    return negative ? -v : v;
}

int CanvasSide(long long value, bool percents, int oldSide) {
    // A small percentage can round to nothing: 10 percent of 3 is 0.3, rounds to 0 and is raised
    // to 1.
    long long v = percents ? PercentOf(value, oldSide) : value;
    if (v <= 0) v = 1;
    return int(std::min<long long>(v, INT_MAX));
}

TPoint CanvasOffset(TCanvasPosition p, int w, int h, int w0, int h0, TPoint current) {
    // Negative when the canvas shrinks: from 8 to 5 wide, dx is -3 and the centred offset -1,
    // which cuts one column on the left and two on the right.
    const int dx = w - w0, dy = h - h0;
    switch (p) {
        case TCanvasPosition::LeftTop: return {0, 0};
        case TCanvasPosition::MiddleTop: return {dx / 2, 0};
        case TCanvasPosition::RightTop: return {dx, 0};
        case TCanvasPosition::LeftCenter: return {0, dy / 2};
        case TCanvasPosition::Center: return {dx / 2, dy / 2};
        case TCanvasPosition::RightCenter: return {dx, dy / 2};
        case TCanvasPosition::LeftBottom: return {0, dy};
        case TCanvasPosition::MiddleBottom: return {dx / 2, dy};
        case TCanvasPosition::RightBottom: return {dx, dy};
        case TCanvasPosition::Manual: break;
    }
    return current;
}

void CanvasSizeCommand(TPicSheet& doc, int w, int h, TColor fill, int dx, int dy) {
    doc.RecordAction("Canvas Size", false);
    // Raised before the check, so CheckRasterSize sees the size that will be used.
    w = std::max(w, 1);
    h = std::max(h, 1);
    CheckRasterSize(w, h);
    TLayerStack& layers = doc.Pic.Layers;
    const int current = layers.CurrentIndex();
    for (int i = 0; i < layers.Count(); ++i) {
        layers.SetCurrentIndex(i);
        ResizeCanvas(layers.Current().Bitmap, w, h, fill, 0, dx, dy);
    }
    layers.SetCurrentIndex(current);
    Finish(doc);
}

void RotateLayerCommand(TPicSheet& doc, const std::string& name, int quarters) {
    doc.RecordAction(name, false);
    if (doc.Pic.LayerCount() == 0) return;
    RotateQuarters(doc.Pic.CurrentLayer().Bitmap, quarters);
    Finish(doc);
}

} // namespace lumivra
