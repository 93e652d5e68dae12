#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngPicturePairs.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// What a whole-photo scan with a signature store knows of the pairs found
// before: the pictures whose records the store gave back unchanged and whose
// rows are known to the pair table are old, and every pair among old
// pictures is in the table already; every other picture is new, and is
// compared with all the others. The scan records the pairs it finds at the
// recording setting, so that they can be remembered.
//
// The workers tell it each record the store gave back; the grouping asks,
// for a picture, its row when it is old. Thread-safe.
class EngRememberedPairs {
public:
    using Setting = EngPicturePairs::Setting;

    // What the store's file remembers for the scan (none when nothing serves
    // it: every picture is new), and the setting new pairs are found at.
    EngRememberedPairs(Setting recording, std::optional<EngPicturePairs::Remembered> remembered);

    // The level and threshold the pairs are searched for and recorded at.
    const Setting &recording() const { return _recording; }
    // Nothing was remembered: the pairs found are all there are.
    bool fresh() const { return !_served; }

    // The store gave back that record, made from its row unchanged.
    void noteReused(const std::shared_ptr<const EngImageSignature> &record);
    // The row of an old picture (a record noted, whose row the pair table
    // knows); none for a new one.
    std::optional<std::int64_t> oldRow(const EngImageSignature &record) const;
    // The same, when the grouping adds the picture: it is not asked again,
    // so that only the records on their way to the grouping are held here.
    std::optional<std::int64_t> takeOldRow(const EngImageSignature &record);
    // The pairs among the known rows.
    const std::vector<EngPicturePairs::Pair> &pairs() const { return _pairs; }

private:
    const Setting _recording;
    const bool _served;
    std::vector<std::int64_t> _known; // sorted
    std::vector<EngPicturePairs::Pair> _pairs;

    mutable std::mutex _lock;
    struct Noted {
        // A record gone may leave its address to another one.
        std::weak_ptr<const EngImageSignature> record;
        std::int64_t row = 0;
    };
    std::unordered_map<const EngImageSignature *, Noted> _old;
};
