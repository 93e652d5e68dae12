/*
 * Answers at once from a list of pictures ordered by use, while a worker decodes a missing size
 * and hands it back through the main queue. The state needs no lock because the worker carries
 * only a weak pointer to it and store() runs on the main queue. The path and bound key entered by
 * picture() and erased by store() ties a request to its landing.
 */
#include "PictureCache.h"

#include "platform/ImageLoader.h"
#include "platform/MainQueue.h"
#include "platform/WorkerPool.h"

#include <algorithm>

namespace platform {

struct PictureCache::State {
    struct Entry {
        QString path;
        QSize bound;
        QImage image;
    };

    std::size_t byteBudget;
    std::function<void()> arrived;
    std::list<Entry> entries; // most recently used first
    // Readings under way, so repeated calls for the same path and bound start one load.
    std::set<std::pair<QString, std::pair<int, int>>> reading;

    static std::pair<QString, std::pair<int, int>> key(const QString &path, QSize bound)
    {
        return {path, {bound.width(), bound.height()}};
    }

    std::list<Entry>::iterator find(const QString &path)
    {
        return std::find_if(entries.begin(), entries.end(), [&](const Entry &entry) { return entry.path == path; });
    }

    std::size_t byteCount() const
    {
        std::size_t bytes = 0;
        for (const Entry &entry : entries)
            bytes += std::size_t(entry.image.sizeInBytes());
        return bytes;
    }

    void store(const QString &path, QSize bound, QImage image)
    {
        reading.erase(key(path, bound));
        // A path has one entry: a landing at 200x200 replaces the picture held at 100x100.
        if (const auto old = find(path); old != entries.end())
            entries.erase(old);
        // A null image from a failed load is kept too, so asking again at that bound does not
        // reread the file while the entry lasts.
        entries.push_front({path, bound, std::move(image)});
        // The newest picture stays, even alone over the budget.
        while (entries.size() > 1 && byteCount() > byteBudget)
            entries.pop_back();
        if (arrived)
            arrived();
    }
};

PictureCache::PictureCache(std::size_t byteBudget, std::function<void()> arrived)
    : _state(std::make_shared<State>())
{
    _state->byteBudget = byteBudget;
    _state->arrived = std::move(arrived);
}

PictureCache::~PictureCache() = default;

QImage PictureCache::picture(const QString &path, QSize bound)
{
    State &state = *_state;
    const auto known = state.find(path);
    QImage atHand;
    if (known != state.entries.end()) {
        // splice() relinks the node without copying it, so `known` stays valid below.
        state.entries.splice(state.entries.begin(), state.entries, known);
        if (known->bound == bound)
            return known->image;
        atHand = known->image;
    }
    if (state.reading.insert(State::key(path, bound)).second) {
        // A reading that lands after the cache is gone is dropped.
        std::weak_ptr<State> owner = _state;
        globalAsync(QueuePriority::Default, [owner, path, bound] {
            QImage image = ImageLoader::load(path, bound);
            MainQueue::async([owner, path, bound, image = std::move(image)]() mutable {
                // The locked pointer keeps the state alive through store(), even if `arrived`
                // destroys the cache.
                if (const auto alive = owner.lock())
                    alive->store(path, bound, std::move(image));
            });
        });
    }
    return atHand;
}

std::size_t PictureCache::byteCount() const
{
    return _state->byteCount();
}

std::size_t PictureCache::count() const
{
    return _state->entries.size();
}

} // namespace platform
