#pragma once

#include "engine/EngGroupIndex.h"
#include "engine/EngScanReport.h"
#include "engine/EngSimilarImages.h"
#include "engine/EngWholePhotos.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One scan's groups, in the order they were made, its two counters and its
// report of what it skipped.
class EngSimilarResult {
public:
    using Groups = std::vector<std::shared_ptr<EngSimilarImages>>;

    Groups arrayOfSimilarImages() const;
    // Direct reads for the grouping rule, which asks every group per picture.
    std::size_t numberOfGroups() const;
    std::shared_ptr<EngSimilarImages> groupAtIndex(std::size_t index) const;
    // A new group, whose pictures have all landed. `packed`: how a search of
    // the grouping index packed the picture of a group of one, if one did.
    void addSimilarImages(std::shared_ptr<EngSimilarImages> group,
                          const std::optional<EngPackedPicture> &packed = std::nullopt);
    void addImageSignature_toSimilarImages(std::shared_ptr<EngImageSignature> image,
                                           const std::shared_ptr<EngSimilarImages> &group,
                                           const std::optional<EngPackedPicture> &packed = std::nullopt);

    // Returns once every addition queued on a group so far has landed, so
    // that no group's queue still works for the scan after it.
    void waitForQueuedAdditions();

    // Pictures that joined a group holding others.
    std::uint64_t numberOfSimilarImages() const { return _numberOfSimilarImages.load(); }
    // Every picture placed in a group.
    std::uint64_t numberOfTotalImages() const { return _numberOfTotalImages.load(); }

    // Picture files the scan has examined so far, read or not: one per
    // progress report.
    std::uint64_t numberOfExaminedFiles() const { return _numberOfExaminedFiles.load(); }
    void noteFileExamined() { _numberOfExaminedFiles.fetch_add(1); }
    // How many picture files the scan will examine in all, once counted
    // beside it (see EngCandidateCount); none before. Files added while the
    // scan runs can make the scan examine more.
    std::optional<std::uint64_t> numberOfCandidateFiles() const;
    void setNumberOfCandidateFiles(std::uint64_t total) { _numberOfCandidateFiles.store(total); }

    // Every picture added, by the position of its group: what the grouping
    // rule asks to find the groups that could accept a new picture. Changed
    // on the grouping queue only (EngGroupIndex.h tells which reads may run
    // beside one another).
    const EngGroupIndex &groupIndex() const { return _groupIndex; }
    EngGroupIndex &groupIndex() { return _groupIndex; }

    // The whole photos of a scan that groups them so (see EngWholePhotos):
    // the pictures added so far, linked; their groups are made once every
    // picture is in. Changed and read on the grouping queue only.
    EngWholePhotos &wholePhotos();
    // The counters follow the whole photos: every picture added counts, and
    // every one but the first of its photo is similar.
    void noteWholePhotos();
    // The groups of the whole photos found, in place of any made before;
    // what the grouping held to find them is let go.
    void finishWholePhotos();

    // What the scan passed over: folders it could not walk, files it could
    // not read.
    EngScanReport &scanReport() { return _scanReport; }
    const EngScanReport &scanReport() const { return _scanReport; }

private:
    mutable std::mutex _lock;
    Groups _arrSimilarImages;
    std::unordered_map<const EngSimilarImages *, std::size_t> _positionOfGroup;
    EngGroupIndex _groupIndex;
    std::unique_ptr<EngWholePhotos> _wholePhotos; // made when first asked for
    // Groups sent an addition since the last waitForQueuedAdditions().
    std::unordered_set<std::shared_ptr<EngSimilarImages>> _groupsWithQueuedAdditions;
    // Written on the grouping queue, read by the progress callback meanwhile.
    std::atomic<std::uint64_t> _numberOfSimilarImages{0};
    std::atomic<std::uint64_t> _numberOfTotalImages{0};
    // Written by the scan's walk and its count, read by the progress callback.
    std::atomic<std::uint64_t> _numberOfExaminedFiles{0};
    static constexpr std::uint64_t kNotCounted = std::numeric_limits<std::uint64_t>::max();
    std::atomic<std::uint64_t> _numberOfCandidateFiles{kNotCounted};
    EngScanReport _scanReport;
};
