#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace platform {

// Open polylines in unflipped coordinates, stroked together by the canvas.
class LinePath {
public:
    void moveTo(Point p) { _lines.push_back({p}); }
    void lineTo(Point p)
    {
        if (_lines.empty())
            moveTo(p);
        else
            _lines.back().push_back(p);
    }

    const std::vector<std::vector<Point>> &lines() const { return _lines; }

private:
    std::vector<std::vector<Point>> _lines;
};

} // namespace platform
