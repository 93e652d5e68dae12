#include "engine/EngStoredPictures.h"

#include "engine/EngStoreDatabase.h"

#include <utility>

EngStoredPictures::EngStoredPictures(QString location) : _location(std::move(location)) {}

EngStoredPictures::~EngStoredPictures() = default;

std::optional<EngStoredPicture> EngStoredPictures::picture(const QString &path, const Row &row)
{
    const EngStoreRow key = EngStoreDatabase::rowFor(path);
    std::optional<EngStoreRow> kept;
    {
        std::lock_guard guard(_lock);
        if (!_database && !_unavailable) {
            // A store that cannot be opened says so in its own scans; here the
            // record simply reads its picture again.
            _database = EngStoreDatabase::open(_location).database;
            _unavailable = !_database;
        }
        if (_database)
            kept = _database->readPicture(key.parent, key.name);
    }
    if (!kept || kept->stamp != row.stamp || kept->fingerprint != row.fingerprint)
        return std::nullopt;
    return EngStoreDatabase::storedPicture(*kept);
}
