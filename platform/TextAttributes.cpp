/*
 * Derives the font from the application's own and measures text with that same font.
 */
#include "TextAttributes.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>

namespace platform {

QFont TextAttributes::font() const
{
    QFont systemFont = QGuiApplication::font();
    // Qt takes whole pixels here: 12.5 becomes 13.
    systemFont.setPixelSize(static_cast<int>(std::lround(fontSize)));
    return systemFont;
}

double TextAttributes::widthOfText(const QString &text) const
{
    return QFontMetricsF(font()).horizontalAdvance(text);
}

} // namespace platform
