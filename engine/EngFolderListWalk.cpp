/*
 * Chains one EngFolderWalk per folder, each made only when the one before has run out.
 */
#include "engine/EngFolderListWalk.h"

EngFolderListWalk::EngFolderListWalk(QStringList folders, bool recursive, EngFolderWalk::StopRequested stopRequested)
    : _folders(std::move(folders)), _recursive(recursive), _stopRequested(std::move(stopRequested))
{
}

std::optional<QString> EngFolderListWalk::nextCandidate()
{
    for (;;) {
        if (_walk) {
            if (std::optional<QString> path = _walk->nextCandidate())
                return path;
            _walk.reset();
        }
        // A stopped walk also returns none, so the stop is asked again before another folder
        // begins.
        if (_nextFolder == _folders.size() || _stopRequested())
            return std::nullopt;
        _walk.emplace(_folders[_nextFolder++], _recursive, _stopRequested);
    }
}
