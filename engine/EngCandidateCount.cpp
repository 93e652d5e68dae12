/*
 * Walks the folders and tallies the candidates, either on the caller's thread or on one the object
 * owns. Both ways share the static count; the owned thread adds a stop flag that the destructor
 * raises before it joins.
 */
#include "engine/EngCandidateCount.h"

#include "platform/BlockingScope.h"

#include <system_error>

std::optional<std::uint64_t> EngCandidateCount::count(const QStringList &folders, bool recursive,
                                                      const StopRequested &stopRequested,
                                                      const EngFolderExclusions &exclusions)
{
    // No report: the scan's own walk reports what it passes over.
    EngFolderWalk walk(folders, recursive, stopRequested, nullptr, exclusions);
    std::uint64_t total = 0;
    while (walk.nextCandidate())
        ++total;
    // The loop ends for a stopped walk as for a finished one, so ask again: a partial total must
    // not pass for the whole.
    if (stopRequested())
        return std::nullopt;
    return total;
}

EngCandidateCount::EngCandidateCount(QStringList folders, bool recursive, EngFolderExclusions exclusions,
                                     StopRequested stopRequested, Counted counted)
{
    // Runs on the counting thread and reads this object's flag, so the object must outlive that
    // thread; the destructor's join ensures it.
    const StopRequested stopped = [this, stopRequested = std::move(stopRequested)] {
        return _stopped.load() || stopRequested();
    };
    try {
        _thread = std::thread([folders = std::move(folders), recursive, exclusions = std::move(exclusions), stopped,
                               counted = std::move(counted)] {
            if (const std::optional<std::uint64_t> total = count(folders, recursive, stopped, exclusions))
                counted(*total);
        });
    } catch (const std::system_error &) {
        // A progress display without a total is still a progress display.
    }
}

EngCandidateCount::~EngCandidateCount()
{
    // Set before the join, which would otherwise last until the walk ended by itself. The thread
    // is not joinable when starting it failed.
    _stopped.store(true);
    if (_thread.joinable()) {
        const platform::BlockingScope waiting;
        _thread.join();
    }
}
