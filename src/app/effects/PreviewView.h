#pragma once
// A small picture view of the effect dialogs ("Original:", "Preview:", the channel views):
// shows a picture at a zoom, centred when it is smaller than the view, scrolled by dragging
// with the left button and zoomed with the mouse wheel. Two views can be coupled: the
// follower takes the leader's position and zoom whenever the user changes the leader's.
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

namespace lumivra {

class TPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewView(QWidget* parent = nullptr);

    // Keeps position and zoom (held to what the new picture allows).
    void SetImage(const QImage& image);
    const QImage& Image() const { return FImage; }

    double Zoom() const { return FZoom; }          // percent
    int ScrollX() const { return FScrollX; }       // view pixels scrolled past the left edge
    int ScrollY() const { return FScrollY; }
    // Sets position and zoom without firing OnViewChange.
    void SetView(int scrollX, int scrollY, double zoom);
    // As the user would: fires OnViewChange.
    void ScrollBy(int dx, int dy);
    void ZoomTo(double zoom);
    // Makes other follow this view's position and zoom.
    void Couple(TPreviewView* other);

    // Fired when the user scrolled or zoomed.
    std::function<void(TPreviewView*)> OnViewChange;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QSize ZoomedSize() const;
    void Limit();
    void Fire();

    QImage FImage;
    double FZoom = 100.0;
    int FScrollX = 0;
    int FScrollY = 0;
    QPoint FDragFrom;
    std::vector<TPreviewView*> FFollowers;
};

} // namespace lumivra
