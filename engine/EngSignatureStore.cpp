#include "engine/EngSignatureStore.h"

#include "engine/EngHash.h"
#include "engine/EngThumbnailCache.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// What the files that belong to the store's file are named after it.
const char *const kCompanionSuffixes[] = {"-wal", "-shm"};
const char kSetAsideSuffix[] = ".damaged";

} // namespace

QString EngSignatureStore::defaultLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/dupfinder/signatures.sqlite");
}

std::uint64_t EngSignatureStore::fingerprint(const SigContext_ &context)
{
    EngHash hash;
    hash.add(kSigningVersion);
    hash.add(std::uint64_t{context.max_width});
    hash.add(std::uint64_t{context.max_height});
    hash.add(std::uint64_t{context.lambdas});
    hash.add(context.p_ratio);
    hash.add(context.noise_cutoff);
    hash.add(context.contrast_barrier_for_cropping);
    hash.add(context.max_cropping_ratio);
    hash.add(static_cast<std::uint64_t>(context.enable_autocrop));
    hash.add(static_cast<std::uint64_t>(EngImageSignature::kThumbnailWidth));
    hash.add(static_cast<std::uint64_t>(EngThumbnailCache::kQuality));
    return hash.value();
}

EngSignatureStore::EngSignatureStore(QString location)
    : _location(std::move(location)), _storedPictures(std::make_shared<EngStoredPictures>(_location)),
      _writerThread([this] { writeLoop(); })
{
}

EngSignatureStore::~EngSignatureStore()
{
    {
        std::lock_guard guard(_writeLock);
        _stopping = true;
    }
    _writeChanged.notify_all();
    _writerThread.join();
}

// ------------------------------------------------------------------ opening

void EngSignatureStore::beginScan(std::uint64_t fingerprint)
{
    waitForWrites();
    const Reading reading(*this);
    _fingerprint = fingerprint;
    forgetFolders(reading);
    _found.clear();
    _reused = 0;
    _reported = false;
    open(reading);
    _notDuplicates = _reader ? EngNotDuplicates::read(_reader->connection()) : nullptr;
}

std::shared_ptr<EngNotDuplicates> EngSignatureStore::notDuplicates()
{
    const Reading reading(*this);
    return _notDuplicates;
}

std::optional<EngPicturePairs::Remembered> EngSignatureStore::rememberedPairs(const EngPicturePairs::Setting &scan)
{
    const Reading reading(*this);
    if (!_reader)
        return std::nullopt;
    return EngPicturePairs::read(_reader->connection(), scan);
}

void EngSignatureStore::rememberPairs(FoundPairs found)
{
    queue([&found](Batch &batch) { batch.pairs = std::move(found); });
}

// Opens both connections afresh, so that a fault of an earlier scan, or a
// file replaced meanwhile, is looked at again.
void EngSignatureStore::open(const Reading &reading)
{
    close(reading);
    if (_damaged.exchange(false))
        setAside();
    _reader = openDatabase(reading);
    std::unique_ptr<EngStoreDatabase> writer = _reader ? openDatabase(reading) : nullptr;
    std::lock_guard writeGuard(_writeLock);
    _writer = std::move(writer);
}

// _reader tells whether this is the first connection of the opening.
std::unique_ptr<EngStoreDatabase> EngSignatureStore::openDatabase(const Reading &)
{
    QDir().mkpath(QFileInfo(_location).absolutePath());
    EngStoreDatabase::Opened opened = EngStoreDatabase::open(_location);
    if (opened.outcome == EngStoreDatabase::Opening::Damaged && !_reader) {
        setAside();
        opened = EngStoreDatabase::open(_location);
    }
    switch (opened.outcome) {
    case EngStoreDatabase::Opening::Opened:
        break;
    case EngStoreDatabase::Opening::Newer:
        report(QStringLiteral("was written by a newer version (%1); scanning without it").arg(opened.error));
        break;
    case EngStoreDatabase::Opening::Damaged:
    case EngStoreDatabase::Opening::Failed:
        report(QStringLiteral("cannot be opened (%1); scanning without it").arg(opened.error));
        break;
    }
    return std::move(opened.database);
}

// Closes both connections; what is queued for writing is dropped.
void EngSignatureStore::close(const Reading &)
{
    {
        std::unique_lock writeGuard(_writeLock);
        _writeChanged.wait(writeGuard, [this] { return !_writing; });
        _writer.reset();
        _pending = Batch{};
    }
    _reader.reset();
}

