#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngNotDuplicates.h"
#include "engine/EngPicturePairs.h"
#include "engine/EngPictureFile.h"
#include "engine/EngStoreDatabase.h"
#include "engine/EngStoredPictures.h"
#include "platform/FileSystem.h"
#include "src/context.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

// Remembers picture records between scans in an SQLite file, so that a scan
// of unchanged files reads no picture. A kept record is used only when the
// file's stamp (device, inode, size, modification and status-change times)
// and the fingerprint of the tunables it was signed with still match.
//
// The scan asks for a folder's records in one query when it reaches the
// folder's first file, and reads its rows one at a time as the files are
// asked for: the walk meets files in about the order their rows were
// written, so the reading goes along with the scan, and a row is let go soon
// after it is read. A file whose row is not the next one (a new file, or one
// met out of order: a file system lists names in an order of its own) has
// the rows before it read on and kept for their files, up to kRowsAhead of
// them, so that a folder met in any order is still read once, in order;
// past that many it is looked up alone, so that a huge folder never waits
// in memory whole. The records it gives back hold no thumbnail, nor, while alone in
// their group, colour counts: they read them from the store's file again when
// asked (EngStoredPictures). New records go to one writer thread that writes
// them in batches, so workers never wait on the database. Any fault of the file
// (damaged, locked past a short wait, read-only, full, of a newer format)
// costs one log line and leaves the scan to go on without the store: a
// damaged file is set aside and a fresh one started. Thread-safe.
class EngSignatureStore {
public:
    // Part of every fingerprint: bump it when signing or what a record keeps
    // of its picture changes, so that records made the old way are made
    // again. 2: thumbnails and resolutions upright as the picture's
    // orientation tag says.
    static constexpr std::uint64_t kSigningVersion = 2;
    // How many folders' records are kept in memory while their files are asked for.
    static constexpr int kFoldersKept = 16;
    // How many rows read on are kept for their files at most, all folders together.
    static constexpr qsizetype kRowsAhead = 2048;
    // The writer gathers records this long before it writes them in one go.
    static constexpr int kBatchMilliseconds = 100;

    // $XDG_CACHE_HOME/dupfinder/signatures.sqlite, or the platform's equivalent.
    static QString defaultLocation();
    // A hash of everything that shapes a signature, a histogram or a thumbnail.
    static std::uint64_t fingerprint(const SigContext_ &context);

    // Opens nothing yet: the file is opened (or created) when first needed.
    explicit EngSignatureStore(QString location);
    // Writes what is queued, then closes.
    ~EngSignatureStore();
    EngSignatureStore(const EngSignatureStore &) = delete;
    EngSignatureStore &operator=(const EngSignatureStore &) = delete;

    const QString &location() const { return _location; }

    // A scan begins, with the tunables of this fingerprint. Opens the file, or
    // opens it again after a fault in the previous scan.
    void beginScan(std::uint64_t fingerprint);
    // The record kept for the open picture file, when it was made from the
    // file as the stamp of its opening says and with this scan's tunables;
    // otherwise none. Every path asked about counts as found by the scan's
    // walk.
    std::shared_ptr<EngImageSignature> recordFor(const EngPictureFile &picture, const SigContext_ *context);
    // The two halves of that, for a walk that asks before it opens a file:
    // the row kept for the file at that path when it was made from the file
    // as the stamp says, with this scan's tunables (the path counts as found
    // either way); and the record made from that row for the picture file,
    // none when the row's values do not hold.
    std::optional<EngStoreRow> keptRow(const QString &path, const platform::FileStamp &stamp);
    // The same for the file of that name in that folder, as a walk meets
    // them: one folder's files after another's.
    std::optional<EngStoreRow> keptRow(const QString &folder, const QByteArray &name,
                                       const platform::FileStamp &stamp);
    std::shared_ptr<EngImageSignature> recordFrom(const EngPictureFile &picture, const EngStoreRow &row,
                                                  const SigContext_ *context);
    // Keeps the record made from the open picture file, under the stamp of
    // its opening; a null record (the file could not be signed) drops what
    // was kept for the path. Once the row is written, the record reads what
    // the store keeps from there (EngImageSignature::keptInStore).
    void remember(const EngPictureFile &picture, const std::shared_ptr<EngImageSignature> &record);
    // The scan of these folders ended. When it ran to its end, the records of
    // files below them that its walk did not find are dropped. Returns once
    // everything is written.
    void endScan(const QStringList &folders, bool recursive, bool complete);

    // Drops every record, and waits until they are gone.
    void forgetAll();
    // Waits until every record given so far is written (or given up).
    void waitForWrites();

    // How many records the last scan took from the store.
    std::uint64_t reusedRecords() const { return _reused.load(); }
    // The pictures remembered as no duplicates of one another, as the
    // store's file held them when this scan began; none without a file.
    std::shared_ptr<EngNotDuplicates> notDuplicates();

