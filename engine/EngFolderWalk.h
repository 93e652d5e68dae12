#pragma once

#include "engine/EngFolderExclusions.h"
#include "engine/EngPictureFile.h"
#include "engine/EngScanReport.h"
#include "engine/EngStoreRow.h"
#include "platform/FileSystem.h"
#include "platform/Folder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

// Walks folders depth-first, in the order the file system lists each folder,
// and yields the picture files a scan examines, each opened once, but for
// those a signature store serves as they are (see setKeptRows), which are
// stat-ed only.
//
// Every folder is entered once and every file yielded once, by identity
// (device and inode): a file reached by several paths (links to it or to a
// folder above it, hard links) gets one record, so it can never be offered as
// its own duplicate. The path kept is the first one met that goes through no
// symbolic link, when there is one: whatever is reached through a link waits
// until the walk through real folders is over, and is then taken only if it
// was not met already. So branching or looping links cost nothing more than
// the folders they lead to.
//
// The walk opens each folder relative to its parent, so depth is no limit;
// what it cannot walk or open goes to the scan report. It never enters a
// Trash (see platform::TrashLocations), whatever the folders given: a
// picture thrown away is not one of the library's, and its copy still in the
// library must not be taken for its duplicate. Each Trash passed over goes to
// the report too. Nor does it enter the sub-folders the exclusions name
// (hidden ones, unless included), each reported as excluded.
class EngFolderWalk {
public:
    using StopRequested = std::function<bool()>;
    // The row the store keeps for the file of that name in that folder (as
    // the walk's path names it), when it was made from the file as that
    // stamp says; none otherwise.
    using KeptRow = std::function<std::optional<EngStoreRow>(const QString &folder, const QByteArray &name,
                                                             const platform::FileStamp &stamp)>;

    // The folders are walked in order; each should be a folder no other one
    // covers (see EngSimilarContext::filterSubfolders_recursive).
    EngFolderWalk(const QStringList &folders, bool recursive, StopRequested stopRequested,
                  EngScanReport *report = nullptr, EngFolderExclusions exclusions = {});
    EngFolderWalk(const QString &folder, bool recursive, StopRequested stopRequested,
                  EngScanReport *report = nullptr, EngFolderExclusions exclusions = {});

    // The next picture file, open, or none when the walk is over or was
    // stopped. The stop request is asked before every entry of every folder.
    std::optional<EngPictureFile> nextCandidate();

    // Asks the store about each picture file met whose stamp says all there
    // is to say of its contents (on a file system that keeps a change time no
    // program can set back), before it is opened: a file the store serves is
    // yielded unopened, with its row (see EngPictureFile::openMet).
    void setKeptRows(KeptRow keptRow) { _keptRow = std::move(keptRow); }

    // Whether the file name's extension is one a scan accepts.
    static bool isCandidateName(const QString &name);

    // Where the walk reports what it skipped; may be null.
    EngScanReport *report() const { return _report; }

private:
    // How to reach something again from one of the walk's folders: the
    // entry names below it, links followed as a path would.
    struct Route {
        qsizetype folder = 0;
        QList<QByteArray> names;
    };
    struct Frame {
        // Let go while deep below, see keepFewFoldersOpen; the files yielded
        // unopened hold it open too.
        std::shared_ptr<platform::Folder> folder;
        platform::FileIdentity identity;
        // Whether the stamps of the folder's files tell all of their contents.
        bool stampsTrusted = false;
        QString path;
        QByteArray name;
        QList<QByteArray> entries;
        qsizetype next = 0;
    };
    // Something reached through a symbolic link, examined after the walk
    // through real folders.
    struct Detour {
        Route route;
        QString path;
    };

    std::optional<EngPictureFile> examine(const QByteArray &name);
    bool asksStore(const platform::NameStamp &stamp) const;
    std::optional<EngPictureFile> servedUnopened(const QByteArray &name, const QString &path,
                                                 const platform::NameStamp &stamp);
    std::optional<EngPictureFile> followDetour(const Detour &detour);
    std::optional<platform::OpenFile> openCandidate(int folder, const QByteArray &name, const QString &path);
    void enterRoot(qsizetype index);
    void enter(platform::Folder folder, const QString &path, const QByteArray &name);
    bool isTrash(const platform::Folder &folder, const QString &path, const QByteArray &name) const;
    Route routeTo(const QByteArray &name) const;
    bool reopenTop();
    void keepFewFoldersOpen();
    void skip(const QString &path, const QString &reason) const;

    QStringList _folders;
    qsizetype _nextFolder = 0;
    bool _recursive;
    EngFolderExclusions _exclusions;
    StopRequested _stopRequested;
    KeptRow _keptRow;
    EngScanReport *_report;
    std::vector<Frame> _frames;
    // The route to the bottom frame: a walk folder, or a folder reached
    // through a link.
    Route _bottomRoute;
    std::deque<Detour> _detours;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> _foldersEntered;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> _filesYielded;
    std::optional<platform::FileIdentity> _homeTrash; // when it exists
};
