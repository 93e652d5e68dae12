/*
 * Tells old pictures from new by keeping, under a lock, the row of each noted record keyed by its
 * address. Workers fill the map through noteReused(), and takeOldRow() empties it as pictures are
 * added. The remembered links never change after construction, so they are read without the lock.
 */
#include "engine/EngRememberedPairs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

EngRememberedPairs::EngRememberedPairs(Setting setting, std::optional<EngPicturePairs::Remembered> remembered)
    : _setting(setting), _served(remembered.has_value()),
      _remembered(std::make_shared<const EngPicturePairs::Remembered>(remembered ? std::move(*remembered)
                                                                                 : EngPicturePairs::Remembered{}))
{
}

void EngRememberedPairs::noteReused(const std::shared_ptr<const EngImageSignature> &record)
{
    const std::optional<EngImageSignature::StoredRow> stored = record->storedRow();
    if (!stored || !_remembered->photoOf(stored->row.number))
        return;
    std::lock_guard guard(_lock);
    // Assignment, not insertion, so a stale entry at a reused address is replaced.
    _old[record.get()] = Noted{record, stored->row.number};
}

// Each row in `met` must be a known one, since photoOf() dereferences its lookup unchecked.
std::unordered_set<std::int64_t> EngRememberedPairs::photosNotMetWhole(const std::vector<std::int64_t> &met) const
{
    std::unordered_map<std::int64_t, std::int64_t> unmet; // by photo: its known pictures not met yet
    for (const EngPicturePairs::Known &known : _remembered->known)
        ++unmet[known.photo];
    std::unordered_set<std::int64_t> metBefore;
    std::unordered_set<std::int64_t> notWhole;
    for (const std::int64_t row : met) {
        const std::int64_t photo = photoOf(row);
        --unmet[photo];
        // The count alone would miss repeats: with rows 1 and 2 known, meeting 1 twice also leaves
        // 0.
        if (!metBefore.insert(row).second)
            notWhole.insert(photo);
    }
    for (const auto &[photo, left] : unmet)
        if (left != 0)
            notWhole.insert(photo);
    return notWhole;
}

std::optional<std::int64_t> EngRememberedPairs::oldRow(const EngImageSignature &record) const
{
    std::lock_guard guard(_lock);
    const auto found = _old.find(&record);
    if (found == _old.end() || found->second.record.expired())
        return std::nullopt;
    return found->second.row;
}

std::optional<std::int64_t> EngRememberedPairs::takeOldRow(const EngImageSignature &record)
{
    // Looked up before locking here, because oldRow() takes the same non-recursive mutex.
    const std::optional<std::int64_t> row = oldRow(record);
    std::lock_guard guard(_lock);
    _old.erase(&record);
    return row;
}
