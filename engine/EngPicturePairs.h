#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace EngSqlite {
class Connection;
}

// The links of a whole-photo scan, kept in tables of their own in the
// signature store's file, so that a rescan compares only the pictures that
// are new to it. A picture is known by its row's own number (rowid).
//
// A scan links each picture with every earlier one alike with it and not in
// its set yet; its links so make a spanning forest of the alike pairs, and
// connect every photo's pictures as all the alike pairs do, at that scan's
// level and setting (which is why they serve only a scan of the same ones).
// The known pictures are those the scan compared, each with all the others;
// each is kept with its photo (its component, the number of the set), so
// that two known pictures alike with each other are always in one photo.
//
// A photo is only as good as all its pictures: when one of them goes
// (its row replaced, removed, or its number given to a new row), the links
// of the rest no longer connect what they did, and triggers on the pictures'
// table make the whole photo unknown in the same statement; its pictures are
// compared again. A scan that does not meet every picture of a photo
// compares the ones it meets again too (see EngRememberedPairs).
class EngPicturePairs {
public:
    // What the links were found with: they serve a scan with the same
    // signatures, switch, level and memory of pictures that are no duplicates.
    struct Setting {
        std::uint64_t fingerprint = 0; // EngSignatureStore::fingerprint
        bool fixForTexts = true;
        double level = 0;
        double threshold = 0;
        std::uint64_t apart = 0; // EngNotDuplicates::fingerprint, 0 for none
        bool serves(const Setting &scan) const;
    };

    // What decided a pair: the signature distance (0 to 1) and the mean
    // histogram distance as each picture's panels count it (0 to 2, or
    // infinite when the histograms cannot be compared or when no level the
    // pairs serve would read it: see EngPairDecision::figures).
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
    // A known picture: its row and its photo's number.
    struct Known {
        std::int64_t row = 0;
        std::int64_t photo = 0;
    };

    // What the file remembers for a scan: the setting it was found with,
    // the known pictures, sorted by row, and the links among them.
    struct Remembered {
        Setting setting;
        std::vector<Known> known;
        std::vector<Pair> pairs;
        // The photo of a known row; none for another row.
        std::optional<std::int64_t> photoOf(std::int64_t row) const;
    };

    // Makes the tables and triggers where they are missing. False when
    // SQLite failed (a read-only file): such a file remembers no pairs.
    static bool createTables(EngSqlite::Connection &connection);
    // What serves a scan with that setting; none when nothing does (no
    // links yet, another setting, or tables that cannot be read: a damaged
    // table is dropped and made afresh). A link that does not fit (figures
    // out of range, rows out of order, rows not known or of two photos)
    // makes the photos of its rows unknown, with their links.
    static std::optional<Remembered> read(EngSqlite::Connection &connection, const Setting &scan);
    // What a scan changed: every link and known picture kept goes first
    // when `fresh`; else the rows gone (no longer known, their links with
    // them) go, then the pictures known anew or in another photo and the
    // links added are written.
    struct Change {
        bool fresh = false;
        std::vector<std::int64_t> rowsGone;
        std::vector<Known> known;
        std::vector<Pair> links;
    };
    // The setting and the change, in one transaction. False when SQLite
    // failed; *error says why.
    static bool write(EngSqlite::Connection &connection, const Setting &setting, const Change &change,
                      QString *error);
};
