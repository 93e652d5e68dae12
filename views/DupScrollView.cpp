#include "DupScrollView.h"

#include "views/DupScrollViewDelegate.h"

#include "platform/Canvas.h"
#include "platform/NamedColors.h"

#include <algorithm>

namespace {

// The knob is never shorter than this, and the scroller's length less this
// is what maps onto the content, so a knob at the end ends at the far end.
constexpr double kMinimumKnobLength = 20;
// Space left free on both sides across the axis.
constexpr double kKnobInset = 2;
constexpr double kKnobRadius = 4;

} // namespace

DupScrollView::DupScrollView(const platform::Rect &frame, QWidget *parent) : View(parent)
{
    setFrame(frame);
}

void DupScrollView::setPosition(double position)
{
    _position = position;
    setNeedsDisplay();
}

bool DupScrollView::isHorz() const
{
    return bounds().width() > bounds().height();
}

double DupScrollView::ratio() const
{
    const double length = isHorz() ? bounds().width() : bounds().height();
    return (length - kMinimumKnobLength) / _totalSize;
}

platform::Rect DupScrollView::rectForKnob() const
{
    const platform::Rect b = bounds();
    const double r = ratio();
    const double start = r * _position;
    const double length = r * _visibleSize + kMinimumKnobLength;
    if (isHorz())
        return {{b.minX() + start, b.minY() + kKnobInset}, {length, b.height() - 2 * kKnobInset}};
    return {{b.minX() + kKnobInset, b.minY() + start}, {b.width() - 2 * kKnobInset, length}};
}

void DupScrollView::drawRect(platform::Canvas &canvas, const platform::Rect &)
{
    canvas.fillRoundedRect(rectForKnob(), kKnobRadius, platform::colors::lightGray());
}

void DupScrollView::mouseDown(const platform::MouseEvent &event)
{
    _dragging = rectForKnob().contains(event.location);
    _dragStart = event.location;
    _positionAtDragStart = _position;
}

void DupScrollView::mouseDragged(const platform::MouseEvent &event)
{
    if (!_dragging)
        return;
    const double delta = alongAxis(event.location) - alongAxis(_dragStart);
    double position = std::max(0.0, _positionAtDragStart + delta / ratio());
    // The upper clamp comes last: content shorter than the visible extent
    // gives a negative position, which is why scrollers are only shown for
    // content larger than its viewport.
    if (position + _visibleSize > _totalSize)
        position = _totalSize - _visibleSize;
    setPosition(position);
    delegateOrDefault().scrollViewPositionDidChanged(this);
    setNeedsDisplay();
}

void DupScrollView::mouseUp(const platform::MouseEvent &)
{
    _dragging = false;
}

DupScrollViewDelegate &DupScrollView::delegateOrDefault() const
{
    static DupScrollViewDelegate fallback;
    return _delegate ? *_delegate : fallback;
}
