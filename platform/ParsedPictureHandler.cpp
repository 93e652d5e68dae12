/*
 * Answers size queries from the subclass's parse and stores the requested scaled size for its
 * read.
 */
#include "ParsedPictureHandler.h"

#include <QVariant>

namespace platform {

bool ParsedPictureHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize;
}

QVariant ParsedPictureHandler::option(ImageOption option) const
{
    // A scaled size can be set but not queried here; asking gives an invalid QVariant.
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

} // namespace platform
