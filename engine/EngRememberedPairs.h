#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngPicturePairs.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What a whole-photo scan with a signature store knows of the links made
// before: the pictures whose records the store gave back unchanged and whose
// rows are known to the link table are old, and the links among old pictures
// connect them as all their alike pairs do, as long as the scan meets every
// known picture of their photo once; every other picture is new, and is
// compared with all the others.
//
// The workers tell it each record the store gave back; the grouping asks,
// for a picture, its row when it is old. Thread-safe.
class EngRememberedPairs {
public:
    using Setting = EngPicturePairs::Setting;

    // What the store's file remembers for the scan (none when nothing serves
    // it: every picture is new), and the scan's setting.
    EngRememberedPairs(Setting setting, std::optional<EngPicturePairs::Remembered> remembered);

    const Setting &setting() const { return _setting; }
    // Nothing was remembered: the links made are all there are.
    bool fresh() const { return !_served; }

    // The store gave back that record, made from its row unchanged.
    void noteReused(const std::shared_ptr<const EngImageSignature> &record);
    // The row of an old picture (a record noted, whose row the link table
    // knows); none for a new one.
    std::optional<std::int64_t> oldRow(const EngImageSignature &record) const;
    // The same, when the grouping adds the picture: it is not asked again,
    // so that only the records on their way to the grouping are held here.
    std::optional<std::int64_t> takeOldRow(const EngImageSignature &record);
    // The links among the known rows, each within one photo.
    const std::vector<EngPicturePairs::Pair> &pairs() const { return _remembered->pairs; }
    // The photo of a known row.
    std::int64_t photoOf(std::int64_t row) const { return *_remembered->photoOf(row); }
    // What was remembered; none when nothing was.
    std::shared_ptr<const EngPicturePairs::Remembered> remembered() const
    {
        return _served ? _remembered : nullptr;
    }
    // The photos some of whose known pictures are not among the rows met,
    // or are met more than once.
    std::unordered_set<std::int64_t> photosNotMetWhole(const std::vector<std::int64_t> &met) const;

private:
    const Setting _setting;
    const bool _served;
    const std::shared_ptr<const EngPicturePairs::Remembered> _remembered;

    mutable std::mutex _lock;
    struct Noted {
        // A record gone may leave its address to another one.
        std::weak_ptr<const EngImageSignature> record;
        std::int64_t row = 0;
    };
    std::unordered_map<const EngImageSignature *, Noted> _old;
};
