/*
 * Keeps recently used decoded thumbnails in a list ordered by use, with a map from owner to list
 * node for quick lookup. One mutex guards both, and the callers take it because the inner class
 * does not lock for itself. On a miss the JPEG is decoded between two separate holds of the lock,
 * so a slow decode does not hold up other threads.
 */
#include "engine/EngThumbnailCache.h"

#include <QBuffer>

#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

class Cache {
public:
    QImage find(const void *owner)
    {
        const auto found = _entries.find(owner);
        if (found == _entries.end())
            return {};
        // Splicing relinks the node without moving it, so the iterator in the map stays valid.
        _order.splice(_order.begin(), _order, found->second); // now the most recent
        return found->second->second;
    }

    void insert(const void *owner, const QImage &image)
    {
        // Two threads can miss on the same owner and both insert; dropping the earlier node keeps
        // one list node per map entry.
        forget(owner);
        _order.emplace_front(owner, image);
        _entries[owner] = _order.begin();
        if (_order.size() > EngThumbnailCache::kCapacity) {
            // The key is read from the last node, so the map entry goes before the node does.
            _entries.erase(_order.back().first);
            _order.pop_back();
        }
    }

    void forget(const void *owner)
    {
        const auto found = _entries.find(owner);
        if (found == _entries.end())
            return;
        _order.erase(found->second);
        _entries.erase(found);
    }

    std::mutex lock;

private:
    std::list<std::pair<const void *, QImage>> _order;
    std::unordered_map<const void *, std::list<std::pair<const void *, QImage>>::iterator> _entries;
};

Cache &cache()
{
    static Cache shared;
    return shared;
}

} // namespace

QByteArray EngThumbnailCache::compress(const QImage &thumbnail)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, "JPG", kQuality))
        return {};
    return bytes;
}

QImage EngThumbnailCache::decoded(const void *owner, const std::function<QByteArray()> &compressed)
{
    {
        std::lock_guard guard(cache().lock);
        QImage found = cache().find(owner);
        if (!found.isNull())
            return found;
    }
    const QByteArray bytes = compressed();
    if (bytes.isEmpty())
        return {};
    const QImage image = QImage::fromData(bytes, "JPG");
    std::lock_guard guard(cache().lock);
    cache().insert(owner, image);
    return image;
}

void EngThumbnailCache::forget(const void *owner)
{
    std::lock_guard guard(cache().lock);
    cache().forget(owner);
}
