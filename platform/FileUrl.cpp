#include "FileUrl.h"

#include "platform/Path.h"

#include <QSysInfo>

namespace platform {

namespace {

const QByteArray kScheme = "file:";
const QByteArray kAuthorityMark = "//";

// The host part of a file URL names this machine when it is empty, the
// conventional "localhost", or the machine's own name.
bool isLocalHost(const QByteArray &host)
{
    return host.isEmpty() || host == "localhost" || host == QSysInfo::machineHostName().toUtf8();
}

} // namespace

QByteArray fileUrlFromPath(const QString &path)
{
    return kScheme + kAuthorityMark + pathToBytes(path).toPercentEncoding("/");
}

std::optional<QString> pathFromFileUrl(const QByteArray &url)
{
    if (!url.left(kScheme.size()).toLower().startsWith(kScheme))
        return std::nullopt;
    QByteArray rest = url.mid(kScheme.size());
    if (rest.startsWith(kAuthorityMark)) {
        const qsizetype slash = rest.indexOf('/', kAuthorityMark.size());
        if (slash < 0 || !isLocalHost(rest.mid(kAuthorityMark.size(), slash - kAuthorityMark.size())))
            return std::nullopt;
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return std::nullopt;
    return pathFromBytes(QByteArray::fromPercentEncoding(rest));
}

} // namespace platform
