/*
 * Keeps a group's pictures in order of addition beside a lazily sorted copy, and runs the check
 * marks and file removal that work on them. Additions, indexed reads and the histogram and
 * distance questions go through the group's serial queue, so they see earlier additions; sorted
 * reads, totals and settings go straight to the members under _lock. Both routes touch the same
 * vector, so tasks on the queue take _lock as well. A change to the list, the sort type or the
 * direction drops the sorted copy, and the next sorted read rebuilds it. Removal works on the
 * files with the lock free and takes it again to erase members.
 */
#include "engine/EngSimilarImages.h"

#include "engine/EngShownFacts.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Trash.h"
#include "src/distance.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

// Resolutions closer than this along an axis count as the same.
constexpr double kResolutionTolerance = 0.001;

// -1 when a ranks lower than b, 1 when higher, 0 when they rank the same.
int rankBySize(const EngImageSignature &a, const EngImageSignature &b)
{
    // Two comparisons instead of a subtraction, whose result could wrap or not fit an int for
    // large sizes.
    return a.size() > b.size() ? 1 : a.size() == b.size() ? 0 : -1;
}

// QString::compare promises only a sign, while sortedCopy tests for exactly 1 or -1, so the order
// is reduced to those values. Case counts: "a.jpg" ranks above "B.jpg", because lower-case letters
// have the higher character codes.
int rankOfTexts(const QString &a, const QString &b)
{
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order > 0 ? 1 : order == 0 ? 0 : -1;
}

int rankByName(const EngImageSignature &a, const EngImageSignature &b)
{
    return rankOfTexts(a.filename(), b.filename());
}

// The later picture ranks higher.
int rankByDateTaken(const EngImageSignature &a, const EngImageSignature &b)
{
    const std::int64_t x = EngShownFacts::dateTakenSeconds(a), y = EngShownFacts::dateTakenSeconds(b);
    return x > y ? 1 : x == y ? 0 : -1;
}

int rankByFormat(const EngImageSignature &a, const EngImageSignature &b)
{
    return rankOfTexts(EngShownFacts::formatName(a), EngShownFacts::formatName(b));
}

// Width decides first and height only settles equal widths: 4000 x 3000 ranks above 3000 x 4000,
// although both have the same number of pixels.
int rankByResolution(const EngImageSignature &a, const EngImageSignature &b)
{
    const platform::Size x = a.resolution(), y = b.resolution();
    if (x.width > y.width)
        return 1;
    if (std::fabs(x.width - y.width) < kResolutionTolerance) {
        if (x.height > y.height)
            return 1;
        return std::fabs(x.height - y.height) < kResolutionTolerance ? 0 : -1;
    }
    return -1;
}

double distance(const EngImageSignature &image, const EngImageSignature &member, const SigContext_ *context,
                bool fixForTexts)
{
    return sig_signature_distance_with_norms(context, image.feature(), member.feature(), fixForTexts,
                                             image.featureNorm(), member.featureNorm());
}

// Picks the comparison for a sort type. SortNone and values outside the enum rank all pairs the
// same, so a stable sort leaves the order of addition untouched.
int rank(std::int32_t sortType, const EngImageSignature &a, const EngImageSignature &b)
{
    switch (sortType) {
    case EngSimilarImages::SortBySize: return rankBySize(a, b);
    case EngSimilarImages::SortByName: return rankByName(a, b);
    case EngSimilarImages::SortByResolution: return rankByResolution(a, b);
    case EngSimilarImages::SortByDateTaken: return rankByDateTaken(a, b);
    case EngSimilarImages::SortByFormat: return rankByFormat(a, b);
    default: return 0;
    }
}

} // namespace

// A null picture is dropped instead of stored, because the other methods dereference members
// without a check.
std::shared_ptr<EngSimilarImages> EngSimilarImages::initWithImage(std::shared_ptr<EngImageSignature> image)
{
    // The constructor is private, which std::make_shared cannot reach. Groups must be owned by a
    // shared_ptr from the start, since queued tasks and removal call shared_from_this.
    std::shared_ptr<EngSimilarImages> group(new EngSimilarImages);
    if (image)
        group->_imageSignatures.push_back(std::move(image));
    return group;
}

