#pragma once
// TPicSheetTab: the tab page of one document. It holds the document's canvas widget `Pic`
// and keeps it in step with the document model (pixels, selection, zoom, caption).
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/picture/PicSheet.h"

namespace lumivra {

class TImageView;
struct TSettings;

class TPicSheetTab : public QWidget {
    Q_OBJECT
public:
    // valid tells whether the document still exists (the table may free it while this
    // page waits to be removed); the page then draws nothing of it.
    TPicSheetTab(TPicSheet& doc, std::function<bool(const TPicSheet*)> valid, QWidget* parent = nullptr);
    ~TPicSheetTab() override;

    TPicSheet& Doc() const { return *FDoc; }
    // Whether the document still exists (it may go before its page).
    bool DocAlive() const { return FValid(FDoc); }
    int Slot() const { return FSlot; }
    TImageView* Pic() const { return FPic; }

    // Applies the options that the view shows (colours, frame, grid, outline, filtering).
    void ApplySettings(const TSettings& s);
    // Brings the view in line with the model: picture size and pixels when its version
    // moved, the selection outline, the zoom and its filter.
    void SyncFromModel();
    // SetZoom on the document, then the view follows; anchor: a view point that stays.
    void SetZoom(double percent);
    void SetZoomAt(double percent, QPoint anchor);
    // Called when the caption may have changed.
    std::function<void(TPicSheetTab*)> OnCaption;
    // The pointer moved over the canvas (picture pixels) or left it (nothing).
    std::function<void(TPicSheetTab*, std::optional<QPoint>)> OnPointer;

private:
    void ModelChanged(const TRect& area);
    void SyncSelection(bool force);
    void ApplyZoom(QPoint anchor, bool useAnchor);

    TPicSheet* FDoc;
    int FSlot;
    std::function<bool(const TPicSheet*)> FValid;
    TImageView* FPic;
    std::uint64_t FDrawnVersion = ~std::uint64_t(0);
    int FDrawnWidth = -1, FDrawnHeight = -1;
    std::uint64_t FDrawnSelection = ~std::uint64_t(0);
};

} // namespace lumivra
