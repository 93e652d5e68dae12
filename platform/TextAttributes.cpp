#include "TextAttributes.h"

#include <QGuiApplication>

#include <cmath>

namespace platform {

QFont TextAttributes::font() const
{
    QFont systemFont = QGuiApplication::font();
    systemFont.setPixelSize(static_cast<int>(std::lround(fontSize)));
    return systemFont;
}

} // namespace platform
