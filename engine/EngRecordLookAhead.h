#pragma once

#include "engine/EngFolderWalk.h"
#include "engine/EngImageSignature.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Hands out the records of a walk's picture files in walk order, while the
// records of the next few files are already being made on the worker pool.
// Decoding is the costly part of a scan; this keeps every core busy even
// when the scan walks a single folder. Memory stays bounded by the depth.
class EngRecordLookAhead {
public:
    // Makes the record of a picture file (null when none can be made); runs
    // on the worker pool, several at once.
    using RecordMaker = std::function<std::shared_ptr<EngImageSignature>(const QString &path)>;

    // depth: how many files ahead of the one handed out may be in work; 0
    // makes each record on the calling thread when it is asked for.
    EngRecordLookAhead(EngFolderWalk &walk, RecordMaker makeRecord, int depth,
                       EngFolderWalk::StopRequested stopRequested);
    // Discards what is ahead: work not yet started is skipped, work already
    // running is waited for, so nothing of the scan outlives it.
    ~EngRecordLookAhead();
    EngRecordLookAhead(const EngRecordLookAhead &) = delete;
    EngRecordLookAhead &operator=(const EngRecordLookAhead &) = delete;

    // The record of the next picture file (null when none could be made), or
    // none when the walk is over or a stop was requested.
    std::optional<std::shared_ptr<EngImageSignature>> next();

private:
    struct Pending;
    void fill();
    void discardAll();

    EngFolderWalk &_walk;
    RecordMaker _makeRecord;
    int _depth;
    EngFolderWalk::StopRequested _stopRequested;
    std::deque<std::shared_ptr<Pending>> _window;
};
