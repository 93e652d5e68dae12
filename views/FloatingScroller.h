#pragma once

#include "platform/Geometry.h"
#include "platform/ViewEvents.h"

#include <functional>

class DupScrollView;
class DupScrollViewDelegate;

namespace platform {
class View;
}

// The knob-only scroller that a self-sizing view floats along one edge of
// its visible area: made on first request, shown while the content outgrows
// the viewport along the axis, kept pinned to the visible edge as the view
// scrolls, and hidden (never destroyed) when the content fits again. The
// view gives the frame the scroller takes, in its own coordinates.
class FloatingScroller {
public:
    enum class Axis { Horizontal, Vertical };
    // Every embedding view floats a strip this thick.
    static constexpr double kThickness = 10;

    using FrameFunction = std::function<platform::Rect()>;

    // `view` embeds the scroller and hears of its drags through `delegate`;
    // both outlive this helper.
    FloatingScroller(platform::View &view, DupScrollViewDelegate &delegate, Axis axis, FrameFunction frame);

    // Made on first request, hidden until shown, then kept.
    DupScrollView *scroller();
    bool isShown() const;
    bool owns(const DupScrollView *scroller) const { return scroller && scroller == _scroller; }

    // Where the view first shows the content when the scroller appears.
    enum class FirstShow {
        KeepContent, // the scroller starts at 0, the content stays where it is
        AtStart,     // the content's left end
        AtEnd,       // the content's top (a vertical list shows its first row)
    };

    // After a change of content or size: shows the scroller when `needed`,
    // with the extents along the axis, else hides it.
    void configure(bool needed, double totalSize, double visibleSize, FirstShow firstShow);
    // The knob was dragged: the content follows it.
    void scrollerDidMove();
    // Scrolls the content by `delta` along the axis (positive towards the
    // end), then the knob and the strip follow.
    void scrollBy(double delta);
    // The wheel scrolls along the axis: a vertical turn moves a horizontal
    // strip too, towards its start when turned up.
    void scrollWheel(const platform::WheelEvent &event);
    // Scrolls as little as needed along the axis for `rect` to be in sight,
    // less `endMargin` at the end of the axis (a band that floats there).
    void scrollToShow(const platform::Rect &rect, double endMargin = 0);
    // Keeps the strip along the visible edge.
    void pin();

private:
    double visibleOrigin() const;
    void scrollTo(double origin);

    platform::View &_view;
    DupScrollViewDelegate &_delegate;
    Axis _axis;
    FrameFunction _frame;
    DupScrollView *_scroller = nullptr; // a child of the view
};