std::shared_ptr<EngSimilarImages> EngSimilarImages::initWithImages(Pictures images)
{
    std::shared_ptr<EngSimilarImages> group(new EngSimilarImages);
    group->_imageSignatures = std::move(images);
    return group;
}

platform::SerialQueue &EngSimilarImages::imageProcessQueue()
{
    return _imageProcessQueue.get();
}

void EngSimilarImages::addImageSignature(std::shared_ptr<EngImageSignature> image)
{
    addImageSignatures({std::move(image)});
}

// None of the pictures may be null, as they are appended unchecked. The order within one call is
// kept, and the list may still lack them when this returns.
void EngSimilarImages::addImageSignatures(Pictures images)
{
    // Appending is short, and during a scan the queue is idle between
    // questions: at once then, saving a worker's wake-up per picture.
    imageProcessQueue().runOrQueue([self = shared_from_this(), images = std::move(images)] {
        std::lock_guard guard(self->_lock);
        self->_imageSignatures.insert(self->_imageSignatures.end(), images.begin(), images.end());
        self->_sortedImageSignatures.reset();
    });
}

std::uint64_t EngSimilarImages::numberOfImages()
{
    std::uint64_t count = 0;
    // The queue gives the order, so earlier additions are counted; the lock keeps out removal and
    // restoring, which change the list without the queue.
    imageProcessQueue().sync([&] {
        std::lock_guard guard(_lock);
        count = _imageSignatures.size();
    });
    return count;
}

// Counts in order of addition, unlike sortedImageAtIndex. An index at or past the end gives null.
std::shared_ptr<EngImageSignature> EngSimilarImages::imageAtIndex(std::uint64_t index)
{
    std::shared_ptr<EngImageSignature> image;
    imageProcessQueue().sync([&] {
        std::lock_guard guard(_lock);
        if (index < _imageSignatures.size())
            image = _imageSignatures[index];
    });
    return image;
}

// Copies pointers, not pictures, so callers can loop without the lock, and a flag set through the
// copy shows in the group. The mutex is not recursive: a caller already holding _lock would
// deadlock here.
EngSimilarImages::Pictures EngSimilarImages::picturesSnapshot() const
{
    std::lock_guard guard(_lock);
    return _imageSignatures;
}

EngSimilarImages::Pictures EngSimilarImages::landedPictures()
{
    Pictures pictures;
    imageProcessQueue().sync([&] { pictures = picturesSnapshot(); });
    return pictures;
}

// Reads the sort settings without locking, so the caller must hold _lock, as sortedPicturesLocked
// does.
EngSimilarImages::Pictures EngSimilarImages::sortedCopy(Pictures pictures) const
{
    if (_sortType == SortNone)
        return pictures;
    const std::int32_t type = _sortType;
    // A true direction puts the picture that ranks higher first.
    const int first = _ascending ? 1 : -1;
    // Stable, so pictures that rank the same stay in order of addition. For sizes 10, 30, 20 a
    // true direction gives 30, 20, 10 and a false one 10, 20, 30. Equal ranks give 0, which
    // matches neither direction, as a strict ordering requires.
    std::stable_sort(pictures.begin(), pictures.end(), [type, first](const auto &a, const auto &b) {
        return rank(type, *a, *b) == first;
    });
    return pictures;
}

// The reference points into the cache and is good only while the lock is held, since another
// thread may reset the cache afterwards. Callers copy what they need before letting go.
const EngSimilarImages::Pictures &EngSimilarImages::sortedPicturesLocked()
{
    if (!_sortedImageSignatures)
        _sortedImageSignatures = sortedCopy(_imageSignatures);
    return *_sortedImageSignatures;
}

EngSimilarImages::Pictures EngSimilarImages::imageSignatures()
{
    // The returned list is copied before the guard is released, so the caller's copy survives
    // later changes to the cache.
    std::lock_guard guard(_lock);
    return sortedPicturesLocked();
}

std::shared_ptr<EngImageSignature> EngSimilarImages::sortedImageAtIndex(std::uint64_t index)
{
    std::lock_guard guard(_lock);
    const Pictures &pictures = sortedPicturesLocked();
    return index < pictures.size() ? pictures[index] : nullptr;
}

