/*
 * Fills short templates with a count or a path for the reports.
 */
#include "ReportTexts.h"

namespace reporttext {

QString counted(std::size_t count, const QString &singular, const QString &plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? singular : plural);
}

QString pathWithReason(const QString &path, const QString &reason)
{
    // One arg() call fills both, so a "%2" inside the path stays as it is.
    return QStringLiteral("%1 — %2").arg(path, reason);
}

} // namespace reporttext
