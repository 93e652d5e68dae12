#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngRemoval.h"
#include "platform/Dispatch.h"
#include "platform/IndexSet.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// One group of pictures found alike. During a scan the engine asks it whether
// a new picture belongs to it and appends pictures; afterwards the results
// views sort, count, check and remove its pictures.
class EngSimilarImages : public std::enable_shared_from_this<EngSimilarImages> {
public:
    using Pictures = std::vector<std::shared_ptr<EngImageSignature>>;

    enum SortType : std::int32_t {
        SortBySize = 0,
        SortByName = 1,
        SortByResolution = 2,
        SortNone = 3,
        SortByDateTaken = 4, // see EngShownFacts
        SortByFormat = 5,
    };

    // A group holding that one picture, or an empty group for none.
    static std::shared_ptr<EngSimilarImages> initWithImage(std::shared_ptr<EngImageSignature> image);
    // A group made whole at once, its pictures in that order.
    static std::shared_ptr<EngSimilarImages> initWithImages(Pictures images);

    // Additions are queued on the group's queue without waiting; questions
    // asked through the queue see every addition queued before them. A queued
    // task keeps the group alive until it has run.
    void addImageSignature(std::shared_ptr<EngImageSignature> image);
    void addImageSignatures(Pictures images);
    std::uint64_t numberOfImages();
    std::shared_ptr<EngImageSignature> imageAtIndex(std::uint64_t index);
    // The pictures in order of addition, read directly: additions still
    // queued are not among them, and the group's queue is not made for it.
    Pictures picturesSnapshot() const;
    // The same once every addition queued before has landed, read through
    // the queue: the scan may report its end while additions are queued.
    Pictures landedPictures();

    // The pictures in the group's sort order (cached until the order or the
    // content changes). Read directly, not through the queue.
    Pictures imageSignatures();
    // One picture of that order, without copying the list; none past its end.
    std::shared_ptr<EngImageSignature> sortedImageAtIndex(std::uint64_t index);
    QStringList pathfilesOfImageSign() const;
    QStringList filenameOfImageSign() const;
    QString description() const;
    std::uint64_t numberOfFlagSelected() const;
    std::uint64_t sizeOfFlagSelected() const;
    std::uint64_t totalSize() const;

    platform::IndexSet selection() const;
    void setSelection(const platform::IndexSet &selection);
    std::int32_t sortType() const;
    void setSortType(std::int32_t type);
    bool ascending() const;
    void setAscending(bool ascending);

    void cleanCache();

    // Whether some member's colour histogram equals the picture's.
    bool equalHistogramForImage_similarLevel_withContext(const EngImageSignature &image, double level,
                                                         const SigContext_ *context);
    // The mean and the least signature distance from the picture to the members.
    double avgDistanceForFeature_withContext_fixForTexts(const EngImageSignature &image,
                                                         const SigContext_ *context, bool fixForTexts);
    double minDistanceForFeature_withContext_fixForTexts(const EngImageSignature &image,
                                                         const SigContext_ *context, bool fixForTexts);

    // Check marks: every picture checked but `kept` (none checks them all).
    void checkAllBut(const std::shared_ptr<EngImageSignature> &kept);
    void uncheckAll();
    void invertChecks();

    // Why the marks a scan left keep or check the picture, in a few words
    // ("kept: most pixels, camera original", "same pixels as the kept copy",
    // "similar to other pictures of the group"); empty when none was noted.
    using KeepReasons = std::unordered_map<const EngImageSignature *, QString>;
    QString keepReason(const EngImageSignature &image) const;
    // The copy the marks kept, noted with the reasons; none when no marks
    // were noted or it left the group.
    std::shared_ptr<EngImageSignature> keptImage() const;
    void setKeepReasons(KeepReasons reasons, const std::shared_ptr<EngImageSignature> &kept);

    // Moves the checked pictures' files to the Trash or a folder, or deletes
    // them, on the calling (background) thread, and tells what became of
    // each, in the sorted order. Only files unchanged since the scan are
    // touched. A picture leaves the group when its file is gone afterwards and
    // is reported removed only then; one whose file is still there (changed,
    // or not removable) stays, still checked, and the failure is logged.
    std::vector<EngRemoval> removeFlagSelected(const EngRemovalDestination &destination);
    // Puts pictures back after their files were restored, at the end, with
    // their check marks as they were.
    void restoreImageSignatures(const Pictures &images);

    platform::SerialQueue &imageProcessQueue();

private:
    EngSimilarImages() = default;
    Pictures sortedCopy(Pictures pictures) const;
    // Made when first asked for; the caller holds the lock.
    const Pictures &sortedPicturesLocked();
    void dropSortedCache();

    // Guards the lists and the sort settings: the removal worker changes the
    // list while the main thread may redraw from it.
    mutable std::mutex _lock;
    Pictures _imageSignatures;
    std::optional<Pictures> _sortedImageSignatures;
    platform::LazySerialQueue _imageProcessQueue;
    std::optional<platform::IndexSet> _selection;
    std::int32_t _sortType = SortNone;
    bool _ascending = false;
    KeepReasons _keepReasons;
    std::weak_ptr<EngImageSignature> _keptImage;
};
