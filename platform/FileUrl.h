#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Local file URLs as the desktop exchanges them (drag and drop, the file
// manager's D-Bus interface). They carry the file name's bytes
// percent-encoded, so names that are not UTF-8 survive the round trip; the
// conversions go through pathToBytes and pathFromBytes, never through QUrl's
// own decoding, which assumes UTF-8.

// "file://" followed by the percent-encoded bytes of an absolute path.
QByteArray fileUrlFromPath(const QString &path);

// The path a local file URL names ("file:///p", "file://localhost/p" or
// "file:/p"); none for any other URL, such as a web link or a file on
// another host.
std::optional<QString> pathFromFileUrl(const QByteArray &url);

} // namespace platform
