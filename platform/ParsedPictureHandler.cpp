/*
 * Answers Qt's option queries from the subclass's parse and stores the requested scaled size for
 * its read.
 */
#include "ParsedPictureHandler.h"

#include <QVariant>

namespace platform {

bool ParsedPictureHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == ImageTransformation;
}

QVariant ParsedPictureHandler::option(ImageOption option) const
{
    if (option == ImageTransformation)
        return int(parsedOrientation());
    // ScaledSize can be set but not queried: it gets an invalid variant here.
    if (option != Size)
        return {};
    const std::optional<QSize> size = parsedSize();
    return size ? QVariant(*size) : QVariant();
}

void ParsedPictureHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        _scaledSize = value.toSize();
}

QSize ParsedPictureHandler::decidingSize(QSize declared, std::optional<QSize> coded)
{
    // Declared 100x50 and coded 80x200 give 100x200.
    return coded ? declared.expandedTo(*coded) : declared;
}

} // namespace platform
