/*
 * Builds the line in steps, adding the remembered count only when there is one and wrapping the
 * whole in the cancelled text last.
 */
#include "ScanSummary.h"

#include <QCoreApplication>

QString ScanSummary::text() const
{
    QString line = QCoreApplication::translate("ScanSummary", "%Ln picture(s)", nullptr, int(scanned));
    if (remembered != 0)
        line += QCoreApplication::translate("ScanSummary", ", %L1 remembered").arg(remembered);
    if (cancelled)
        return QCoreApplication::translate("ScanSummary", "Scan cancelled: partial results — %1").arg(line);
    return line;
}
