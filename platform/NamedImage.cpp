/*
 * Finds a drawing by name among the resources, parses it on first request and paints it into a
 * target rectangle. Later lookups and copies share the one parsed renderer through the cache. A
 * null renderer marks a picture that is missing or fails to parse; it then has zero size and draws
 * nothing.
 */
#include "NamedImage.h"

#include <QFile>
#include <QHash>
#include <QSvgRenderer>

namespace platform {

namespace {

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/images/%1.svg").arg(name);
}

// Parsed once per name; the views ask on every paint.
std::shared_ptr<QSvgRenderer> rendererFor(const QString &name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    std::shared_ptr<QSvgRenderer> renderer;
    const QString path = resourcePath(name);
    if (QFile::exists(path)) {
        renderer = std::make_shared<QSvgRenderer>(path);
        if (!renderer->isValid())
            renderer.reset();
    }
    // Failures are stored as null too, so repeated lookups of an unknown name do not check the
    // file again.
    cache.insert(name, renderer);
    return renderer;
}

} // namespace

NamedImage NamedImage::named(const QString &name)
{
    NamedImage image;
    image._renderer = rendererFor(name);
    return image;
}

Size NamedImage::size() const
{
    if (!_renderer)
        return {};
    const QSize natural = _renderer->defaultSize();
    return {double(natural.width()), double(natural.height())};
}

void NamedImage::render(QPainter &painter, const QRectF &target) const
{
    if (_renderer)
        _renderer->render(&painter, target);
}

} // namespace platform
