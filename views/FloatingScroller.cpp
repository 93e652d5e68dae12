#include "FloatingScroller.h"

#include "views/DupScrollView.h"

#include "platform/View.h"

#include <algorithm>

FloatingScroller::FloatingScroller(platform::View &view, DupScrollViewDelegate &delegate, Axis axis,
                                   FrameFunction frame)
    : _view(view), _delegate(delegate), _axis(axis), _frame(std::move(frame))
{
}

DupScrollView *FloatingScroller::scroller()
{
    if (!_scroller) {
        _scroller = new DupScrollView(_frame(), &_view);
        _scroller->removeFromSuperview();
        _scroller->setDelegate(&_delegate);
    }
    return _scroller;
}

bool FloatingScroller::isShown() const
{
    return _scroller && _scroller->superview() == &_view;
}

double FloatingScroller::visibleOrigin() const
{
    const platform::Rect visible = _view.visibleRect();
    return _axis == Axis::Horizontal ? visible.minX() : visible.minY();
}

// The other coordinate goes back to 0: the views scroll along one axis only.
void FloatingScroller::scrollTo(double origin)
{
    _view.scrollPoint(_axis == Axis::Horizontal ? platform::Point{origin, 0} : platform::Point{0, origin});
}

void FloatingScroller::configure(bool needed, double totalSize, double visibleSize, FirstShow firstShow)
{
    if (!needed) {
        if (isShown())
            _scroller->removeFromSuperview();
        return;
    }
    DupScrollView *knob = scroller();
    knob->setTotalSize(totalSize);
    knob->setVisibleSize(visibleSize);
    if (isShown()) {
        knob->setPosition(visibleOrigin());
    } else {
        knob->setPosition(firstShow == FirstShow::AtEnd ? totalSize - visibleSize : 0);
        if (firstShow != FirstShow::KeepContent)
            scrollTo(knob->position());
        _view.addSubview(knob);
    }
    pin();
}

void FloatingScroller::scrollerDidMove()
{
    scrollTo(scroller()->position());
    _view.setNeedsDisplay();
    pin();
}

// Runs with the scroller hidden too: it is then kept up to date unseen.
void FloatingScroller::scrollBy(double delta)
{
    scrollTo(visibleOrigin() + delta);
    scroller()->setPosition(visibleOrigin());
    _view.setNeedsDisplay();
    pin();
}

// Up (positive deltaY) moves the visible area towards the top of a list,
// which is the end of the vertical axis, and towards the left end of a strip;
// a sideways turn moves a strip the way the desktop reports it.
void FloatingScroller::scrollWheel(const platform::WheelEvent &event)
{
    if (_axis == Axis::Vertical)
        scrollBy(event.deltaY);
    else
        scrollBy(-(event.deltaX != 0 ? event.deltaX : event.deltaY));
}

void FloatingScroller::scrollToShow(const platform::Rect &rect, double endMargin)
{
    const platform::Rect visible = _view.visibleRect();
    const bool horizontal = _axis == Axis::Horizontal;
    const double start = horizontal ? rect.minX() : rect.minY();
    const double end = (horizontal ? rect.maxX() : rect.maxY()) + endMargin;
    const double shownStart = horizontal ? visible.minX() : visible.minY();
    const double shownLength = horizontal ? visible.width() : visible.height();
    if (start < shownStart)
        scrollBy(start - shownStart);
    else if (end > shownStart + shownLength)
        scrollBy(std::min(end - shownStart - shownLength, start - shownStart));
}

void FloatingScroller::pin()
{
    scroller()->setFrame(_frame());
}
