#include "engine/EngRecordLookAhead.h"

#include "platform/Dispatch.h"

#include <atomic>

struct EngRecordLookAhead::Pending {
    EngPictureFile picture;
    std::shared_ptr<EngImageSignature> record;
    std::atomic<bool> discarded{false};
    platform::Semaphore done;
};

EngRecordLookAhead::EngRecordLookAhead(EngFolderWalk &walk, const SigContext_ *context, int depth,
                                       EngFolderWalk::StopRequested stopRequested)
    : _walk(walk), _context(context), _depth(depth), _stopRequested(std::move(stopRequested))
{
}

EngRecordLookAhead::~EngRecordLookAhead()
{
    discardAll();
}

void EngRecordLookAhead::fill()
{
    while (static_cast<int>(_window.size()) < _depth) {
        std::optional<EngPictureFile> picture = _walk.nextCandidate();
        if (!picture)
            return;
        auto pending = std::make_shared<Pending>();
        pending->picture = std::move(*picture);
        _window.push_back(pending);
        platform::globalAsync(platform::QueuePriority::Default, [pending, context = _context, report = _walk.report()] {
            if (!pending->discarded.load())
                pending->record = EngImageSignature::initWithPictureFile_withContext(pending->picture, context, report);
            // Closed as soon as it is read: the window holds no descriptors
            // for files already signed.
            pending->picture.file = platform::OpenFile();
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
        const std::optional<EngPictureFile> picture = _walk.nextCandidate();
        if (!picture)
            return std::nullopt;
        return EngImageSignature::initWithPictureFile_withContext(*picture, _context, _walk.report());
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
