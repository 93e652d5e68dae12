/*
 * Yields picture files one per call, keeping its place in an explicit stack of frames rather than
 * in recursion. nextCandidate enters the given folders in turn and hands each entry of the top
 * frame to examine, which pushes a sub-folder, returns a picture or queues a link. Queued links
 * are followed only when the stack is empty and no given folder is left; a folder reached that way
 * is walked on the same stack before the next link. Both phases share the identity sets that keep
 * a folder or file from being taken twice.
 */
#include "engine/EngFolderWalk.h"

#include "engine/EngSimilarContext.h"
#include "platform/ContentCheck.h"
#include "platform/Path.h"
#include "platform/TrashLocations.h"

namespace {

// Folders kept open along one descent. Deeper down, the folders the walk will
// come back to last are closed, and opened again from the nearest open one
// when the walk returns to them, so a deep tree never runs the process out of
// descriptors.
constexpr std::size_t kMostOpenFolders = 64;

} // namespace

EngFolderWalk::EngFolderWalk(const QStringList &folders, bool recursive, StopRequested stopRequested,
                             EngScanReport *report, EngFolderExclusions exclusions)
    : _folders(folders), _recursive(recursive), _exclusions(std::move(exclusions)),
      _stopRequested(std::move(stopRequested)), _report(report)
{
    // The home Trash is remembered by identity, so isTrash knows it under any path. When it cannot
    // be opened, names and paths alone decide.
    if (const std::optional<QString> trash = platform::TrashLocations::homeTrash()) {
        const platform::Folder folder = platform::Folder::open(*trash);
        if (folder.isOpen())
            _homeTrash = folder.identity();
    }
}

EngFolderWalk::EngFolderWalk(const QString &folder, bool recursive, StopRequested stopRequested, EngScanReport *report,
                             EngFolderExclusions exclusions)
    : EngFolderWalk(QStringList{folder}, recursive, std::move(stopRequested), report, std::move(exclusions))
{
}

bool EngFolderWalk::isCandidateName(const QString &name)
{
    // The extension is lowered before the lookup, so `A.JPG` and `a.jpg` get the same answer.
    return EngSimilarContext::supportImageFormats().contains(platform::FileSystem::pathExtension(name).toLower());
}

std::optional<EngPictureFile> EngFolderWalk::nextCandidate()
{
    while (true) {
        if (_stopRequested()) {
            // Everything left to walk is dropped, so later calls also return none, even if the
            // stop request no longer holds.
            _frames.clear();
            _detours.clear();
            _nextFolder = _folders.size();
            return std::nullopt;
        }
        if (_frames.empty()) {
            if (_nextFolder < _folders.size()) {
                enterRoot(_nextFolder++);
                continue;
            }
            if (_detours.empty())
                return std::nullopt;
            // Taken off the queue before it is followed, so a link that fails is not tried again.
            // Links met in the folder it leads to join the back of the queue.
            const Detour detour = std::move(_detours.front());
            _detours.pop_front();
            if (std::optional<EngPictureFile> candidate = followDetour(detour))
                return candidate;
            continue;
        }
        Frame &top = _frames.back();
        if (top.next == top.entries.size()) {
            _frames.pop_back();
            continue;
        }
        // When reopening fails, reopenTop has already removed the frame, so the loop goes on with
        // the one below it.
        if (!top.folder && !reopenTop())
            continue;
        // The name is copied out and the position advanced before examine runs: examine may push a
        // frame, which can move the vector's storage and leave `top` dangling.
        const QByteArray name = top.entries[top.next++];
        if (std::optional<EngPictureFile> candidate = examine(name))
            return candidate;
    }
}

