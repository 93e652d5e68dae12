#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace EngSqlite {
class Connection;
}
class EngImageSignature;

// Pictures the user said are not copies of one another, kept as pairs in
// tables of their own in the signature store's file. A file is known as the
// store knows it: by its path and the stamp of its contents (device, inode,
// size, modification and change times, the hash of its ends where the change
// time cannot be trusted). A file that changes is another picture: its pairs
// no longer match it, and the next scan that meets it drops them.
//
// A scan reads the memory once, when it opens the store, and tells it each
// record it makes; the grouping then asks, for a picture, its key (none for
// a picture kept apart from nothing, the common case) and, only for a picture
// with one, whether an earlier picture was remembered apart from it.
// Thread-safe.
class EngNotDuplicates {
public:
    // A file as it was when remembered: its path's bytes as the store keys
    // them, and its stamp.
    struct File {
        QByteArray path;
        platform::FileStamp stamp;
    };

    // The key of a picture kept apart from none.
    static constexpr std::uint32_t kNone = 0;

    // Makes the tables where they are missing: a store written before they
    // existed gains them and keeps its rows. False when SQLite failed (a
    // read-only file, say); such a file remembers nothing.
    static bool createTables(EngSqlite::Connection &connection);
    // What the store's file remembers; empty when it has no tables or they
    // cannot be read: the scan goes on as if nothing were remembered.
    static std::shared_ptr<EngNotDuplicates> read(EngSqlite::Connection &connection);
    // Every pair among the files, in one transaction: all or nothing. False
    // when SQLite failed; *error says why.
    static bool remember(EngSqlite::Connection &connection, const std::vector<File> &files, QString *error);
    // How many pairs are remembered; none when SQLite failed (*error says why).
    static std::optional<std::uint64_t> countPairs(EngSqlite::Connection &connection, QString *error);
    // Drops every pair.
    static bool forgetAll(EngSqlite::Connection &connection, QString *error);
    // Drops the pairs of the files, and every file left in no pair.
    static bool forget(EngSqlite::Connection &connection, const std::vector<std::int64_t> &files, QString *error);

    // The same for the commands, each on a connection of its own to the
    // store's file at `location`: false when the file cannot be opened or
    // written, with the reason, and then nothing changed. A path whose file
    // cannot be read is refused too.
    static bool rememberPaths(const QString &location, const QStringList &paths, QString *error);
    static std::optional<std::uint64_t> countPairsAt(const QString &location, QString *error);
    static bool forgetAllAt(const QString &location, QString *error);

    // The path's bytes as the store keys its rows.
    static QByteArray storedPath(const QString &path);

    // No pair remembered: a scan need not ask.
    bool empty() const { return _pairs.empty(); }
    // What is remembered, in one number: 0 for nothing, and another number
    // when a pair is added or forgotten.
    std::uint64_t fingerprint() const { return _fingerprint; }

    // The scan made the record from the file at `path`, opened with that
    // stamp. A file remembered with another stamp changed since: it is noted
    // to be forgotten (see staleFiles()).
    void noteRecord(const std::shared_ptr<const EngImageSignature> &record, const QString &path,
                    const platform::FileStamp &stamp);
    // The key of a record noted and still there, kNone for one remembered
    // apart from none.
    std::uint32_t keyOf(const EngImageSignature &record) const;
    // Whether the picture of that key (not kNone) and the other record were
    // remembered as no duplicates of one another.
    bool apart(std::uint32_t key, const EngImageSignature &other) const;
    // The rows of the files the scan met changed; their pairs can go.
    std::vector<std::int64_t> staleFiles() const;

private:
    struct Remembered {
        platform::FileStamp stamp;
        std::int64_t row = 0;
        std::uint32_t key = kNone;
    };
    static std::uint64_t pairOf(std::uint32_t a, std::uint32_t b);

    QHash<QByteArray, std::vector<Remembered>> _files; // by path
    std::unordered_set<std::uint64_t> _pairs;          // see pairOf()
    std::uint64_t _fingerprint = 0;

    mutable std::mutex _lock;
    struct Noted {
        // A record gone may leave its address to another one.
        std::weak_ptr<const EngImageSignature> record;
        std::uint32_t key = kNone;
    };
    std::unordered_map<const EngImageSignature *, Noted> _keys; // of the records noted
    std::vector<std::int64_t> _stale;
    // Read without the lock first: most scans note no record.
    std::atomic<bool> _anyNoted{false};
};