    // The pairs that serve a scan with that setting, as the file holds them
    // now; none when nothing does (see EngPicturePairs::read).
    std::optional<EngPicturePairs::Remembered> rememberedPairs(const EngPicturePairs::Setting &scan);
    // The links a scan made among its pictures, to be remembered once the
    // pictures' rows are written, with what was remembered before (none
    // when nothing was) and the photos of it that were compared again.
    struct FoundPairs {
        EngPicturePairs::Setting setting;
        std::shared_ptr<const EngPicturePairs::Remembered> before;
        std::unordered_set<std::int64_t> photosComparedAgain;
        std::vector<std::shared_ptr<EngImageSignature>> pictures;
        std::vector<std::uint32_t> photos; // of each picture, a number it shares with the rest of its photo
        struct Pair {
            std::uint32_t first = 0, second = 0; // in pictures
            EngPicturePairs::Figures figures;
            bool remembered = false; // kept already
        };
        std::vector<Pair> links;
    };
    // Written after the rows queued before, and like them off the scan's way.
    void rememberPairs(FoundPairs found);

private:
    struct Folder {
        QByteArray parent;
        QHash<QByteArray, EngStoreRow> rows;                // read, not yet asked for
        std::unique_ptr<EngStoreDatabase::FolderRows> unread; // none once every row is read
        QSet<QByteArray> lookedUp; // handed out alone, still to come in the folder's rows
    };
    struct Batch {
        std::vector<EngStoreRow> puts;
        // The records of the puts, told where their rows are once written.
        std::vector<std::pair<std::weak_ptr<EngImageSignature>, EngStoredPictures::Row>> putRecords;
        std::vector<EngStoreRow> removals;
        struct Prune {
            QStringList folders;
            bool recursive = false;
            QSet<QByteArray> found;
        };
        std::optional<Prune> prune;
        bool removeAll = false;
        std::optional<FoundPairs> pairs;
        bool empty() const { return puts.empty() && removals.empty() && !prune && !removeAll && !pairs; }
    };

    // _lock, held: the functions that need it take one as proof.
    class Reading {
    public:
        explicit Reading(EngSignatureStore &store) : _guard(store._lock) {}

    private:
        std::lock_guard<std::mutex> _guard;
    };

    void open(const Reading &);
    void close(const Reading &);
    std::unique_ptr<EngStoreDatabase> openDatabase(const Reading &);
    void setAside();
    void report(const QString &problem);
    Folder *folderFor(const Reading &, const QByteArray &parent);
    void forgetFolders(const Reading &);
    std::optional<EngStoreRow> takeRow(const Reading &, Folder *folder, const QByteArray &name);
    std::optional<EngStoreRow> takeFound(const Reading &, const QByteArray &parent, const QByteArray &name);
    // The row, when it was made from the file as the stamp says, with this scan's tunables.
    std::optional<EngStoreRow> matching(std::optional<EngStoreRow> kept, const platform::FileStamp &stamp) const;
    std::optional<EngStoreRow> nextUnread(const Reading &, Folder *folder);
    void readingFailed(const Reading &, const EngStoreDatabase::FolderRows &rows);
    void forgetChangedNotDuplicates(const Reading &);
    void queue(const std::function<void(Batch &)> &change);
    void writeLoop();
    void writeBatch(Batch &batch);
    bool writePairs(EngStoreDatabase &writer, const FoundPairs &found, QString *error);

    const QString _location;
    // Where the records this store gives back read their thumbnails, for as
    // long as any of them is kept.
    const std::shared_ptr<EngStoredPictures> _storedPictures;

    // Two locks, always taken in this order: _lock, then _writeLock; never
    // _lock while _writeLock is held (ThreadSanitizer reports any other
    // order). Nothing done under _writeLock takes _lock: the writer thread
    // takes _writeLock alone, and the workers take _writeLock only to queue.
    // open() and close(), under _lock, take _writeLock to change the writing
    // connection, so that a scan opens both connections in one step.
    //
    // What the workers share, under _lock: the reading connection and the
    // folders read. Each folder's unread rows hold that connection open by
    // themselves, so either may go first.
    std::mutex _lock;
    std::unique_ptr<EngStoreDatabase> _reader;
    std::list<Folder> _folders; // the most recently asked first
    qsizetype _rowsAhead = 0;    // rows of _folders read, not yet asked for
    QSet<QByteArray> _found;
    // The folder last asked about by its path, and its bytes as rows hold them.
    QString _keyedFolder;
    QByteArray _folderKey;
    std::uint64_t _fingerprint = 0; // set by beginScan, before the scan's workers ask; read without the lock
    std::atomic<bool> _damaged{false};  // set aside at the next opening
    std::atomic<bool> _reported{false}; // one log line per scan
    std::atomic<std::uint64_t> _reused{0};
    std::shared_ptr<EngNotDuplicates> _notDuplicates; // read when a scan begins

    // What the writer shares, under _writeLock. The writing connection is
    // set and let go under it while no batch is being written (!_writing);
    // while one is, the writer thread uses it without the lock, and nothing
    // else touches it.
    std::mutex _writeLock;
    std::condition_variable _writeChanged;
    Batch _pending;
    bool _writing = false; // a batch is being written
    bool _flushRequested = false;
    bool _stopping = false;
    std::unique_ptr<EngStoreDatabase> _writer;
    std::thread _writerThread;
};
