#pragma once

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
