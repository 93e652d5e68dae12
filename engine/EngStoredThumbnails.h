#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class EngStoreDatabase;

// The thumbnails of the records a signature store gave back, read from its
// file again when a view draws them: a scan served from the store keeps none
// of them in memory, though they weigh more than all the rest of a record. A
// row is used only while it is still the one the record was made from (the
// same stamp and tunables, its values matching their checksum). One
// connection of its own, opened when first asked; thread-safe.
class EngStoredThumbnails {
public:
    // Which of a file's rows a record was made from.
    struct Row {
        platform::FileStamp stamp;
        std::uint64_t fingerprint = 0;
    };

    explicit EngStoredThumbnails(QString location);
    ~EngStoredThumbnails();
    EngStoredThumbnails(const EngStoredThumbnails &) = delete;
    EngStoredThumbnails &operator=(const EngStoredThumbnails &) = delete;

    // The compressed thumbnail that row of the file at that path keeps;
    // empty when the store no longer holds that row, or cannot be read.
    QByteArray thumbnail(const QString &path, const Row &row);

private:
    const QString _location;
    std::mutex _lock;
    std::unique_ptr<EngStoreDatabase> _database;
    bool _unavailable = false; // the file could not be opened: not tried again
};
