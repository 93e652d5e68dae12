#pragma once

#include "engine/EngSimilarResult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The groups of a scan as a document to keep or to give a script: JSON or
// CSV, one entry for each picture of every group of two pictures or more,
// groups in the order given and pictures in their order of addition. The
// JSON follows docs/results-schema.json (its "schema" and "version" fields
// name the form; a change that a reader could trip over raises the version).
// The application's File › Export Results… and dupscan --json both write it,
// so the two never differ.
//
// File names are bytes. JSON strings are Unicode, so a path that is not
// valid UTF-8 is written in "path" with U+FFFD in place of each byte that is
// not, and its exact bytes in "pathBytes" (base64); a valid one has no
// "pathBytes". CSV (RFC 4180: comma-separated, fields with a comma, quote or
// line break quoted, CRLF between records) holds the path's bytes as they are.
class EngResultsDocument {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char *kSchemaName = "dupfinder-results";

    // The signature distance from a picture to its group's kept copy; none
    // writes no distances.
    using Distance = std::function<double(const EngImageSignature &, const EngImageSignature &)>;

    EngResultsDocument(const EngSimilarResult::Groups &groups, const Distance &distance);

    QByteArray json() const;
    QByteArray csv() const;

private:
    struct Row {
        int group = 0; // from 1
        QString path;
        bool checked = false;
        bool kept = false;
        QString keptReason;
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::uint64_t size = 0;
        std::int64_t modifiedNanoseconds = 0; // 0: not known
        std::optional<double> distanceToKept; // none: no kept copy, or no distance given
    };
    static Row rowOf(int group, const EngSimilarImages &owner, const EngImageSignature &image,
                     const EngImageSignature *kept, const Distance &distance);

    std::vector<Row> _rows;
};
