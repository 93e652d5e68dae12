#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngPictureFile.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Hands out the records of a walk's picture files in walk order, while the
// records of the files ahead are made on the worker pool. Decoding is the
// costly part of a scan: signing runs up to `depth` files ahead, so that the
// cores keep decoding while the caller groups and reports one file after
// another, even behind a picture much slower than the rest. Finished records
// are small; only the pictures being decoded are large, and of those there
// are never more than the pool has workers.
//
// A file the store serves (see EngPictureFile::storedRow) costs a few
// microseconds, less than handing it to a worker: a worker walks on over
// such files, up to the first file that must be read, and makes their
// records in one go. The walk has a lock of its own, so that while one
// worker walks, the others hand on what they made.
//
// Everything it starts ends within it: once stopped or destroyed, no task of
// it runs any more, and the records made ahead and not handed out are
// released on the calling thread, not on a worker.
class EngRecordLookAhead {
public:
    using NextCandidate = std::function<std::optional<EngPictureFile>()>;
    using MakeRecord = std::function<std::shared_ptr<EngImageSignature>(const EngPictureFile &picture)>;
    using StopRequested = std::function<bool()>;

    // nextCandidate: the walk, asked under a lock (so from any thread, one
    // call at a time). makeRecord runs on the workers, several
    // at once. depth: how many files ahead of the one handed out may be
    // signed or in work; 0 makes each record on the calling thread when it
    // is asked for.
    EngRecordLookAhead(NextCandidate nextCandidate, MakeRecord makeRecord, int depth, StopRequested stopRequested);
    ~EngRecordLookAhead();
    EngRecordLookAhead(const EngRecordLookAhead &) = delete;
    EngRecordLookAhead &operator=(const EngRecordLookAhead &) = delete;

    // The record of the next picture file (null when none could be made), or
    // none when the walk is over or a stop was requested.
    std::optional<std::shared_ptr<EngImageSignature>> next();
    // The same when the next record is made already; none otherwise, without
    // waiting (and always none when each record is made when asked for).
    std::optional<std::shared_ptr<EngImageSignature>> nextIfMade();

    // At most this many files the store serves are made by one task.
    static constexpr std::size_t kServedTogether = 32;

private:
    struct Slot {
        std::shared_ptr<EngImageSignature> record;
        bool made = false;
    };
    // Files a worker took from the walk, in walk order from slot `first`.
    struct Run {
        std::size_t first = 0;
        std::vector<EngPictureFile> pictures; // open until their records are made
    };

    // How many more workers may sign, there being work and room for them.
    int signersWantedLocked() const;
    void startSigners(int count);
    void sign();
    Run walkOn();
    void publishLocked(std::size_t first, std::vector<std::shared_ptr<EngImageSignature>> &records);
    void stop();

    const NextCandidate _nextCandidate;
    const MakeRecord _makeRecord;
    const std::size_t _depth;
    const int _signers;
    const StopRequested _stopRequested;

    std::mutex _walkLock; // taken before _mutex, never while it is held
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Slot> _window;      // walk order; the front is handed out next
    std::size_t _firstSlot = 0;    // the number of the front slot in walk order
    int _signing = 0;              // workers started and not yet ended
    bool _walkOver = false;
    bool _stopped = false;
};
