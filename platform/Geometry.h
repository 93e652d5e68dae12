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

    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Shrunk by dx on the left and right and by dy at the bottom and top
    // (grown for negative amounts).
    Rect insetBy(double dx, double dy) const;
    Rect insetBy(double d) const { return insetBy(d, d); }

    // The smallest rectangle on whole units that covers this one: origin
    // rounded down, far edges rounded up, so drawing lands on whole pixels
    // without cutting anything off.
    Rect integral() const;

    // Lower and left edges belong to the rectangle, upper and right edges do
    // not, so neighbouring rectangles never both claim a point.
    bool contains(Point p) const;

    // The common part; the zero rectangle when there is none.
    Rect intersected(const Rect &other) const;
    bool intersects(const Rect &other) const { return !intersected(other).isEmpty(); }

    friend bool operator==(const Rect &, const Rect &) = default;
};

// Scales a picture of size `picture` to fill one dimension of `box`, keeping
// its proportions, and centres it along the other: enlarged as well as
// reduced. A picture whose area is practically zero gets the whole box.
Rect aspectFit(Size picture, const Rect &box);

// As aspectFit, except that a picture no larger than the box along either
// axis keeps its natural size, centred in the box: small artwork stays crisp
// rather than being blown up.
Rect aspectFitCenteringSmall(Size picture, const Rect &box);

} // namespace platform
