#pragma once

#include "platform/DesktopServices.h"

#include <QPixmap>
#include <QStringList>

namespace testsupport {

// Stands in for the desktop while it lives: records what the views ask to
// open or reveal, and gives every file the same plain icon.
class RecordingDesktop : public platform::DesktopServices {
public:
    static inline const QColor kIconColor{0, 160, 0};

    RecordingDesktop() { setInstance(this); }
    ~RecordingDesktop() override { setInstance(nullptr); }
    RecordingDesktop(const RecordingDesktop &) = delete;
    RecordingDesktop &operator=(const RecordingDesktop &) = delete;

    QStringList opened;
    QStringList revealed;

    void openFile(const QString &path) override { opened.append(path); }
    void openWebPage(const QUrl &url) override { opened.append(url.toString()); }
    void revealFile(const QString &path) override { revealed.append(path); }
    QIcon iconForFile(const QString &) override
    {
        QPixmap plain(64, 64);
        plain.fill(kIconColor);
        return QIcon(plain);
    }
};

} // namespace testsupport