// Moves the damaged file out of the way, keeping it for a look, so that a
// fresh store starts in its place.
void EngSignatureStore::setAside()
{
    const QByteArray location = platform::pathToBytes(_location);
    const QByteArray aside = location + kSetAsideSuffix;
    std::rename(location.constData(), aside.constData());
    for (const char *suffix : kCompanionSuffixes)
        std::remove((location + suffix).constData());
    report(QStringLiteral("is damaged; set aside as [%1], starting afresh").arg(platform::pathFromBytes(aside)));
}

void EngSignatureStore::report(const QString &problem)
{
    if (!_reported.exchange(true))
        platform::log(QStringLiteral("Signature store [%1] %2").arg(_location, problem));
}

// ------------------------------------------------------------------ reading

EngSignatureStore::Folder *EngSignatureStore::folderFor(const Reading &, const QByteArray &parent)
{
    for (auto folder = _folders.begin(); folder != _folders.end(); ++folder) {
        if (folder->parent == parent) {
            _folders.splice(_folders.begin(), _folders, folder);
            return &_folders.front();
        }
    }
    if (!_reader)
        return nullptr;
    _folders.push_front(Folder{parent, {}, _reader->readFolder(parent), {}});
    if (_folders.size() > static_cast<std::size_t>(kFoldersKept)) {
        _rowsAhead -= _folders.back().rows.size();
        _folders.pop_back();
    }
    return &_folders.front();
}

void EngSignatureStore::forgetFolders(const Reading &)
{
    _folders.clear();
    _rowsAhead = 0;
}

// The folder's row of that name; none when the folder has none. The next
// unread row is the one asked for when the walk goes in the order the rows
// were written; otherwise the rows before it wait for their files, and past
// kRowsAhead of them the one asked for is looked up alone.
std::optional<EngStoreRow> EngSignatureStore::takeRow(const Reading &reading, Folder *folder,
                                                      const QByteArray &name)
{
    if (const auto kept = folder->rows.find(name); kept != folder->rows.end()) {
        EngStoreRow row = std::move(*kept);
        folder->rows.erase(kept);
        --_rowsAhead;
        return row;
    }
    while (_rowsAhead < kRowsAhead) {
        std::optional<EngStoreRow> next = nextUnread(reading, folder);
        if (!next)
            break;
        if (next->name == name)
            return next;
        folder->rows.insert(next->name, std::move(*next));
        ++_rowsAhead;
    }
    // Every row read: the file has none.
    if (!folder->unread || !_reader)
        return std::nullopt;
    std::optional<EngStoreRow> row = _reader->readPicture(folder->parent, name);
    if (row)
        folder->lookedUp.insert(name);
    return row;
}

// The folder's next row not handed out yet; none after the last.
std::optional<EngStoreRow> EngSignatureStore::nextUnread(const Reading &reading, Folder *folder)
{
    while (folder->unread) {
        std::optional<EngStoreRow> row = folder->unread->next();
        if (!row) {
            const std::unique_ptr<EngStoreDatabase::FolderRows> finished = std::move(folder->unread);
            if (finished->failed())
                readingFailed(reading, *finished);
            return std::nullopt;
        }
        if (!folder->lookedUp.remove(row->name))
            return row;
    }
    return std::nullopt;
}

// The scan goes on without the store; the rows read so far stay usable.
void EngSignatureStore::readingFailed(const Reading &, const EngStoreDatabase::FolderRows &rows)
{
    // A damaged file is set aside when the scan ends, and said so then.
    if (rows.failureIsDamage())
        _damaged = true;
    else
        report(QStringLiteral("cannot be read (%1); scanning without it").arg(rows.error()));
    // The rows not read yet are given up with the connection, which goes
    // with the last of them.
    for (Folder &folder : _folders)
        folder.unread.reset();
    _reader.reset();
}

std::shared_ptr<EngImageSignature> EngSignatureStore::recordFor(const EngPictureFile &picture,
                                                                const SigContext_ *context)
{
    const std::optional<EngStoreRow> kept = keptRow(picture.path, picture.file.stamp());
    return kept ? recordFrom(picture, *kept, context) : nullptr;
}

std::optional<EngStoreRow> EngSignatureStore::keptRow(const QString &path, const platform::FileStamp &stamp)
{
    const EngStoreRow key = EngStoreDatabase::rowFor(path);
    std::optional<EngStoreRow> kept;
    {
        const Reading reading(*this);
        kept = takeFound(reading, key.parent, key.name);
    }
    return matching(std::move(kept), stamp);
}

std::optional<EngStoreRow> EngSignatureStore::keptRow(const QString &folder, const QByteArray &name,
                                                      const platform::FileStamp &stamp)
{
    std::optional<EngStoreRow> kept;
    {
        const Reading reading(*this);
        if (folder != _keyedFolder) {
            _keyedFolder = folder;
            _folderKey = EngStoreDatabase::folderKey(folder);
        }
        kept = takeFound(reading, _folderKey, name);
    }
    return matching(std::move(kept), stamp);
}

