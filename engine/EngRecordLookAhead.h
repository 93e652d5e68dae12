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
// A few files are walked before a worker is free for them, and of those the
// largest is signed first (after the front file, which the caller waits for):
// a large picture met last would leave the other cores idle at the end of the
// walk while it alone is decoded.
//
// Everything it starts ends within it: once stopped or destroyed, no task of
// it runs any more, and the records made ahead and not handed out are
// released on the calling thread, not on a worker.
class EngRecordLookAhead {
public:
    using NextCandidate = std::function<std::optional<EngPictureFile>()>;
    using MakeRecord = std::function<std::shared_ptr<EngImageSignature>(const EngPictureFile &picture)>;
    using StopRequested = std::function<bool()>;

    // nextCandidate: the walk, asked under the look-ahead's lock (so from
    // any thread, one call at a time). makeRecord runs on the workers, several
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

private:
    struct Slot {
        EngPictureFile picture; // open until its record is made
        std::shared_ptr<EngImageSignature> record;
        bool started = false;
        bool made = false;
    };

    std::vector<std::size_t> fillLocked();
    std::size_t nextToStartLocked() const;
    void startSigning(const std::vector<std::size_t> &numbers);
    void sign(std::size_t slot);
    void stop();

    const NextCandidate _nextCandidate;
    const MakeRecord _makeRecord;
    const std::size_t _depth;
    const int _signers;
    const std::size_t _mostWaiting; // files walked and not yet started
    const StopRequested _stopRequested;

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Slot> _window;      // walk order; the front is handed out next
    std::size_t _firstSlot = 0;    // the number of the front slot in walk order
    int _signing = 0;              // tasks started and not yet ended
    std::size_t _waiting = 0;      // slots walked and not started
    bool _walkOver = false;
    bool _stopped = false;
};
