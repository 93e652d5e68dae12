#pragma once

#include "engine/EngCompactHistogram.h"
#include "engine/EngPictureFacts.h"
#include "platform/FileIcon.h"
#include "platform/FileSystem.h"
#include "platform/Geometry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class EngStoreDatabase;

// What a signature store keeps of a record, enough to make it again without
// reading the picture.
struct EngStoredPicture {
    QByteArray signature; // one entry per byte
    EngCompactHistogram histogram; // the bytes the store writes
    QByteArray thumbnail; // compressed, see EngThumbnailCache
    platform::Size resolution;
    std::uint64_t size = 0;
    platform::FileIcon icon; // the file's type, found from its contents when it was signed
    EngPictureFacts facts;
};

// The rows of the records a signature store gave back, read from its file
// again when a record is asked for what it does not hold: a scan served from
// the store keeps neither thumbnails nor, once grouped, colour counts in
// memory, though they weigh more than all the rest of a record. A row is used
// only while it is still the one the record was made from (the same stamp and
// tunables, its values matching their checksum). One connection of its own,
// opened when first asked; thread-safe.
class EngStoredPictures {
public:
    // Which of a file's rows a record was made from.
    struct Row {
        platform::FileStamp stamp;
        std::uint64_t fingerprint = 0;
        std::int64_t number = 0; // the row's own number (EngStoreRow::number)
    };

    explicit EngStoredPictures(QString location);
    ~EngStoredPictures();
    EngStoredPictures(const EngStoredPictures &) = delete;
    EngStoredPictures &operator=(const EngStoredPictures &) = delete;

    // What that row of the file at that path keeps; none when the store no
    // longer holds that row, or cannot be read.
    std::optional<EngStoredPicture> picture(const QString &path, const Row &row);

private:
    const QString _location;
    std::mutex _lock;
    std::unique_ptr<EngStoreDatabase> _database;
    bool _unavailable = false; // the file could not be opened: not tried again
};
