/*
 * Derives rectangles from other rectangles and fits pictures into boxes, working on values alone
 * without shared state.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Below this area a picture has no usable proportions.
constexpr double kDegenerateArea = 0.0001;

} // namespace

Rect Rect::insetBy(double dx, double dy) const
{
    // An inset above half the side gives a negative size, which isEmpty reports: width 4 inset by
    // 3 becomes -2.
    return {{origin.x + dx, origin.y + dy}, {size.width - 2 * dx, size.height - 2 * dy}};
}

Rect Rect::integral() const
{
    const double x = std::floor(minX());
    const double y = std::floor(minY());
    // The size is taken from the rounded edges, not rounded itself: x 0.5 with width 1 ends at
    // 1.5, so the result runs from 0 to 2.
    return {{x, y}, {std::ceil(maxX()) - x, std::ceil(maxY()) - y}};
}

bool Rect::contains(Point p) const
{
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

Rect Rect::intersected(const Rect &other) const
{
    const double x = std::max(minX(), other.minX());
    const double y = std::max(minY(), other.minY());
    const double right = std::min(maxX(), other.maxX());
    const double top = std::min(maxY(), other.maxY());
    // Rectangles that merely touch have no common part.
    if (right <= x || top <= y)
        return {};
    return {{x, y}, {right - x, top - y}};
}

Rect aspectFit(Size picture, const Rect &box)
{
    if (std::abs(picture.width * picture.height) < kDegenerateArea)
        return box;
    // Compares proportions by cross-multiplying. A 200 x 100 picture in a 100 x 100 box gives
    // 20000 > 10000, so the width is filled, the height becomes 50 and 25 is left below and above.
    if (box.height() * picture.width > box.width() * picture.height) {
        const double height = box.width() * picture.height / picture.width;
        return {{box.minX(), box.minY() + (box.height() - height) * 0.5}, {box.width(), height}};
    }
    const double width = box.height() * picture.width / picture.height;
    return {{box.minX() + (box.width() - width) * 0.5, box.minY()}, {width, box.height()}};
}

Rect aspectFitCenteringSmall(Size picture, const Rect &box)
{
    if (picture.height > box.height() || picture.width > box.width())
        return aspectFit(picture, box);
    return {{box.minX() + (box.width() - picture.width) * 0.5, box.minY() + (box.height() - picture.height) * 0.5},
            picture};
}

} // namespace platform
