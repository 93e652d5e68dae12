#include "engine/EngRecordLookAhead.h"

#include "platform/Dispatch.h"

#include <algorithm>

namespace {

// Files walked ahead of the free workers, for each worker: enough to find a
// large one among them, few enough that little is held open.
constexpr std::size_t kWaitingPerSigner = 4;

} // namespace

EngRecordLookAhead::EngRecordLookAhead(NextCandidate nextCandidate, MakeRecord makeRecord, int depth,
                                       StopRequested stopRequested)
    : _nextCandidate(std::move(nextCandidate)), _makeRecord(std::move(makeRecord)),
      _depth(static_cast<std::size_t>(std::max(0, depth))), _signers(platform::WorkerPool::shared().width()),
      _mostWaiting(kWaitingPerSigner * static_cast<std::size_t>(_signers)), _stopRequested(std::move(stopRequested))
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
    const std::vector<std::size_t> started = fillLocked();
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

// Walks on while there is room ahead and few files wait, then starts waiting
// files while a worker is free; the numbers of the slots started, each to be
// signed by a task of its own.
std::vector<std::size_t> EngRecordLookAhead::fillLocked()
{
    while (!_stopped && !_walkOver && _window.size() < _depth && _waiting < _mostWaiting) {
        std::optional<EngPictureFile> picture = _nextCandidate();
        if (!picture) {
            _walkOver = true;
            break;
        }
        _window.push_back(Slot{std::move(*picture), nullptr, false, false});
        ++_waiting;
    }
    std::vector<std::size_t> started;
    while (!_stopped && _waiting > 0 && _signing < _signers) {
        const std::size_t slot = nextToStartLocked();
        _window[slot - _firstSlot].started = true;
        --_waiting;
        ++_signing;
        started.push_back(slot);
    }
    return started;
}

// The front slot when it waits, since the caller waits for it; else the
// waiting slot of the largest file.
std::size_t EngRecordLookAhead::nextToStartLocked() const
{
    if (!_window.front().started)
        return _firstSlot;
    std::size_t largest = _window.size();
    for (std::size_t i = 0; i < _window.size(); ++i) {
        if (!_window[i].started
            && (largest == _window.size() || _window[i].picture.file.size() > _window[largest].picture.file.size()))
            largest = i;
    }
    return _firstSlot + largest;
}

// One task per file, not one task looping over files: the serial queues of
// the scan get their turn on the pool between two files.
void EngRecordLookAhead::startSigning(const std::vector<std::size_t> &numbers)
{
    for (std::size_t slot : numbers)
        platform::globalAsync(platform::QueuePriority::Default, [this, slot] { sign(slot); });
}

void EngRecordLookAhead::sign(std::size_t slot)
{
    std::unique_lock lock(_mutex);
    EngPictureFile picture = std::move(_window[slot - _firstSlot].picture);
    const bool stopped = _stopped;
    lock.unlock();
    std::shared_ptr<EngImageSignature> record = stopped ? nullptr : _makeRecord(picture);
    // Closed once read: the files waiting ahead are the only ones held open.
    picture = EngPictureFile();
    lock.lock();
    Slot &made = _window[slot - _firstSlot];
    made.record = std::move(record);
    made.made = true;
    // This worker is free again, so it counts as ended before the walk goes
    // on: otherwise, with every worker busy, nothing new would start until
    // the caller took the next record, and the cores would wait on it. The
    // files started here are counted under the same lock, so the look-ahead
    // cannot end while they wait to be queued.
    --_signing;
    const std::vector<std::size_t> started = fillLocked();
    _changed.notify_all();
    lock.unlock();
    // Past this point only the tasks just counted keep the look-ahead alive.
    if (!started.empty())
        startSigning(started);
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
        _waiting = 0;
    }
}
