#include "MountTable.h"

#include "platform/Path.h"

#include <QFile>
#include <QList>

namespace platform {

namespace {

// A mountinfo line: mount ID, parent ID, major:minor, root, mount point, ...
constexpr qsizetype kMountPointField = 4;
constexpr int kOctalEscapeLength = 4; // "\040"

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes a space, tab, newline or backslash in a path as a
// backslash and three octal digits.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + kOctalEscapeLength <= field.size() && isOctalDigit(field[i + 1])
            && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            bytes.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += kOctalEscapeLength - 1;
        } else {
            bytes.append(field[i]);
        }
    }
    return bytes;
}

} // namespace

MountTable MountTable::current()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromMountInfo(file.readAll());
}

MountTable MountTable::fromMountInfo(const QByteArray &text)
{
    MountTable table;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > kMountPointField && fields[kMountPointField].startsWith('/'))
            table._mountPoints.insert(pathFromBytes(unescaped(fields[kMountPointField])));
    }
    return table;
}

} // namespace platform
