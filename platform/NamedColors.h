#pragma once

#include <QColor>

// The desktop's named greys that every view draws with, as grey levels.
namespace platform::colors {

inline QColor white() { return QColor::fromRgbF(1, 1, 1); }
inline QColor lightGray() { return QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3); }
inline QColor gray() { return QColor::fromRgbF(0.5, 0.5, 0.5); }
inline QColor darkGray() { return QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3); }
inline QColor black() { return QColor::fromRgbF(0, 0, 0); }

// White at the given opacity: the highlight over dark backgrounds.
inline QColor whiteHighlight(double alpha) { return QColor::fromRgbF(1, 1, 1, alpha); }

} // namespace platform::colors
