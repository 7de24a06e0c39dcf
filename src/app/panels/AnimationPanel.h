#pragma once
// The "Animation" tab of the layers bar: a picture played as an animation whose frames are its
// layers (frame i is layer i). A strip of frame thumbnails, the frame delay, and play and stop.
// Showing a frame makes its layer the only visible one and the current one; none of it records
// history or marks the picture as modified.
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPushButton;
class QScrollArea;
class QTimer;

namespace lumivra {

class TLabelValue;
class TMainForm;
class TPicSheet;

// One frame thumbnail (100 x 75); a click shows its frame.
class TFrameThumb : public QLabel {
    Q_OBJECT
public:
    explicit TFrameThumb(int tag, QWidget* parent = nullptr);
    int Tag() const { return FTag; }
    std::function<void(int tag)> OnClick;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int FTag;
    bool FPressed = false;
};

class TAnimationPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameCount = 129;
    static constexpr int kThumbWidth = 100;
    static constexpr int kThumbHeight = 75;
    // The delay shown for a document that has none (one made into an animation by hand).
    static constexpr int kDefaultDelay = 100;

    explicit TAnimationPanel(QWidget* parent = nullptr);

    // Brings the tab in line with the document shown (nullptr: none). Stops playing when
    // there is no document or it is not an animation.
    void Refresh(TPicSheet* doc);
    TPicSheet* Document() const { return FDoc; }

    // Frame k: layer k is the only visible layer and the current one; the view is repainted
    // and the main window refreshed. An index outside the layers does nothing.
    void ShowFrame(int k);
    // The timer's tick: the frame after the current layer, back to 0 after the last.
    void NextFrame();
    void Play();
    void Stop();
    bool Playing() const;
    // A document is going away: stop, and forget everything drawn from it.
    void DocumentClosing();

    QScrollArea* FramesBox() const { return FFramesBox; }
    TFrameThumb* Frame(int i) const { return FFrames[i]; }
    TLabelValue* AniValue() const { return FAniValue; }
    QTimer* AniTimer() const { return FAniTimer; }
    QPushButton* PauseButton() const { return FButton7; }
    QPushButton* PlayButton() const { return FButton8; }
    QPushButton* StopButton() const { return FButton9; }

    // The main window's refresh, called after a frame is shown.
    std::function<void()> OnRefresh;
    // Whether a document still exists and is open (the timer never touches one that is gone).
    std::function<bool(const TPicSheet*)> IsLive;

private:
    void AniValueChange();
    void DrawThumbnails(const TPicSheet& doc);
    bool Live(const TPicSheet* doc) const;

    TPicSheet* FDoc = nullptr;
    QScrollArea* FFramesBox;
    QWidget* FStrip;
    TFrameThumb* FFrames[kFrameCount] = {};
    TLabelValue* FAniValue;
    QTimer* FAniTimer;
    QPushButton* FButton7;
    QPushButton* FButton8;
    QPushButton* FButton9;
    // The thumbnails drawn: from which document, at which version, how many.
    const TPicSheet* FThumbDoc = nullptr;
    std::uint64_t FThumbVersion = 0;
    int FThumbCount = 0;
};

// "Image|Animation|Create Animation" and "Delete Animation" (set or clear the document's
// animation flag, no history), and the panel's ties to the main window: its refresh, which
// documents are alive, and stopping when a document is closed.
void BindAnimationCommands(TMainForm& form);

} // namespace lumivra
