#pragma once

#include "engine/EngResultsDocument.h"

#include <QString>

// Writes the results document to the file a person named: CSV when the name
// ends in .csv (in any case), JSON otherwise. The file is replaced whole or
// not at all.
class ResultsExport {
public:
    static constexpr const char *kNameFilters = "JSON (*.json);;CSV (*.csv)";

    // Why the file could not be written; empty once it is.
    static QString write(const EngResultsDocument &document, const QString &path);
    static bool writesCsv(const QString &path);
};
