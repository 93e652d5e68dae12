#pragma once

#include "src/status.h"

#include <QString>

#include <mutex>
#include <vector>

// What a scan passed over and why: folders it could not walk, files it could
// not read. Nothing a scan skips is lost without a trace; the list is kept
// for the user to read afterwards. Safe to add to from any thread.
class EngScanReport {
public:
    struct Entry {
        QString path;
        QString reason;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // The reasons, as the report shows them.
    static const QString kFolderMissing;
    static const QString kNotAFolder;
    static const QString kFolderUnreadable;
    static const QString kFolderChanged;
    static const QString kTrashFolder;
    static const QString kExcludedFolder;
    static const QString kNotARegularFile;
    static const QString kFileUnreadable;
    static const QString kPictureUnreadable;
    static const QString kPictureCutShort;
    static const QString kNotAPicture;
    static const QString kPictureDamaged;
    static const QString kOutOfMemory;
    // Why a picture could not be signed, from the status of its reading: one
    // too large says its size (when a reader found it) and the largest taken.
    static QString pictureReason(SigStatus_ status, SigPictureSize_ size, SigPictureSize_ largest);
    // Whether the reason is one a folder is passed over for; the others are
    // a file's.
    static bool isFolderReason(const QString &reason);

    void add(const QString &path, const QString &reason);
    // In the order they were added.
    std::vector<Entry> entries() const;

private:
    mutable std::mutex _lock;
    std::vector<Entry> _entries;
};