std::optional<EngPictureFile> EngFolderWalk::examine(const QByteArray &name)
{
    const Frame &top = _frames.back();
    const QString path = platform::FileSystem::appendingPathComponent(top.path, platform::pathFromBytes(name));
    // Gone since the folder was listed: nothing left to lose.
    const std::optional<platform::Folder::EntryStatus> status = top.folder->status(name, false);
    if (!status)
        return std::nullopt;
    switch (status->kind) {
    case platform::Folder::Kind::Link:
        // In a recursive walk any link may lead to a folder, so all are queued; otherwise only one
        // named like a picture can yield anything.
        if (_recursive || isCandidateName(path))
            _detours.push_back(Detour{routeTo(name), path});
        return std::nullopt;
    case platform::Folder::Kind::Directory:
        if (_recursive) {
            platform::Folder child = platform::Folder::openAt(top.folder->descriptor(), name);
            // Entering pushes a frame, so `top` must not be used after this call.
            if (child.isOpen())
                enter(std::move(child), path, name);
            else
                skip(path, EngScanReport::kFolderUnreadable);
        }
        return std::nullopt;
    case platform::Folder::Kind::Regular:
        if (isCandidateName(path)) {
            // Spares opening a second hard link to a file already yielded. openCandidate checks
            // again, with the identity of the file it really opened.
            if (_filesYielded.contains(status->stamp.identity))
                return std::nullopt;
            const bool storeAsked = asksStore(status->stamp);
            // When the store has no row for the file, it is opened below like any other, and the
            // picture still carries the fact that the store was asked.
            if (storeAsked)
                if (std::optional<EngPictureFile> served = servedUnopened(name, path, status->stamp))
                    return served;
            std::optional<platform::OpenFile> file = openCandidate(top.folder->descriptor(), name, path);
            if (!file)
                return std::nullopt;
            // A name that held another file when it was examined was swapped
            // meanwhile: its stamp tells nothing of the file opened.
            std::optional<platform::NameStamp> stamp = status->stamp;
            if (stamp->identity != file->identity())
                stamp.reset();
            else
                stamp->contentHash = file->stamp().contentHash;
            return EngPictureFile{path, std::move(*file), stamp, storeAsked};
        }
        return std::nullopt;
    case platform::Folder::Kind::Other:
        // Pipes, devices and sockets are never read: reading a pipe named
        // like a picture would never end.
        if (isCandidateName(path))
            skip(path, EngScanReport::kNotARegularFile);
        return std::nullopt;
    }
    return std::nullopt;
}

// A file on another file system than its folder's (a mount on a file) has
// stamps the folder's trust says nothing of.
bool EngFolderWalk::asksStore(const platform::NameStamp &stamp) const
{
    const Frame &top = _frames.back();
    // Without a call to setKeptRows there is no store to ask, and every picture goes through
    // openCandidate.
    return _keptRow && top.stampsTrusted && stamp.identity.device == top.identity.device;
}

std::optional<EngPictureFile> EngFolderWalk::servedUnopened(const QByteArray &name, const QString &path,
                                                            const platform::NameStamp &stamp)
{
    const Frame &top = _frames.back();
    const platform::FileStamp fileStamp{stamp.identity, stamp.size, stamp.modifiedNanoseconds,
                                        stamp.changedNanoseconds};
    std::optional<EngStoreRow> row = _keptRow(top.path, name, fileStamp);
    if (!row)
        return std::nullopt;
    // Files served this way never reach openCandidate, which records the opened ones, so the
    // identity is recorded here; otherwise another path to the file would yield it again.
    _filesYielded.insert(stamp.identity);
    // The picture shares the frame's folder, which therefore stays open for it even after the walk
    // has closed or left that frame.
    return EngPictureFile{path, {}, stamp, true, std::move(row), top.folder, name};
}