QStringList EngSimilarImages::pathfilesOfImageSign() const
{
    QStringList paths;
    for (const auto &image : picturesSnapshot())
        paths.append(image->pathfile());
    return paths;
}

QStringList EngSimilarImages::filenameOfImageSign() const
{
    QStringList names;
    for (const auto &image : picturesSnapshot())
        names.append(image->filename());
    return names;
}

QString EngSimilarImages::description() const
{
    return filenameOfImageSign().join(QLatin1Char(','));
}

std::uint64_t EngSimilarImages::numberOfFlagSelected() const
{
    const Pictures pictures = picturesSnapshot();
    return static_cast<std::uint64_t>(
        std::count_if(pictures.begin(), pictures.end(), [](const auto &image) { return image->flagSelected(); }));
}

// Sums over a snapshot, so the lock is not held while the pictures are asked. With sizes 5, 7 and
// 9 and the first and last checked, the result is 14.
std::uint64_t EngSimilarImages::sizeOfFlagSelected() const
{
    std::uint64_t sum = 0;
    for (const auto &image : picturesSnapshot())
        if (image->flagSelected())
            sum += image->size();
    return sum;
}

std::uint64_t EngSimilarImages::totalSize() const
{
    std::uint64_t sum = 0;
    for (const auto &image : picturesSnapshot())
        sum += image->size();
    return sum;
}

platform::IndexSet EngSimilarImages::selection() const
{
    std::lock_guard guard(_lock);
    // A selection that was never set reads as an empty index set.
    return _selection.value_or(platform::IndexSet());
}

void EngSimilarImages::setSelection(const platform::IndexSet &selection)
{
    std::lock_guard guard(_lock);
    _selection = selection;
}

std::int32_t EngSimilarImages::sortType() const
{
    std::lock_guard guard(_lock);
    return _sortType;
}

// Setting the type already in use keeps the sorted copy, so repeated calls cost no new sort. The
// value is stored as given; one outside the enum leaves the pictures in order of addition.
void EngSimilarImages::setSortType(std::int32_t type)
{
    std::lock_guard guard(_lock);
    if (type == _sortType)
        return;
    _sortType = type;
    _sortedImageSignatures.reset();
}

bool EngSimilarImages::ascending() const
{
    std::lock_guard guard(_lock);
    return _ascending;
}

void EngSimilarImages::setAscending(bool ascending)
{
    std::lock_guard guard(_lock);
    if (ascending == _ascending)
        return;
    _ascending = ascending;
    _sortedImageSignatures.reset();
}

// Returns without waiting. The task takes its snapshot when it runs, so additions queued before it
// are covered too.
void EngSimilarImages::cleanCache()
{
    imageProcessQueue().async([self = shared_from_this()] {
        for (const auto &image : self->picturesSnapshot())
            image->cleanCache();
    });
}

bool EngSimilarImages::equalHistogramForImage_similarLevel_withContext(const EngImageSignature &image, double level,
                                                                       const SigContext_ *context)
{
    bool equal = false;
    // Taken once, outside the queue and the lock, as it does not depend on the member being
    // compared.
    const SigHistogram_ mine = image.histogram();
    imageProcessQueue().sync([&] {
        std::lock_guard guard(_lock);
        equal = std::any_of(_imageSignatures.begin(), _imageSignatures.end(), [&](const auto &member) {
            const SigHistogram_ theirs = member->histogram();
            return sig_histograms_equal(context, &theirs, &mine, level);
        });
    });
    return equal;
}

// The plain mean over the members: distances 0.2 and 0.4 give 0.3. The group must hold at least
// one picture, since the sum is divided by the member count.
double EngSimilarImages::avgDistanceForFeature_withContext_fixForTexts(const EngImageSignature &image,
                                                                       const SigContext_ *context,
                                                                       bool fixForTexts)
{
    double sum = 0;
    std::size_t count = 0;
    imageProcessQueue().sync([&] {
        std::lock_guard guard(_lock);
        for (const auto &member : _imageSignatures)
            sum += distance(image, *member, context, fixForTexts);
        count = _imageSignatures.size();
    });
    return sum / static_cast<double>(count);
}

