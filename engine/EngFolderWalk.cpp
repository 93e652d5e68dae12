#include "engine/EngFolderWalk.h"

#include "engine/EngSimilarContext.h"

#include <algorithm>

EngFolderWalk::EngFolderWalk(const QString &folder, bool recursive, StopRequested stopRequested)
    : _recursive(recursive), _stopRequested(std::move(stopRequested))
{
    enter(folder);
}

bool EngFolderWalk::isCandidateName(const QString &name)
{
    return EngSimilarContext::supportImageFormats().contains(platform::FileSystem::pathExtension(name).toLower());
}

void EngFolderWalk::enter(const QString &folder)
{
    _frames.push_back(Frame{folder, platform::FileSystem::directoryEntries(folder), 0, platform::FileSystem::identity(folder)});
}

bool EngFolderWalk::isAncestor(const std::optional<platform::FileIdentity> &identity) const
{
    return identity && std::any_of(_frames.begin(), _frames.end(), [&](const Frame &frame) {
               return frame.identity == identity;
           });
}

std::optional<QString> EngFolderWalk::nextCandidate()
{
    while (!_frames.empty()) {
        Frame &frame = _frames.back();
        if (frame.next == frame.entries.size()) {
            _frames.pop_back();
            continue;
        }
        const QString path = platform::FileSystem::appendingPathComponent(frame.folder, frame.entries[frame.next++]);
        if (_stopRequested()) {
            _frames.clear();
            return std::nullopt;
        }
        switch (platform::FileSystem::kind(path)) {
        case platform::FileSystem::Kind::Directory:
            if (_recursive && !isAncestor(platform::FileSystem::identity(path)))
                enter(path);
            break;
        case platform::FileSystem::Kind::Regular:
            if (isCandidateName(path))
                return path;
            break;
        default:
            // Missing names and special files (pipes, devices, sockets) are
            // skipped: reading a pipe named like a picture would never end.
            break;
        }
    }
    return std::nullopt;
}
