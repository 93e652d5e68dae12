/*
 * Renders the whole document in memory and writes it through QSaveFile, which replaces the target
 * only on commit, so a short write or failed commit leaves an earlier file as it was.
 */
#include "app/ResultsExport.h"

#include <QSaveFile>

bool ResultsExport::writesCsv(const QString &path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

QString ResultsExport::write(const EngResultsDocument &document, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = writesCsv(path) ? document.csv() : document.json();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return QString();
}