// The row of that file, which counts as found by the scan's walk.
std::optional<EngStoreRow> EngSignatureStore::takeFound(const Reading &reading, const QByteArray &parent,
                                                        const QByteArray &name)
{
    _found.insert(EngStoreDatabase::joinedPath(parent, name));
    // Each file is asked for once a scan: what is handed out is not kept.
    Folder *folder = folderFor(reading, parent);
    return folder ? takeRow(reading, folder, name) : std::nullopt;
}

std::optional<EngStoreRow> EngSignatureStore::matching(std::optional<EngStoreRow> kept,
                                                       const platform::FileStamp &stamp) const
{
    if (!kept || kept->stamp != stamp || kept->fingerprint != _fingerprint)
        return std::nullopt;
    return kept;
}

std::shared_ptr<EngImageSignature> EngSignatureStore::recordFrom(const EngPictureFile &picture,
                                                                 const EngStoreRow &row, const SigContext_ *context)
{
    const std::optional<EngStoredPicture> stored = EngStoreDatabase::storedPicture(row);
    if (!stored)
        return nullptr;
    std::shared_ptr<EngImageSignature> record = EngImageSignature::initWithPictureFile_storedPicture(
        picture, context, *stored,
        EngImageSignature::StoredRow{_storedPictures, {row.stamp, row.fingerprint, row.number}});
    if (record)
        ++_reused;
    return record;
}

// ------------------------------------------------------------------ writing

void EngSignatureStore::remember(const EngPictureFile &picture, const std::shared_ptr<EngImageSignature> &record)
{
    EngStoreRow row = EngStoreDatabase::rowFor(picture.path);
    if (!record) {
        queue([&row](Batch &batch) { batch.removals.push_back(std::move(row)); });
        return;
    }
    row.stamp = picture.file.stamp();
    row.fingerprint = _fingerprint;
    EngStoreDatabase::setRowParts(&row, record->storedPicture());
    const EngStoredPictures::Row written{row.stamp, row.fingerprint};
    queue([&](Batch &batch) {
        batch.puts.push_back(std::move(row));
        batch.putRecords.emplace_back(record, written);
    });
}

void EngSignatureStore::endScan(const QStringList &folders, bool recursive, bool complete)
{
    {
        const Reading reading(*this);
        forgetFolders(reading);
        forgetChangedNotDuplicates(reading);
        if (_damaged.exchange(false)) {
            close(reading);
            setAside();
        }
        if (complete) {
            QStringList cleaned;
            for (const QString &folder : folders)
                cleaned.append(platform::FileSystem::cleanAbsolutePath(folder));
            Batch::Prune prune{cleaned, recursive, std::move(_found)};
            queue([&prune](Batch &batch) { batch.prune = std::move(prune); });
        }
        _found.clear();
    }
    // What the scan learned is written before it reports completion: the
    // program may end right after.
    waitForWrites();
}

// The pairs of files the scan met changed are of pictures no longer there.
// A failure costs nothing but the rows: the next scan tries again.
void EngSignatureStore::forgetChangedNotDuplicates(const Reading &)
{
    if (!_notDuplicates || !_reader)
        return;
    QString ignored;
    EngNotDuplicates::forget(_reader->connection(), _notDuplicates->staleFiles(), &ignored);
}

void EngSignatureStore::forgetAll()
{
    waitForWrites();
    {
        const Reading reading(*this);
        forgetFolders(reading);
        _reported = false;
        open(reading);
    }
    queue([](Batch &batch) { batch.removeAll = true; });
    waitForWrites();
}

void EngSignatureStore::queue(const std::function<void(Batch &)> &change)
{
    {
        std::lock_guard guard(_writeLock);
        // Without a working connection there is nowhere to write to.
        if (!_writer)
            return;
        change(_pending);
    }
    _writeChanged.notify_all();
}

void EngSignatureStore::waitForWrites()
{
    std::unique_lock guard(_writeLock);
    _flushRequested = true;
    _writeChanged.notify_all();
    _writeChanged.wait(guard, [this] { return _pending.empty() && !_writing; });
    _flushRequested = false;
}

