#pragma once

#include "engine/EngFolderWalk.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

// Counts the picture files a scan of the same folders examines, so that a
// progress display can tell how many there are in all. It walks exactly as
// the scan does (the same walk, so the same names, links and one count per
// file), and so reaches the number of progress reports the scan makes,
// unless files come or go meanwhile. It reads no picture: a walk alone is a
// small part of the cost of a scan, which signs every file it meets.
class EngCandidateCount {
public:
    using StopRequested = EngFolderWalk::StopRequested;
    using Counted = std::function<void(std::uint64_t total)>;

    // Counts on the calling thread; none when stopped before the end.
    static std::optional<std::uint64_t> count(const QStringList &folders, bool recursive,
                                              const StopRequested &stopRequested,
                                              const EngFolderExclusions &exclusions = {});

    // Counts on a thread of its own, beside the scan and outside the worker
    // pool, so the scan's signing keeps every worker. `counted` runs on that
    // thread with the total, unless the count was stopped first. Should the
    // system refuse a thread, nothing is counted.
    EngCandidateCount(QStringList folders, bool recursive, EngFolderExclusions exclusions,
                      StopRequested stopRequested, Counted counted);
    // Stops the count at its next folder entry and waits for its thread.
    ~EngCandidateCount();
    EngCandidateCount(const EngCandidateCount &) = delete;
    EngCandidateCount &operator=(const EngCandidateCount &) = delete;

private:
    std::atomic<bool> _stopped{false};
    std::thread _thread;
};