// The search starts at 1.0, which is thus the highest answer: an empty group, or one whose members
// are all farther away, gives 1.0. Distances 0.4 and 0.25 give 0.25.
double EngSimilarImages::minDistanceForFeature_withContext_fixForTexts(const EngImageSignature &image,
                                                                       const SigContext_ *context,
                                                                       bool fixForTexts)
{
    double least = 1.0;
    imageProcessQueue().sync([&] {
        std::lock_guard guard(_lock);
        for (const auto &member : _imageSignatures)
            least = std::min(least, distance(image, *member, context, fixForTexts));
    });
    return least;
}

// Compares by pointer, so `kept` must be the group's own object, not an equal picture. Waiting for
// queued additions keeps late arrivals from being left with their old marks.
void EngSimilarImages::checkAllBut(const std::shared_ptr<EngImageSignature> &kept)
{
    for (const auto &image : landedPictures())
        image->setFlagSelected(image != kept);
}

// Looked up by the picture's address, so only the object the reasons were noted for finds its
// text.
QString EngSimilarImages::keepReason(const EngImageSignature &image) const
{
    std::lock_guard guard(_lock);
    const auto found = _keepReasons.find(&image);
    return found == _keepReasons.end() ? QString() : found->second;
}

// The copy is held weakly, so the lock() may give null. The list is searched as well, because a
// picture removed from the group can live on elsewhere, for instance in a list of removals.
std::shared_ptr<EngImageSignature> EngSimilarImages::keptImage() const
{
    std::lock_guard guard(_lock);
    const auto kept = _keptImage.lock();
    const bool member = std::find(_imageSignatures.begin(), _imageSignatures.end(), kept) != _imageSignatures.end();
    return member ? kept : nullptr;
}

// Replaces all earlier reasons and the kept copy under one lock, so the two stay in step.
void EngSimilarImages::setKeepReasons(KeepReasons reasons, const std::shared_ptr<EngImageSignature> &kept)
{
    std::lock_guard guard(_lock);
    _keepReasons = std::move(reasons);
    _keptImage = kept;
}

void EngSimilarImages::uncheckAll()
{
    for (const auto &image : landedPictures())
        image->setFlagSelected(false);
}

// Waits for queued additions first, so they are inverted as well. With one of three pictures
// checked, two are checked afterwards.
void EngSimilarImages::invertChecks()
{
    for (const auto &image : landedPictures())
        image->setFlagSelected(!image->flagSelected());
}

namespace {

// Other leaves the switch and ends as Failed, the outcome for failures without a more exact name.
EngRemoval::Outcome outcomeOfTrashFailure(platform::Trash::Failure failure)
{
    switch (failure) {
    case platform::Trash::Failure::None: return EngRemoval::Outcome::Removed;
    case platform::Trash::Failure::AlreadyGone: return EngRemoval::Outcome::AlreadyGone;
    case platform::Trash::Failure::NoTrash: return EngRemoval::Outcome::NoTrash;
    case platform::Trash::Failure::NoPermission: return EngRemoval::Outcome::NoPermission;
    case platform::Trash::Failure::NameTooLong: return EngRemoval::Outcome::NameTooLong;
    case platform::Trash::Failure::Unsupported: return EngRemoval::Outcome::MoveUnsupported;
    case platform::Trash::Failure::Other: break;
    }
    return EngRemoval::Outcome::Failed;
}

// Groups system error codes by what the user can be told: a read-only file system and a busy file
// both count as NoPermission. A code not listed, such as ENOSPC, becomes Failed, and noteError
// then keeps the number.
EngRemoval::Outcome outcomeOfError(int error)
{
    switch (error) {
    case 0: return EngRemoval::Outcome::Removed;
    case ENOENT: return EngRemoval::Outcome::AlreadyGone;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY: return EngRemoval::Outcome::NoPermission;
    default: return EngRemoval::Outcome::Failed;
    }
}

// The outcome, with the error kept when the outcome does not say it.
void noteError(EngRemoval &removal, int error)
{
    removal.outcome = outcomeOfError(error);
    if (removal.outcome == EngRemoval::Outcome::Failed)
        removal.error = error;
}

// Writes each outcome through the pointers, so the caller's list is filled in place. The entry for
// a moved file is stored for the Trash and folder cases only; deletion leaves none.
void removeFiles(const EngRemovalDestination &destination, const std::vector<EngRemoval *> &removals)
{
    switch (destination.kind()) {
    case EngRemovalDestination::Kind::Trash: {
        QStringList paths;
        for (const EngRemoval *removal : removals)
            paths.append(removal->image->pathfile());
        // All paths go in one call, and results are matched by position: recycled[i] belongs to
        // removals[i], so both lists must keep the same order.
        const std::vector<platform::Trash::Recycled> recycled = platform::Trash::recycle(paths);
        for (std::size_t i = 0; i < removals.size(); ++i) {
            removals[i]->outcome = outcomeOfTrashFailure(recycled[i].failure);
            removals[i]->entry = recycled[i].entry;
        }
        return;
    }
    case EngRemovalDestination::Kind::DeleteForGood:
        for (EngRemoval *removal : removals)
            noteError(*removal, platform::FileSystem::removeFileError(removal->image->pathfile()));
        return;
    case EngRemovalDestination::Kind::Folder:
        for (EngRemoval *removal : removals) {
            const platform::FolderMove::Moved moved = destination.folderMove()->move(removal->image->pathfile());
            noteError(*removal, moved.error);
            removal->entry = moved.entry;
        }
        return;
    }
}

QString failureLogLine(const EngRemovalDestination &destination, const QString &path)
{
    switch (destination.kind()) {
    case EngRemovalDestination::Kind::Trash: return QStringLiteral("Unable to move [%1] to the Trash").arg(path);
    case EngRemovalDestination::Kind::DeleteForGood: return QStringLiteral("Unable to delete [%1]").arg(path);
    case EngRemovalDestination::Kind::Folder: break;
    }
    return QStringLiteral("Unable to move [%1] to [%2]").arg(path, destination.folderMove()->target());
}

} // namespace

