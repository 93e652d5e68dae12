#include "engine/EngRecordLookAhead.h"

#include "platform/Dispatch.h"

#include <atomic>

struct EngRecordLookAhead::Pending {
    QString path;
    std::shared_ptr<EngImageSignature> record;
    std::atomic<bool> discarded{false};
    platform::Semaphore done;
};

EngRecordLookAhead::EngRecordLookAhead(EngFolderWalk &walk, RecordMaker makeRecord, int depth,
                                       EngFolderWalk::StopRequested stopRequested)
    : _walk(walk), _makeRecord(std::move(makeRecord)), _depth(depth), _stopRequested(std::move(stopRequested))
{
}

EngRecordLookAhead::~EngRecordLookAhead()
{
    discardAll();
}

void EngRecordLookAhead::fill()
{
    while (static_cast<int>(_window.size()) < _depth) {
        std::optional<QString> path = _walk.nextCandidate();
        if (!path)
            return;
        auto pending = std::make_shared<Pending>();
        pending->path = *path;
        _window.push_back(pending);
        platform::globalAsync(platform::QueuePriority::Default, [pending, makeRecord = _makeRecord] {
            if (!pending->discarded.load())
                pending->record = makeRecord(pending->path);
            pending->done.signal();
        });
    }
}

std::optional<std::shared_ptr<EngImageSignature>> EngRecordLookAhead::next()
{
    if (_stopRequested()) {
        discardAll();
        return std::nullopt;
    }
    if (_depth == 0) {
        const std::optional<QString> path = _walk.nextCandidate();
        if (!path)
            return std::nullopt;
        return _makeRecord(*path);
    }
    fill();
    if (_window.empty())
        return std::nullopt;
    std::shared_ptr<Pending> head = _window.front();
    _window.pop_front();
    // Start the next file before waiting, so the pool never runs dry.
    fill();
    head->done.wait();
    return head->record;
}

void EngRecordLookAhead::discardAll()
{
    for (const auto &pending : _window)
        pending->discarded.store(true);
    for (const auto &pending : _window)
        pending->done.wait();
    _window.clear();
}
