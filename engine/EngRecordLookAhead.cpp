#include "engine/EngRecordLookAhead.h"

#include "platform/Dispatch.h"

#include <algorithm>

EngRecordLookAhead::EngRecordLookAhead(NextCandidate nextCandidate, MakeRecord makeRecord, int depth,
                                       StopRequested stopRequested)
    : _nextCandidate(std::move(nextCandidate)), _makeRecord(std::move(makeRecord)),
      _depth(static_cast<std::size_t>(std::max(0, depth))), _signers(platform::WorkerPool::shared().width()),
      _stopRequested(std::move(stopRequested))
{
}

EngRecordLookAhead::~EngRecordLookAhead()
{
    stop();
}

std::optional<std::shared_ptr<EngImageSignature>> EngRecordLookAhead::next()
{
    if (_stopRequested()) {
        stop();
        return std::nullopt;
    }
    if (_depth == 0) {
        const std::optional<EngPictureFile> picture = _nextCandidate();
        if (!picture)
            return std::nullopt;
        return _makeRecord(*picture);
    }
    std::unique_lock lock(_mutex);
    const std::vector<Run> started = fillLocked();
    lock.unlock();
    startSigning(started);
    lock.lock();
    if (_window.empty())
        return std::nullopt;
    if (!_window.front().made) {
        platform::BlockingScope blocking;
        _changed.wait(lock, [this] { return _window.front().made; });
    }
    std::shared_ptr<EngImageSignature> record = std::move(_window.front().record);
    _window.pop_front();
    ++_firstSlot;
    return record;
}

std::optional<std::shared_ptr<EngImageSignature>> EngRecordLookAhead::nextIfMade()
{
    if (_depth == 0 || _stopRequested())
        return std::nullopt;
    std::lock_guard lock(_mutex);
    if (_window.empty() || !_window.front().made)
        return std::nullopt;
    std::shared_ptr<EngImageSignature> record = std::move(_window.front().record);
    _window.pop_front();
    ++_firstSlot;
    return record;
}

// Walks on while there is room ahead and a worker to sign, or a run of
// served files to join; the runs added, each to be made by a task of its own.
std::vector<EngRecordLookAhead::Run> EngRecordLookAhead::fillLocked()
{
    std::vector<Run> added;
    const auto joinsLast = [&added] { return !added.empty() && added.back().open; };
    while (!_stopped && !_walkOver && _window.size() < _depth && (_signing < _signers || joinsLast())) {
        std::optional<EngPictureFile> picture = _nextCandidate();
        if (!picture) {
            _walkOver = true;
            break;
        }
        const bool served = picture->storedRow.has_value();
        _window.push_back(Slot{std::move(*picture), nullptr, false});
        if (joinsLast()) {
            ++added.back().count;
        } else {
            ++_signing;
            added.push_back(Run{_firstSlot + _window.size() - 1, 1});
        }
        added.back().open = served && added.back().count < kServedTogether;
    }
    return added;
}

// One task per run, not one task looping over files: the serial queues of
// the scan get their turn on the pool between two runs.
void EngRecordLookAhead::startSigning(const std::vector<Run> &runs)
{
    for (const Run &run : runs)
        platform::globalAsync(platform::QueuePriority::Default, [this, run] { sign(run); });
}

void EngRecordLookAhead::sign(Run run)
{
    std::unique_lock lock(_mutex);
    std::vector<EngPictureFile> pictures;
    pictures.reserve(run.count);
    for (std::size_t slot = run.first; slot < run.first + run.count; ++slot)
        pictures.push_back(std::move(_window[slot - _firstSlot].picture));
    bool stopped = _stopped;
    lock.unlock();
    std::vector<std::shared_ptr<EngImageSignature>> records;
    records.reserve(run.count);
    std::size_t published = 0;
    for (EngPictureFile &picture : pictures) {
        // The served files made already are handed on before a file is read.
        if (!picture.storedRow && !records.empty()) {
            lock.lock();
            publishLocked(run.first + published, records);
            stopped = _stopped;
            _changed.notify_all();
            lock.unlock();
            published += records.size();
            records.clear();
        }
        records.push_back(stopped ? nullptr : _makeRecord(picture));
        // Closed once read: the files waiting ahead are the only ones held open.
        picture = EngPictureFile();
    }
    lock.lock();
    publishLocked(run.first + published, records);
    // This worker is free again, so it counts as ended before the walk goes
    // on: otherwise, with every worker busy, nothing new would start until
    // the caller took the next record, and the cores would wait on it. The
    // files started here are counted under the same lock, so the look-ahead
    // cannot end while they wait to be queued.
    --_signing;
    const std::vector<Run> started = fillLocked();
    _changed.notify_all();
    lock.unlock();
    // Past this point only the tasks just counted keep the look-ahead alive.
    if (!started.empty())
        startSigning(started);
}

// The records of the slots from `first` on are made.
void EngRecordLookAhead::publishLocked(std::size_t first, std::vector<std::shared_ptr<EngImageSignature>> &records)
{
    for (std::size_t k = 0; k < records.size(); ++k) {
        Slot &made = _window[first + k - _firstSlot];
        made.record = std::move(records[k]);
        made.made = true;
    }
}

// Waits until no task of the look-ahead runs, then releases what was made
// ahead here, on the calling thread.
void EngRecordLookAhead::stop()
{
    std::deque<Slot> ahead;
    {
        std::unique_lock lock(_mutex);
        _stopped = true;
        if (_signing > 0) {
            platform::BlockingScope blocking;
            _changed.wait(lock, [this] { return _signing == 0; });
        }
        ahead.swap(_window);
        _firstSlot = 0;
    }
}