// If checked A changed on disk, B cannot be moved and C can, three entries come back: A as
// ChangedSinceScan, B with its failure, C as Removed. Only C leaves the group.
std::vector<EngRemoval> EngSimilarImages::removeFlagSelected(const EngRemovalDestination &destination)
{
    std::vector<EngRemoval> removals;
    // Entries start as Failed, so one that no later step fills in does not read as removed.
    for (const auto &image : imageSignatures())
        if (image->flagSelected())
            removals.push_back({shared_from_this(), image, EngRemoval::Outcome::Failed, std::nullopt});
    if (removals.empty())
        return removals;

    // A file gone, replaced or changed since the scan is not the one the user
    // checked: it is left where it is, and reported.
    std::vector<EngRemoval *> unchanged;
    // The pointers collected here refer into `removals`, which must not grow or be reordered until
    // removeFiles has used them.
    for (EngRemoval &removal : removals) {
        if (removal.image->fileUnchanged())
            unchanged.push_back(&removal);
        else
            removal.outcome = platform::FileSystem::nameExists(removal.image->pathfile())
                ? EngRemoval::Outcome::ChangedSinceScan
                : EngRemoval::Outcome::AlreadyGone;
    }
    removeFiles(destination, unchanged);

    // Removed is what the file system says afterwards, whatever the call said.
    Pictures gone;
    for (EngRemoval &removal : removals) {
        const QString &path = removal.image->pathfile();
        if (platform::FileSystem::nameExists(path)) {
            if (removal.removed())
                removal.outcome = EngRemoval::Outcome::Failed;
            platform::log(failureLogLine(destination, path));
            continue;
        }
        gone.push_back(removal.image);
    }
    // Taken only now, so slow file work does not block a view reading the group.
    std::lock_guard guard(_lock);
    _sortedImageSignatures.reset();
    // Matches by pointer in the current list instead of writing back the earlier copy, so pictures
    // added in the meantime stay.
    std::erase_if(_imageSignatures, [&gone](const auto &image) {
        return std::find(gone.begin(), gone.end(), image) != gone.end();
    });
    return removals;
}

// Appends directly, without the queue and without a check for duplicates, so only pictures that
// have left the group may be passed.
void EngSimilarImages::restoreImageSignatures(const Pictures &images)
{
    for (const auto &image : images)
        image->noteMovedBack();
    std::lock_guard guard(_lock);
    _imageSignatures.insert(_imageSignatures.end(), images.begin(), images.end());
    _sortedImageSignatures.reset();
}