std::optional<EngPictureFile> EngFolderWalk::followDetour(const Detour &detour)
{
    // The frames that led to the link are gone by now, so the way is opened again from the given
    // folder. For the names `a`, `b`, `link.jpg` the loop opens `a`, then `b`, and leaves the last
    // name for the lookup below. The names are never empty, since routeTo always appends one.
    platform::Folder folder = platform::Folder::open(_folders[detour.route.folder]);
    for (qsizetype i = 0; folder.isOpen() && i + 1 < detour.route.names.size(); ++i)
        folder = platform::Folder::openAt(folder.descriptor(), detour.route.names[i]);
    if (!folder.isOpen()) {
        skip(detour.path, EngScanReport::kFolderChanged);
        return std::nullopt;
    }
    const QByteArray &name = detour.route.names.back();
    // A link that leads nowhere holds no picture.
    const std::optional<platform::Folder::EntryStatus> target = folder.status(name, true);
    if (!target)
        return std::nullopt;
    if (target->kind == platform::Folder::Kind::Directory && _recursive) {
        platform::Folder child = platform::Folder::openAt(folder.descriptor(), name);
        if (!child.isOpen()) {
            skip(detour.path, EngScanReport::kFolderUnreadable);
            return std::nullopt;
        }
        // The stack is empty here, so the linked folder becomes the bottom frame. Its route must
        // be set along with it, because routeTo builds the routes of links found below on this
        // one.
        _bottomRoute = detour.route;
        enter(std::move(child), detour.path, name);
    } else if (target->kind == platform::Folder::Kind::Regular && isCandidateName(detour.path)) {
        std::optional<platform::OpenFile> file = openCandidate(folder.descriptor(), name, detour.path);
        if (!file)
            return std::nullopt;
        // The link itself is the name the user sees and may remove.
        std::optional<platform::NameStamp> stamp;
        // Looked up without following the link, so the stamp is the link's own while the content
        // hash comes from the opened target. If the link has vanished meanwhile, the picture goes
        // out without a stamp.
        if (const std::optional<platform::Folder::EntryStatus> link = folder.status(name, false)) {
            stamp = link->stamp;
            stamp->contentHash = file->stamp().contentHash;
        }
        return EngPictureFile{detour.path, std::move(*file), stamp};
    } else if (target->kind == platform::Folder::Kind::Other && isCandidateName(detour.path)) {
        skip(detour.path, EngScanReport::kNotARegularFile);
    }
    return std::nullopt;
}

std::optional<platform::OpenFile> EngFolderWalk::openCandidate(int folder, const QByteArray &name,
                                                               const QString &path)
{
    platform::OpenFile file = platform::OpenFile::openRegularAt(folder, name);
    // A file that fails to open is not recorded as yielded, so another path to it may still
    // succeed.
    if (!file.isOpen()) {
        skip(path, EngScanReport::kFileUnreadable);
        return std::nullopt;
    }
    // Another path to a file met already: one file, one record.
    if (!_filesYielded.insert(file.identity()).second)
        return std::nullopt;
    return file;
}

void EngFolderWalk::enterRoot(qsizetype index)
{
    const QString &path = _folders[index];
    platform::Folder folder = platform::Folder::open(path);
    if (!folder.isOpen()) {
        // The failed open does not say why, so the kind of thing at the path picks the reason to
        // report.
        switch (platform::FileSystem::kind(path)) {
        case platform::FileSystem::Kind::Missing:
            skip(path, EngScanReport::kFolderMissing);
            break;
        case platform::FileSystem::Kind::Directory:
            skip(path, EngScanReport::kFolderUnreadable);
            break;
        default:
            skip(path, EngScanReport::kNotAFolder);
            break;
        }
        return;
    }
    // A given folder is its own starting point, so its route has no names. The empty name passed
    // to enter marks it as given, which isTrash and the exclusion test rely on.
    _bottomRoute = Route{index, {}};
    enter(std::move(folder), path, QByteArray());
}

// A folder given to the walk (no name) is also a Trash when it lies in one.
bool EngFolderWalk::isTrash(const platform::Folder &folder, const QString &path, const QByteArray &name) const
{
    if (_homeTrash && folder.identity() == *_homeTrash)
        return true;
    // A folder met on the way is judged by its entry name alone, a given one by its whole path,
    // with links resolved where possible.
    if (!name.isEmpty())
        return platform::TrashLocations::isTrashFolderName(name);
    return platform::TrashLocations::isInsideTrash(
        platform::FileSystem::realPath(path).value_or(platform::FileSystem::cleanAbsolutePath(path)));
}

