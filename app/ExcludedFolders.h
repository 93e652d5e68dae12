#pragma once

#include "engine/EngFolderExclusions.h"

#include <QString>
#include <QStringList>

#include <optional>

// The sub-folders scans pass over, as the user settings keep them: the
// patterns in the order they were added, and whether hidden folders are
// scanned (not by default). The application controller hands them to the
// engine before every scan.
namespace ExcludedFolders {

EngFolderExclusions exclusions();

QStringList patterns();
// Why the pattern was refused (it does not parse, or is there already);
// none when it was added.
std::optional<QString> addPattern(const QString &pattern);
void removePattern(const QString &pattern);

bool includesHidden();
void setIncludesHidden(bool include);

} // namespace ExcludedFolders
