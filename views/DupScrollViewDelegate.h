#pragma once

class DupScrollView;

// What a scroller tells the view that embeds it.
class DupScrollViewDelegate {
public:
    virtual ~DupScrollViewDelegate() = default;

    // After every drag step, once the scroller's position has changed: the
    // embedding view moves its visible area to the new position and pins the
    // scroller to its visible edge again.
    virtual void scrollViewPositionDidChanged(DupScrollView *) {}
};
