#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace platform {

// The folders where a file system is mounted, as this process sees them. A
// bind mount shows a folder of a device elsewhere on the same device, so the
// device number alone cannot tell where such a mount ends; this table can.
class MountTable {
public:
    // Read from /proc/self/mountinfo; empty when it cannot be read.
    static MountTable current();
    // Parsed from the text of a mountinfo file; lines that do not have its
    // fields are passed over.
    static MountTable fromMountInfo(const QByteArray &text);

    // Whether the path, absolute with every link resolved, is a mount point.
    bool isMountPoint(const QString &realPath) const { return _mountPoints.contains(realPath); }

private:
    QSet<QString> _mountPoints;
};

} // namespace platform
