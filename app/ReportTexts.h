#pragma once

#include <QString>

#include <cstddef>

// The words the reports of a scan and of a removal share.
namespace reporttext {

// "1 picture", "2 pictures".
QString counted(std::size_t count, const QString &singular, const QString &plural);

// One line of a list of what was passed over: "path — reason".
QString pathWithReason(const QString &path, const QString &reason);

} // namespace reporttext
