#pragma once

// The point, size and rectangle types of every layer. All views compute in
// unflipped coordinates: origin at the lower left, y growing upwards.

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

struct Rect {
    Point origin;
    Size size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double width() const { return size.width; }
    double height() const { return size.height; }

    friend bool operator==(const Rect &, const Rect &) = default;
};

} // namespace platform
