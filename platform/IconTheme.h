#pragma once

#include "platform/FileIcon.h"

#include <QIcon>
#include <QImage>
#include <QSize>

namespace platform {

// The icon a FileIcon names, from the desktop's icon theme: the type's icon,
// else its generic icon, else a plain document or folder drawn here, so there
// always is an icon. Resolved once per type. GUI thread only (icons and
// pixmaps live there).
class IconTheme {
public:
    static QIcon icon(const FileIcon &fileIcon);
    static QImage image(const FileIcon &fileIcon, QSize size);
};

} // namespace platform
