#pragma once

#include "platform/Geometry.h"

namespace platform {

// A press, drag or release of the left mouse button, in the receiving view's
// unflipped coordinates.
struct MouseEvent {
    Point location;
    // 1 for a single press, 2 for the second press of a double click, and so on.
    int clickCount = 1;
    bool shift = false;
    // The key that adds to a selection: Ctrl on Linux.
    bool command = false;
};

// Scrolling amounts in units: positive deltaY moves the visible area upward
// (towards the top of a list); deltaX keeps the sign the desktop reports.
struct WheelEvent {
    double deltaX = 0;
    double deltaY = 0;
};

enum class DragOperation { None, Copy };

} // namespace platform
