#pragma once

#include "platform/View.h"

class DupScrollViewDelegate;

// A knob-only scroll bar: no arrows, no track, a rounded knob the user drags.
// It scrolls nothing itself. The view that embeds it sets the content extent,
// the visible extent and the position along one axis, and moves its content
// when the delegate hears of a new position. A scroller wider than tall is
// horizontal; any other is vertical.
class DupScrollView : public platform::View {
public:
    explicit DupScrollView(const platform::Rect &frame, QWidget *parent = nullptr);

    // Where the visible area starts along the axis, in the embedding view's
    // content coordinates (the left edge, or the lower edge for a vertical
    // scroller). Not clamped; setting it never calls the delegate.
    double position() const { return _position; }
    void setPosition(double position);

    double totalSize() const { return _totalSize; }
    void setTotalSize(double totalSize) { _totalSize = totalSize; }
    double visibleSize() const { return _visibleSize; }
    void setVisibleSize(double visibleSize) { _visibleSize = visibleSize; }

    // Not owned.
    DupScrollViewDelegate *delegate() const { return _delegate; }
    void setDelegate(DupScrollViewDelegate *delegate) { _delegate = delegate; }

    bool isHorz() const;
    // Scroller length per unit of content.
    double ratio() const;
    platform::Rect rectForKnob() const;

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;
    void mouseDown(const platform::MouseEvent &event) override;
    void mouseDragged(const platform::MouseEvent &event) override;
    void mouseUp(const platform::MouseEvent &event) override;

private:
    DupScrollViewDelegate &delegateOrDefault() const;
    double alongAxis(platform::Point p) const { return isHorz() ? p.x : p.y; }

    double _position = 0;
    DupScrollViewDelegate *_delegate = nullptr;
    double _totalSize = 0;
    double _visibleSize = 0;

    // The drag in progress: measured from where it started, so the knob stays
    // under the same spot of the pointer.
    bool _dragging = false;
    platform::Point _dragStart;
    double _positionAtDragStart = 0;
};
