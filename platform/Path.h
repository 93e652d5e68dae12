#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// File names on Linux are bytes, usually but not always UTF-8. Paths travel as
// QString above the signature units; these two functions convert without loss:
// valid UTF-8 decodes as usual, and every byte that is not part of a valid
// sequence becomes the lone surrogate U+DC80 + (byte - 0x80), which encoding
// turns back into that byte. So a name that is not UTF-8 still reaches the same
// file. Every file operation of the program goes through pathToBytes.
QString pathFromBytes(const QByteArray &bytes);
QByteArray pathToBytes(const QString &path);

} // namespace platform
