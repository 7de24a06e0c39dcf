#pragma once
// The histogram panel: radio buttons "Red", "Green", "Blue" and "Gray" (none chosen at
// start) and a box drawing the chosen channel's histogram as a line, without labels.
// The box is attached to the active document's picture (its current layer) as soon as a
// picture is shown and follows the active tab; until a button is clicked it shows "Gray"
// (and that button shows as chosen). Clicking a button attaches the box to the active
// picture with that channel. Without a picture the box is blank.
#include <QWidget>

#include <cstdint>
#include <functional>

#include "core/pixels/Histogram.h"

class QRadioButton;

namespace lumivra {

class TPicSheet;

class THistogramBox : public QWidget {
    Q_OBJECT
public:
    explicit THistogramBox(QWidget* parent = nullptr);
    // Shows counts (nothing when has is false).
    void SetHistogram(const THistogram& h, THistogramChannel channel, bool has);
    bool HasHistogram() const { return FHas; }
    const THistogram& Histogram() const { return FHistogram; }
    THistogramChannel Channel() const { return FChannel; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    THistogram FHistogram{};
    THistogramChannel FChannel = THistogramChannel::Red;
    bool FHas = false;
};

class THistogramPanel : public QWidget {
    Q_OBJECT
public:
    explicit THistogramPanel(QWidget* parent = nullptr);

    // The active document (nullptr: none shown): the box attaches to it, and counts again
    // when it changed.
    void Refresh(TPicSheet* active);
    // What a click on a channel's button does.
    void Attach(THistogramChannel channel);

    TPicSheet* Attached() const { return FDoc; }
    THistogramBox* Box() const { return FBox; }
    QRadioButton* Button(THistogramChannel channel) const { return FButtons[int(channel)]; }

    // Whether a document attached earlier still exists and is open; without it every
    // attached document counts as alive.
    std::function<bool(const TPicSheet*)> DocumentAlive;

private:
    void Recount(bool force);

    THistogramBox* FBox;
    QRadioButton* FButtons[4] = {};
    TPicSheet* FActive = nullptr;
    TPicSheet* FDoc = nullptr;
    THistogramChannel FChannel = THistogramChannel::Red;
    // What the box was counted from.
    const TPicSheet* FCountedDoc = nullptr;
    std::uint64_t FCountedVersion = 0;
    int FCountedLayer = -1;
    bool FChosen = false;  // a channel was chosen (by a click, or "Gray" for the first picture)
};

} // namespace lumivra