void EngSignatureStore::writeLoop()
{
    std::unique_lock guard(_writeLock);
    for (;;) {
        _writeChanged.wait(guard, [this] { return _stopping || !_pending.empty(); });
        if (_pending.empty())
            return;
        // Gathers what the workers make meanwhile, so one transaction writes many.
        _writeChanged.wait_for(guard, std::chrono::milliseconds(kBatchMilliseconds),
                               [this] { return _stopping || _flushRequested; });
        Batch batch = std::exchange(_pending, Batch{});
        _writing = true;
        guard.unlock();
        writeBatch(batch);
        guard.lock();
        _writing = false;
        _writeChanged.notify_all();
    }
}

// Runs on the writer thread while _writing is set, so _writer stays put.
void EngSignatureStore::writeBatch(Batch &batch)
{
    EngStoreDatabase *writer = _writer.get();
    if (!writer)
        return;
    std::vector<std::int64_t> numbers;
    const bool written = writer->write(batch.puts, batch.removals, &numbers)
        && (!batch.prune
            || std::all_of(batch.prune->folders.begin(), batch.prune->folders.end(),
                           [&](const QString &folder) {
                               return writer->removeAllBut(platform::pathToBytes(folder), batch.prune->recursive,
                                                           batch.prune->found);
                           }))
        && (!batch.removeAll || writer->removeAll());
    if (written) {
        // The records of the puts are listed in the same order.
        for (std::size_t put = 0; put < batch.putRecords.size(); ++put) {
            auto &[record, row] = batch.putRecords[put];
            row.number = numbers[put];
            if (const std::shared_ptr<EngImageSignature> kept = record.lock())
                kept->keptInStore({_storedPictures, row});
        }
        // Once the rows are there, the pairs can name them. Pairs that cannot
        // be written cost the next scan its comparisons, nothing else.
        QString error;
        if (batch.pairs && !writePairs(*writer, *batch.pairs, &error))
            report(QStringLiteral("cannot keep the pairs found (%1)").arg(error));
        return;
    }
    // One failed batch stops the writing until the next scan opens the file
    // again: a full or read-only disk will not take the next batch either.
    if (writer->lastFailureIsDamage())
        _damaged = true;
    else
        report(QStringLiteral("cannot be written (%1); scanning without it").arg(writer->error()));
    std::lock_guard guard(_writeLock);
    _writer.reset();
    _pending = Batch{};
}

// The pictures whose rows are written are the known ones, each photo known
// by its smallest row, which stays while its pictures do; a photo with a
// picture that has no row is not known (its links would not connect it),
// and its pictures are new to the next scan. Only what changed is written.
bool EngSignatureStore::writePairs(EngStoreDatabase &writer, const FoundPairs &found, QString *error)
{
    std::unordered_map<std::uint32_t, std::int64_t> smallestRow; // by photo; 0 for a photo not known
    std::vector<std::int64_t> numbers(found.pictures.size(), 0);
    for (std::size_t picture = 0; picture < found.pictures.size(); ++picture) {
        const std::optional<EngImageSignature::StoredRow> row = found.pictures[picture]->storedRow();
        numbers[picture] = row ? row->row.number : 0;
        const auto [entry, first] = smallestRow.try_emplace(found.photos[picture], numbers[picture]);
        if (!first && entry->second != 0)
            entry->second = numbers[picture] == 0 ? 0 : std::min(entry->second, numbers[picture]);
    }
    const auto photoOf = [&](std::size_t picture) { return smallestRow.at(found.photos[picture]); };
    EngPicturePairs::Change change{!found.before, {}, {}, {}};
    std::unordered_map<std::int64_t, std::int64_t> known; // photo by row
    for (std::size_t picture = 0; picture < found.pictures.size(); ++picture)
        if (photoOf(picture) != 0)
            known.emplace(numbers[picture], photoOf(picture));
    if (found.before) {
        for (const EngPicturePairs::Known &kept : found.before->known)
            if (!known.contains(kept.row) || found.photosComparedAgain.contains(kept.photo))
                change.rowsGone.push_back(kept.row);
    }
    const std::unordered_set<std::int64_t> gone(change.rowsGone.begin(), change.rowsGone.end());
    for (const auto &[row, photo] : known)
        if (!found.before || gone.contains(row) || found.before->photoOf(row) != photo)
            change.known.push_back({row, photo});
    for (const FoundPairs::Pair &link : found.links) {
        if ((link.remembered && !change.fresh) || photoOf(link.first) == 0)
            continue;
        const std::int64_t first = numbers[link.first], second = numbers[link.second];
        // A row met twice links with itself: nothing to remember.
        if (first == second)
            continue;
        if (first < second)
            change.links.push_back({first, second, link.figures});
        else
            change.links.push_back(
                {second, first, {link.figures.distance, link.figures.histogramSecond, link.figures.histogramFirst}});
    }
    return EngPicturePairs::write(writer.connection(), found.setting, change, error);
}
