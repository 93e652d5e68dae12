#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <utility>

namespace platform {

// Pictures read for display at the size they are drawn, for the few items in
// sight: each is read on a worker through the picture loader, reduced while
// it is decoded (never held at full size), and kept in a small cache whose
// least recently used pictures go when it would hold more than its budget.
// GUI thread only, apart from the reading.
class PictureCache {
public:
    // `arrived` runs on the GUI thread each time a reading lands.
    PictureCache(std::size_t byteBudget, std::function<void()> arrived);
    ~PictureCache();
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // The picture reduced to fit `bound` (device pixels), or at its own size
    // when smaller. Until it has been read at that bound, reading starts and
    // what is at hand is returned: the picture at an earlier bound, or a null
    // image. A file that cannot be read stays a null image.
    QImage picture(const QString &path, QSize bound);

    std::size_t byteCount() const;
    std::size_t count() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

} // namespace platform
