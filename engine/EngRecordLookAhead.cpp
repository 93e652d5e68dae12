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
    const int wanted = signersWantedLocked();
    _signing += wanted;
    lock.unlock();
    startSigners(wanted);
    lock.lock();
    // Until the walk is over, a worker is on its way: the window has room,
    // or a front slot being made.
    const auto ready = [this] { return _window.empty() ? _walkOver : _window.front().made; };
    if (!ready()) {
        platform::BlockingScope blocking;
        _changed.wait(lock, ready);
    }
    if (_window.empty())
        return std::nullopt;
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

int EngRecordLookAhead::signersWantedLocked() const
{
    if (_stopped || _walkOver || _window.size() >= _depth)
        return 0;
    return std::max(0, _signers - _signing);
}

// One task per run, not one task looping over runs: the serial queues of
// the scan get their turn on the pool between two runs.
void EngRecordLookAhead::startSigners(int count)
{
    for (int k = 0; k < count; ++k)
        platform::globalAsync(platform::QueuePriority::Default, [this] { sign(); });
}

// Takes the next files from the walk, while there is room ahead: the files
// the store serves, up to the first file to read.
EngRecordLookAhead::Run EngRecordLookAhead::walkOn()
{
    Run run;
    std::lock_guard walking(_walkLock);
    std::size_t room = 0;
    {
        std::lock_guard lock(_mutex);
        if (_stopped || _walkOver || _window.size() >= _depth)
            return run;
        room = std::min(_depth - _window.size(), kServedTogether);
    }
    bool over = false;
    while (run.pictures.size() < room) {
        std::optional<EngPictureFile> picture = _nextCandidate();
        if (!picture) {
            over = true;
            break;
        }
        const bool served = picture->storedRow.has_value();
        run.pictures.push_back(std::move(*picture));
        if (!served)
            break;
    }
    std::lock_guard lock(_mutex);
    _walkOver = _walkOver || over;
    run.first = _firstSlot + _window.size();
    _window.resize(_window.size() + run.pictures.size());
    if (over)
        _changed.notify_all();
    return run;
}

void EngRecordLookAhead::sign()
{
    Run run = walkOn();
    std::vector<std::shared_ptr<EngImageSignature>> records;
    records.reserve(run.pictures.size());
    std::size_t published = 0;
    bool stopped = false;
    {
        std::lock_guard lock(_mutex);
        stopped = _stopped;
    }
    for (EngPictureFile &picture : run.pictures) {
        // The served files made already are handed on before a file is read.
        if (!picture.storedRow && !records.empty()) {
            std::lock_guard lock(_mutex);
            publishLocked(run.first + published, records);
            published += records.size();
            records.clear();
            stopped = _stopped;
            _changed.notify_all();
        }
        records.push_back(stopped ? nullptr : _makeRecord(picture));
        // Closed once read: the files waiting ahead are the only ones held open.
        picture = EngPictureFile();
    }
    std::unique_lock lock(_mutex);
    publishLocked(run.first + published, records);
    // This worker goes on while there is work and room, in a task of its
    // own; else it counts as ended, under the same lock as the check, so the
    // look-ahead cannot end while the next task waits to be queued.
    const bool goesOn = !run.pictures.empty() && !_stopped && !_walkOver && _window.size() < _depth;
    if (!goesOn)
        --_signing;
    _changed.notify_all();
    lock.unlock();
    // Past this point only the task queued here keeps the look-ahead alive.
    if (goesOn)
        startSigners(1);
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
