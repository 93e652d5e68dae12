#include "engine/EngRememberedPairs.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<std::int64_t> knownOf(const std::optional<EngPicturePairs::Remembered> &remembered)
{
    return remembered ? remembered->known : std::vector<std::int64_t>{};
}

std::vector<EngPicturePairs::Pair> pairsOf(std::optional<EngPicturePairs::Remembered> &remembered)
{
    return remembered ? std::move(remembered->pairs) : std::vector<EngPicturePairs::Pair>{};
}

} // namespace

EngRememberedPairs::EngRememberedPairs(Setting recording, std::optional<EngPicturePairs::Remembered> remembered)
    : _recording(recording), _served(remembered.has_value()), _known(knownOf(remembered)),
      _pairs(pairsOf(remembered))
{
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
