#include "engine/EngRememberedPairs.h"

#include <algorithm>
#include <utility>

EngRememberedPairs::EngRememberedPairs(Setting recording, std::optional<EngPicturePairs::Remembered> remembered)
    : _recording(recording), _served(remembered.has_value())
{
    if (remembered) {
        _known = std::move(remembered->known);
        _pairs = std::move(remembered->pairs);
    }
}

void EngRememberedPairs::noteReused(const std::shared_ptr<const EngImageSignature> &record)
{
    const std::optional<EngImageSignature::StoredRow> stored = record->storedRow();
    if (!stored || !std::binary_search(_known.begin(), _known.end(), stored->row.number))
        return;
    std::lock_guard guard(_lock);
    _old[record.get()] = Noted{record, stored->row.number};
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
    const std::optional<std::int64_t> row = oldRow(record);
    std::lock_guard guard(_lock);
    _old.erase(&record);
    return row;
}
