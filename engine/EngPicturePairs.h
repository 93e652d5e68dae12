#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace EngSqlite {
class Connection;
}

// The alike pairs a whole-photo scan found, kept in tables of their own in
// the signature store's file, so that a rescan compares only the pictures
// that are new to it. A picture is known by its row's own number (rowid):
// a row replaced or removed takes its number's pairs with it (triggers on
// the pictures' table drop them in the same statement), and a number given
// again to another row starts with none.
//
// The pairs hold among the known pictures: those a scan compared with one
// another, each with all the others. A pair is kept with the figures that
// decided it, and the scan records every pair alike at a level looser than
// its own by kLevelMargin, so that a later scan at a stricter level filters
// them, and one at a looser level than recorded compares again.
class EngPicturePairs {
public:
    // How much looser than the scan's level its pairs are recorded.
    static constexpr double kLevelMargin = 0.05;

    // What the pairs were found with: they serve a scan whose signatures
    // and switch are the same and whose level is not looser.
    struct Setting {
        std::uint64_t fingerprint = 0; // EngSignatureStore::fingerprint
        bool fixForTexts = true;
        double level = 0;     // the looser level recorded
        double threshold = 0; // the largest signature distance recorded
        bool serves(const Setting &scan) const;
    };

    // What decided a pair: the signature distance (0 to 1) and the mean
    // histogram distance as each picture's panels count it (0 to 2, or
    // infinite when the histograms cannot be compared).
    struct Figures {
        double distance = 1;
        double histogramFirst = 0;
        double histogramSecond = 0;
        bool inRange() const;
    };
    struct Pair {
        std::int64_t first = 0; // the rows, the smaller first
        std::int64_t second = 0;
        Figures figures;
    };

    // What the file remembers for a scan: the setting it was found with,
    // the known rows, sorted, and the pairs among them.
    struct Remembered {
        Setting setting;
        std::vector<std::int64_t> known;
        std::vector<Pair> pairs;
        bool knows(std::int64_t row) const;
    };

    // Makes the tables and triggers where they are missing. False when
    // SQLite failed (a read-only file): such a file remembers no pairs.
    static bool createTables(EngSqlite::Connection &connection);
    // What serves a scan with that setting; none when nothing does (no
    // pairs yet, another setting, or tables that cannot be read: a damaged
    // table is dropped and made afresh). Pairs that name no known row are
    // left out; pairs whose figures are out of range are left out with
    // their two rows, which are then no longer known.
    static std::optional<Remembered> read(EngSqlite::Connection &connection, const Setting &scan);
    // What a scan found, in one transaction: its rows become the known ones,
    // the pairs are added to those kept and the setting replaces the one
    // recorded (the stricter of the two when pairs are added: the pairs are
    // complete only as far as both); `fresh` drops every pair kept first.
    // False when SQLite failed; *error says why.
    static bool write(EngSqlite::Connection &connection, const Setting &setting, bool fresh,
                      const std::vector<std::int64_t> &known, const std::vector<Pair> &found, QString *error);
};
