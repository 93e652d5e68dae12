/*
 * Stores the exclusion patterns and the hidden-folder choice in QSettings and builds the engine's
 * exclusions from them. Nothing is cached, so a change counts from the next call of exclusions().
 */
#include "ExcludedFolders.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

const QString kPatternsKey = QStringLiteral("scan/excludedPatterns");
const QString kIncludeHiddenKey = QStringLiteral("scan/includeHiddenFolders");

} // namespace

namespace ExcludedFolders {

EngFolderExclusions exclusions()
{
    return EngFolderExclusions(patterns(), includesHidden());
}

QStringList patterns()
{
    return QSettings().value(kPatternsKey).toStringList();
}

std::optional<QString> addPattern(const QString &pattern)
{
    // Checked before anything is stored, so a refused pattern leaves the list as it was.
    if (std::optional<QString> error = EngFolderExclusions::patternError(pattern))
        return error;
    QStringList kept = patterns();
    if (kept.contains(pattern))
        return QCoreApplication::translate("ExcludedFolders", "the pattern is in the list already");
    kept.append(pattern);
    QSettings().setValue(kPatternsKey, kept);
    return std::nullopt;
}

void removePattern(const QString &pattern)
{
    QStringList kept = patterns();
    kept.removeAll(pattern);
    QSettings().setValue(kPatternsKey, kept);
}

bool includesHidden()
{
    return QSettings().value(kIncludeHiddenKey, false).toBool();
}

void setIncludesHidden(bool include)
{
    QSettings().setValue(kIncludeHiddenKey, include);
}

} // namespace ExcludedFolders
