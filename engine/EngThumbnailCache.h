#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

// A scan may hold a hundred thousand pictures, so each record keeps its
// thumbnail compressed (JPEG at a quality where it looks the same: a few
// kilobytes instead of about 32). The few thumbnails on screen are kept
// decoded here, the least recently drawn giving way first. Thread-safe.
class EngThumbnailCache {
public:
    static constexpr int kQuality = 92;
    static constexpr std::size_t kCapacity = 512;

    static QByteArray compress(const QImage &thumbnail);

    // The decoded thumbnail of `owner`, from the cache or from what
    // `compressed` gives (asked only when the cache has none).
    static QImage decoded(const void *owner, const std::function<QByteArray()> &compressed);

    // Drops what is kept for `owner`; owners call it when they go, so that a
    // new owner at the same address never sees their thumbnail.
    static void forget(const void *owner);
};
