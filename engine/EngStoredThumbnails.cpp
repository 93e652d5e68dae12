#include "engine/EngStoredThumbnails.h"

#include "engine/EngStoreDatabase.h"

#include <utility>

EngStoredThumbnails::EngStoredThumbnails(QString location) : _location(std::move(location)) {}

EngStoredThumbnails::~EngStoredThumbnails() = default;

QByteArray EngStoredThumbnails::thumbnail(const QString &path, const Row &row)
{
    const EngStoreRow key = EngStoreDatabase::rowFor(path);
    std::optional<EngStoreRow> kept;
    {
        std::lock_guard guard(_lock);
        if (!_database && !_unavailable) {
            // A store that cannot be opened says so in its own scans; here the
            // record simply makes its thumbnail again.
            _database = EngStoreDatabase::open(_location).database;
            _unavailable = !_database;
        }
        if (_database)
            kept = _database->readPicture(key.parent, key.name);
    }
    if (!kept || kept->stamp != row.stamp || kept->fingerprint != row.fingerprint)
        return {};
    const std::optional<EngStoredPicture> stored = EngStoreDatabase::storedPicture(*kept);
    return stored ? stored->thumbnail : QByteArray();
}
