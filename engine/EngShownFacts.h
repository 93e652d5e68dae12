#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

class EngImageSignature;

// What the picture list shows of a picture beyond the record's own texts:
// when it was taken and its format's name, from what the record learned while
// it was signed (or kept in the signature store). Nothing here reads the file.
namespace EngShownFacts {

// When the picture was taken as a clock on the wall showed it, in seconds
// since 1970 read as UTC: the camera's date (EXIF DateTimeOriginal, which
// names no time zone) when the file has one, else its modification time in
// this machine's time zone. Both count alike, so pictures sort by it as
// their dates read; 0 when neither is known.
std::int64_t dateTakenSeconds(const EngImageSignature &picture);
// That moment in the locale's short date and time format; empty when unknown.
QString dateTakenText(const EngImageSignature &picture, const QLocale &locale = QLocale());

// "JPEG", "PNG", "GIF", "TIFF", "BMP", "WebP", "HEIC" or "AVIF": by the type
// the file's contents showed when it was signed, else by its extension;
// empty for another format.
QString formatName(const EngImageSignature &picture);
// The same for a type name ("image/jpeg") and a path.
QString formatName(const QString &typeName, const QString &path);

} // namespace EngShownFacts