void EngFolderWalk::enter(platform::Folder folder, const QString &path, const QByteArray &name)
{
    const platform::FileIdentity identity = folder.identity();
    if (_foldersEntered.contains(identity))
        return;
    if (isTrash(folder, path, name)) {
        skip(path, EngScanReport::kTrashFolder);
        return;
    }
    // A folder given to the walk (no name) is the user's own choice.
    if (!name.isEmpty() && _exclusions.excludes(path, platform::pathFromBytes(name))) {
        skip(path, EngScanReport::kExcludedFolder);
        return;
    }
    // Recorded only after the Trash and exclusion tests, so a folder excluded under one path can
    // still be entered through another. Recorded before the listing, so one that cannot be listed
    // is not tried again.
    _foldersEntered.insert(identity);
    std::optional<QList<QByteArray>> entries = folder.entries();
    if (!entries) {
        skip(path, EngScanReport::kFolderUnreadable);
        return;
    }
    const bool stampsTrusted = platform::ContentCheck::changeTimeTrusted(folder.descriptor());
    // The identity and the trust in stamps were taken beforehand because the folder is moved away
    // here. The listing is complete at this point; entries created later are not seen.
    _frames.push_back(Frame{std::make_shared<platform::Folder>(std::move(folder)), identity, stampsTrusted, path, name,
                            std::move(*entries), 0});
    keepFewFoldersOpen();
}

EngFolderWalk::Route EngFolderWalk::routeTo(const QByteArray &name) const
{
    Route route = _bottomRoute;
    // Starts at 1 because _bottomRoute already covers the bottom frame. With frames for a given
    // folder, `a` and `b`, the name `x.jpg` gives the route `a`, `b`, `x.jpg`.
    for (std::size_t i = 1; i < _frames.size(); ++i)
        route.names.append(_frames[i].name);
    route.names.append(name);
    return route;
}

// Called after each push, so closing one folder at a time is enough. With 66 frames it lets go of
// frame 1, with 67 of frame 2: the bottom one and the top 64 remain.
void EngFolderWalk::keepFewFoldersOpen()
{
    // The bottom frame stays open: every reopening starts from an open frame.
    if (_frames.size() > kMostOpenFolders + 1)
        _frames[_frames.size() - 1 - kMostOpenFolders].folder.reset();
}

bool EngFolderWalk::reopenTop()
{
    const std::size_t top = _frames.size() - 1;
    std::size_t open = top;
    // Ends at the bottom frame at the latest, as that one is never closed.
    while (!_frames[open].folder)
        --open;
    // The folders the walk comes back to next stay open; those further down
    // are passed through only.
    const std::size_t keepFrom = top >= kMostOpenFolders ? top + 1 - kMostOpenFolders : 0;
    // If the top is frame 99 and only frame 0 is open, keepFrom is 36: frames 1 to 35 are opened
    // just to get through, and 36 to 99 stay open.
    std::shared_ptr<platform::Folder> parent = _frames[open].folder;
    for (std::size_t i = open + 1; i <= top; ++i) {
        auto folder =
            std::make_shared<platform::Folder>(platform::Folder::openAt(parent->descriptor(), _frames[i].name));
        // The name may by now lead to another folder, for which the old listing would be wrong.
        // The rest of the top folder's entries is then given up and reported.
        if (!folder->isOpen() || folder->identity() != _frames[i].identity) {
            skip(_frames[top].path, EngScanReport::kFolderChanged);
            _frames.pop_back();
            return false;
        }
        if (i >= keepFrom)
            _frames[i].folder = folder;
        // Drops the previous parent; if no frame keeps it, it closes here, so passing through many
        // levels holds few descriptors at once.
        parent = std::move(folder);
    }
    return true;
}

void EngFolderWalk::skip(const QString &path, const QString &reason) const
{
    if (_report)
        _report->add(path, reason);
}
