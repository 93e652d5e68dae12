/*
 * Runs a scan for similar pictures and answers one-off comparisons of two files or two records. A
 * scan is one task on a global queue: it sets the signing options, begins the store's scan, walks
 * the folders, finishes the grouping, ends the store's scan and posts the completion to the main
 * queue, in that order. Each file met becomes a record, from its stored row when that holds and by
 * signing otherwise; records are then searched for candidate groups in batches and placed one at a
 * time. The store, remembered pairs and remembered non-duplicates used along the way are held in
 * _scan members that endStoredScan lets go.
 */
#include "engine/EngSimilarContext.h"

#include "engine/EngCandidateCount.h"
#include "engine/EngDecodeMemory.h"
#include "engine/EngFolderWalk.h"
#include "engine/EngRecordLookAhead.h"
#include "platform/FileSystem.h"
#include "platform/ImageLoader.h"
#include "platform/OpenFile.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "src/distance.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

// The context is initialised here and released in the destructor, so it lives exactly as long as
// this object. A scan's task holds the object through shared_from_this, which keeps the context
// valid while records are made, and which needs the object to be owned by a shared_ptr.
EngSimilarContext::EngSimilarContext()
{
    sig_context_init(&_context);
}

EngSimilarContext::~EngSimilarContext()
{
    sig_context_release(&_context);
}

// Copies the properties that shape a signature into the context. It has to run before
// beginStoredScan, which computes the store's fingerprint from this context: a property copied
// later would leave records kept under the wrong fingerprint. The similarity level and the text
// setting are not copied; comparisons read them from the members.
void EngSimilarContext::setContextOptions()
{
    // The record takes 32-bit sizes; the properties' low 32 bits are what it gets.
    const auto low32 = [](std::int64_t value) { return static_cast<std::uint32_t>(value); };
    sig_set_autocrop(&_context, _autoCrop);
    sig_set_max_cropping_ratio(&_context, _maxCroppingRatio);
    sig_set_contrast_barrier_for_cropping(&_context, _contrastBarrierForCropping);
    // The narrowing wraps rather than clamps: 4294967301 (2^32 + 5) arrives as 5, and -1 as
    // 4294967295.
    sig_set_max_width(&_context, low32(_maxWidth));
    sig_set_max_height(&_context, low32(_maxHeight));
    sig_set_lambdas(&_context, low32(_lambdas));
    sig_set_p_ratio(&_context, _P_Ratio);
    sig_set_noise_cutoff(&_context, _noiseCutOff);
}

// Gives the distance limit for the current level, and pulls the level into 0..1 on the way. The
// clamp is written back to the member, so a level of 1.3 is 1 from here on; that is why this
// method and those built on it are not const.
double EngSimilarContext::threshold()
{
    if (_similarLevel < 0)
        _similarLevel = 0;
    if (_similarLevel > 1)
        _similarLevel = 1;
    return EngPairDecision::thresholdAt(_similarLevel);
}

const QStringList &EngSimilarContext::supportImageFormats()
{
    // Built once, on the first call, and shared by every caller, so the returned reference stays
    // valid while the program runs. The names are in lower case and carry no dot.
    static const QStringList formats{"jpg", "jpeg", "png", "gif", "tif", "tiff", "bmp", "webp", "heic", "heif", "avif"};
    return formats;
}

// Either test is enough. The histograms are tried first, and when they are equal the signature
// distance is not computed at all. A distance exactly at the threshold counts as similar here.
bool EngSimilarContext::imageVec_his_similarToVec_his(const SigSignature_ *vec1, const SigHistogram_ *his1,
                                                      const SigSignature_ *vec2, const SigHistogram_ *his2)
{
    if (sig_histograms_equal(&_context, his1, his2, _similarLevel)) {
        platform::log(QStringLiteral("Histogram equal."));
        return true;
    }
    return sig_signature_distance(&_context, vec1, vec2, _fixForTexts) <= threshold();
}

EngPairDecision EngSimilarContext::pairDecision()
{
    // Taken before the decision is built because threshold() may change _similarLevel. With a
    // level of 1.4, copying the level first would pair 1.4 with a limit worked out for 1.
    const double limit = threshold();
    return EngPairDecision{&_context, _similarLevel, limit, _fixForTexts};
}

// Compares two records as the results of the last ended scan were grouped: two pictures which that
// scan's memory keeps apart are not alike, however close their signatures are.
bool EngSimilarContext::picturesAlike(const EngImageSignature &a, const EngImageSignature &b)
{
    std::shared_ptr<const EngNotDuplicates> remembered;
    {
        // The shared pointer is copied under the lock and held until the method returns. The
        // decision takes only a raw pointer from it, and a scan that ends meanwhile replaces the
        // member, which could otherwise free the memory in the middle of the comparison.
        std::lock_guard guard(_resultLock);
        remembered = _resultNotDuplicates;
    }
    EngPairDecision decision = pairDecision();
    decision.notDuplicates = remembered.get();
    return !decision.keptApart(decision.apartKey(a), b) && decision.alike(a, b);
}

// Fills both outputs from one opened file, so the size and the pixels come from the same opening
// even if the path is replaced meanwhile. The caller must have initialised both outputs and still
// has to release the signature, also after a failure.
bool EngSimilarContext::fillFromFile(const QString &path, SigSignature_ *signature, SigHistogram_ *histogram)
{
    const platform::OpenFile file = platform::OpenFile::openRegular(path);
    if (EngImageSignature::fillSignature(file, path, platform::ImageLoader::declaredSize(file), &_context, signature,
                                         histogram)
        == SIG_OK)
        return true;
    platform::log(QStringLiteral("Unable to read [%1], please check image").arg(path));
    return false;
}

// Compares two files directly, without the store or the remembered non-duplicates. A file that
// cannot be signed makes the answer false, the same as two pictures that differ; the log tells the
// cases apart.
bool EngSimilarContext::image_similarTo(const QString &path1, const QString &path2)
{
    constexpr qsizetype kShortestPath = 4;
    // Lengths are in UTF-16 units: "a.c" has 3 and is refused, "a.jp" has 4 and goes on.
    if (path1.size() < kShortestPath || path2.size() < kShortestPath) {
        platform::log(QStringLiteral("Parameter error"));
        return false;
    }
    setContextOptions();
    SigSignature_ vec1, vec2;
    SigHistogram_ his1, his2;
    // Both signatures are initialised before either file is read. The chain below stops at the
    // first failure, so the second may never be filled, yet both are released at the end whichever
    // way it went.
    sig_signature_init(&_context, &vec1);
    sig_signature_init(&_context, &vec2);
    sig_histogram_clear(&_context, &his1);
    sig_histogram_clear(&_context, &his2);
    const bool alike = fillFromFile(path1, &vec1, &his1) && fillFromFile(path2, &vec2, &his2)
        && imageVec_his_similarToVec_his(&vec1, &his1, &vec2, &his2);
    sig_signature_release(&_context, &vec1);
    sig_signature_release(&_context, &vec2);
    return alike;
}

// ------------------------------------------------------------------ scanning

int EngSimilarContext::defaultLookAhead()
{
    // Finished records are a few kilobytes each: this many covers a picture
    // that takes as long as hundreds of others while the cores go on ahead.
    constexpr int kFilesAhead = 256;
    return kFilesAhead;
}

platform::SerialQueue &EngSimilarContext::similarQueue()
{
    return _similarQueue.get();
}

void EngSimilarContext::findSimilarImagesAtFolders_withProcess_recursive(const QStringList &folders,
                                                                         ProgressCallback process, bool recursive)
{
    // Clears a stop left over from an earlier scan; with it still set, the walk would be told to
    // stop at once.
    setTerminalFind(false);
    auto result = std::make_shared<EngSimilarResult>();
    // Filtered on the caller's thread, before the task starts, so that folders refused here are
    // already in the result's report when the walk adds its own entries to it.
    QStringList filtered = filterSubfolders_recursive(folders, recursive, &result->scanReport());
    startScan(std::move(result), std::move(filtered), std::move(process), recursive, true);
}

// Scans a single folder. With nothing to overlap, the folder is passed on unfiltered, and grouping
// runs directly on the scan's task instead of through the similar queue.
void EngSimilarContext::findSimilarImagesAtFolder_withProcess_recursive(const QString &folder,
                                                                        ProgressCallback process, bool recursive)
{
    setTerminalFind(false);
    startScan(std::make_shared<EngSimilarResult>(), {folder}, std::move(process), recursive, false);
}

void EngSimilarContext::startScan(std::shared_ptr<EngSimilarResult> result, QStringList folders,
                                  ProgressCallback process, bool recursive, bool concurrent)
{
    // The scan works with the store as it is set now: replacing _store while the task runs affects
    // the next scan, not this one.
    _scanStore = _store;
    // The task owns a reference to this object and to the result, so the caller may drop both
    // while the scan runs. The lambda is mutable because it gives these references away at its
    // end.
    platform::globalAsync(platform::QueuePriority::Default, [self = shared_from_this(), result = std::move(result),
                                                             folders = std::move(folders),
                                                             process = std::move(process), recursive,
                                                             concurrent]() mutable {
        self->postStartFindProcess();
        self->setContextOptions();
        self->beginStoredScan();
        {
            // Only a progress display wants the total; once the walk is over
            // the count has nothing left to tell, and stops.
            std::optional<EngCandidateCount> count;
            // The count lives in this inner block, so it is gone before self is handed on below;
            // that is what allows its stop test to hold a bare pointer to the context.
            if (process)
                count.emplace(folders, recursive, self->_folderExclusions,
                              [context = self.get()] { return context->terminalFind(); },
                              [result](std::uint64_t total) { result->setNumberOfCandidateFiles(total); });
            self->walkFolders(result, folders, process, recursive, concurrent);
        }
        // What the scan learned is written before it reports: the program
        // may end right after.
        self->endStoredScan(folders, recursive);
        // Nothing stays with this task once the report can run: its receiver
        // may end the program as soon as it has it.
        process = nullptr;
        postCompletion(std::move(self), std::move(result));
    });
}

// Walks one folder on the calling thread. It neither sets the options nor begins or ends a stored
// scan: it uses the context and _scanStore as it finds them.
void EngSimilarContext::findSimilarImages_atFolder_withProcess_recursive_concurrent(
    const std::shared_ptr<EngSimilarResult> &result, const QString &folder, const ProgressCallback &process,
    bool recursive, bool concurrent)
{
    walkFolders(result, QStringList{folder}, process, recursive, concurrent);
}

// The main loop of a scan: the walk yields files, the look-ahead turns them into records through
// makeRecord, and the records are searched in batches and placed in turn. It returns once the
// additions queued in the result are done, so the result can be reported straight after.
void EngSimilarContext::walkFolders(const std::shared_ptr<EngSimilarResult> &result, const QStringList &folders,
                                    const ProgressCallback &process, bool recursive, bool concurrent)
{
    const auto stopRequested = [this] { return terminalFind(); };
    EngFolderWalk walk(folders, recursive, stopRequested, &result->scanReport(), _folderExclusions);
    if (_scanStore)
        walk.setKeptRows([store = _scanStore.get()](const QString &folder, const QByteArray &name,
                                                    const platform::FileStamp &stamp) {
            return store->keptRow(folder, name, stamp);
        });
    {
        // The look-ahead calls into the walk by reference, so it sits in a block of its own and is
        // destroyed before the walk.
        EngRecordLookAhead records([&walk] { return walk.nextCandidate(); },
                                   [this, report = walk.report()](const EngPictureFile &picture) {
                                       return makeRecord(picture, report);
                                   },
                                   _lookAhead, stopRequested);
        // Two kinds of nothing come through here: an empty optional ends the loop, while a null
        // record inside one stands for a file that could not be signed. The latter keeps its place
        // in the batch and counts as examined, but is not grouped.
        while (std::optional<std::shared_ptr<EngImageSignature>> record = records.next()) {
            // The records made already come along: a large index is searched
            // for all of them at once. Each is then grouped and reported in
            // turn, and a stop asked meanwhile leaves the rest ungrouped.
            std::vector<std::shared_ptr<EngImageSignature>> ready{*record};
            // Takes only what is ready, up to kGroupedTogether. When the next record is not made
            // yet the batch goes on as it is, perhaps with a single record, so grouping does not
            // wait for a batch to fill.
            while (ready.size() < kGroupedTogether)
                if (std::optional<std::shared_ptr<EngImageSignature>> more = records.nextIfMade())
                    ready.push_back(*more);
                else
                    break;
            const auto inTurn = [&](const std::function<void()> &grouping) {
                if (concurrent)
                    similarQueue().sync(grouping);
                else
                    grouping();
            };
            SearchedTogether searched;
            // The search and each placement take separate turns on the queue, so the groups may
            // change between them; joinSearched makes up for that.
            inTurn([&] { searched = searchTogether(*result, ready); });
            for (std::size_t turn = 0; turn < ready.size(); ++turn) {
                // The first record of a batch is placed even when a stop has been asked; the test
                // applies from the second on.
                if (turn > 0 && stopRequested())
                    break;
                if (ready[turn])
                    inTurn([&] { joinSearched(result, searched, turn, ready[turn]); });
                result->noteFileExamined();
                // The scan waits here until the callback returns on the main thread. The main
                // thread must therefore not wait for the scan, or neither would go on.
                if (process)
                    platform::MainQueue::sync([&] { process(result); });
            }
        }
        if (concurrent)
            similarQueue().sync([&] { finishGrouping(result); });
        else
            finishGrouping(result);
    }
    result->waitForQueuedAdditions();
}

// Finds the cheapest way to a record: the row the walk already brought, then the store asked by
// the opened file, then signing. Returns null when no record can be made.
std::shared_ptr<EngImageSignature> EngSimilarContext::makeRecord(const EngPictureFile &picture,
                                                                 EngScanReport *report) const
{
    // _scanStore is used unchecked in this branch because walkFolders connects the walk to kept
    // rows only when there is a store.
    if (picture.storedRow) {
        if (std::shared_ptr<EngImageSignature> record = _scanStore->recordFrom(picture, *picture.storedRow, &_context))
            return reused(picture, std::move(record));
        // The row does not hold: the file is read after all.
        const EngPictureFile opened = picture.openMet();
        // The walk met this file but it can no longer be opened: it goes into the report, and the
        // null record makes the store drop the row it kept for the path.
        if (!opened.file.isOpen()) {
            if (report)
                report->add(picture.path, EngScanReport::kFileUnreadable);
            _scanStore->remember(picture, nullptr);
            return nullptr;
        }
        return signAndRemember(opened, report);
    }
    // A file the walk could not open has no stamp to look up or keep.
    if (!_scanStore || !picture.file.isOpen())
        return signPicture(picture, report);
    // A kept record reads no picture, so it takes no share of the decode budget.
    if (!picture.storeAsked)
        if (std::shared_ptr<EngImageSignature> record = _scanStore->recordFor(picture, &_context))
            return reused(picture, std::move(record));
    // Reached when the store was asked, by the walk or just above, and gave no usable record; the
    // new one replaces what it had.
    return signAndRemember(picture, report);
}

// Only records made from the store pass here, so the remembered pairs are told of those alone and
// not of freshly signed ones, whose earlier links cannot be relied on.
std::shared_ptr<EngImageSignature> EngSimilarContext::reused(const EngPictureFile &picture,
                                                             std::shared_ptr<EngImageSignature> record) const
{
    if (_scanPairs)
        _scanPairs->noteReused(record);
    noteNotDuplicates(picture, record);
    return record;
}

// The record may be null. The store is told all the same, so that it forgets an outdated row,
// while noteNotDuplicates passes over a null record.
std::shared_ptr<EngImageSignature> EngSimilarContext::signAndRemember(const EngPictureFile &picture,
                                                                      EngScanReport *report) const
{
    std::shared_ptr<EngImageSignature> record = signPicture(picture, report);
    _scanStore->remember(picture, record);
    noteNotDuplicates(picture, record);
    return record;
}

void EngSimilarContext::noteNotDuplicates(const EngPictureFile &picture,
                                          const std::shared_ptr<EngImageSignature> &record) const
{
    if (_scanNotDuplicates && record)
        _scanNotDuplicates->noteRecord(record, picture.path, picture.stamp());
}

std::shared_ptr<EngImageSignature> EngSimilarContext::signPicture(const EngPictureFile &picture,
                                                                  EngScanReport *report) const
{
    // The header is read once, for the decode's share of memory and for the record.
    const std::optional<platform::ImageLoader::Header> header = platform::ImageLoader::header(picture.file);
    // Not read again, but it must stay alive until the return: it holds this decode's share of
    // memory while the next line reads the picture.
    const EngDecodeMemory memory(picture.file, header, &_context);
    return EngImageSignature::initWithPictureFile_header_withContext(picture, header, &_context, report);
}

// The order matters: beginScan opens the file and loads the non-duplicates, which are fetched
// next, and the remembered pairs are then looked up under a setting that includes the fingerprint
// of those non-duplicates.
void EngSimilarContext::beginStoredScan()
{
    if (!_scanStore)
        return;
    const std::uint64_t fingerprint = EngSignatureStore::fingerprint(_context);
    _scanStore->beginScan(fingerprint);
    _scanNotDuplicates = _scanStore->notDuplicates();
    // An empty memory is dropped so that a null test is enough later on: no record is noted
    // against it, and its fingerprint counts as 0, the same as having none.
    if (_scanNotDuplicates && _scanNotDuplicates->empty())
        _scanNotDuplicates.reset();
    beginRememberedPairs(fingerprint);
}

void EngSimilarContext::beginRememberedPairs(std::uint64_t fingerprint)
{
    if (_grouping != Grouping::WholePhotos || !_remembersPairs)
        return;
    // Clamped into a local copy, to the same range as threshold() uses, so a level of 1.2 looks up
    // the pairs kept for level 1.
    const double level = std::clamp(_similarLevel, 0.0, 1.0);
    const std::uint64_t apart = _scanNotDuplicates ? _scanNotDuplicates->fingerprint() : 0;
    const EngPicturePairs::Setting scan{fingerprint, _fixForTexts, level, EngPairDecision::thresholdAt(level), apart};
    // Made even when the store holds no pairs for this setting, so that the links this scan finds
    // can be kept for the next one.
    _scanPairs = std::make_shared<EngRememberedPairs>(scan, _scanStore->rememberedPairs(scan));
}

// The first caller ties the result's photos to the scan's remembered pairs; later calls find them
// tied. Grouping code comes through here so that it does not matter which step touches the photos
// first.
EngWholePhotos &EngSimilarContext::wholePhotosOf(EngSimilarResult &result) const
{
    EngWholePhotos &photos = result.wholePhotos();
    if (!photos.remembered())
        photos.rememberWith(_scanPairs.get());
    return photos;
}

// Completes the links between pictures after the last file, then hands them to the store. Needs
// _scanPairs, which finishGrouping checks.
void EngSimilarContext::finishRememberedPairs(EngSimilarResult &result)
{
    EngWholePhotos &photos = wholePhotosOf(result);
    // The callback must return one list of candidates for each picture asked about, in the same
    // order. Without the index every picture gets all positions; with it, the index has to hold
    // every picture before it is searched.
    photos.completeFromRemembered(groupingDecision(), [&](const auto &pictures) {
        if (!_indexedGrouping)
            return std::vector<EngGroupIndex::Groups>(pictures.size(), photos.everyPosition());
        photos.indexEveryPicture();
        std::vector<EngGroupIndex::Groups> candidates;
        for (EngGroupIndex::Found &found :
             photos.index().candidateGroups(pictures, _similarLevel, threshold(), _fixForTexts))
            candidates.push_back(std::move(found.groups));
        return candidates;
    });
    result.noteWholePhotos();
    // A scan stopped compared its new pictures with some pictures only.
    if (terminalFind() || !(_scanPairs->fresh() || photos.linksChanged()))
        return;
    // Reached only by a scan that was not stopped and has something new to keep. The links refer
    // to pictures by position in everyPicture(), so that list, the photo numbers and the links
    // have to be taken from the same state of the photos.
    EngSignatureStore::FoundPairs found{_scanPairs->setting(),   _scanPairs->remembered(),
                                        photos.photosComparedAgain(), photos.everyPicture(),
                                        photos.photoOfEveryPicture(), {}};
    found.links.reserve(photos.links().size());
    for (const EngWholePhotos::FoundPair &link : photos.links())
        found.links.push_back({link.earlier, link.later, link.figures, link.remembered});
    // Queued before endStoredScan runs, whose endScan waits until everything is written.
    _scanStore->rememberPairs(std::move(found));
}

// Like pairDecision, but with the memory of the running scan instead of the last ended one. The
// decision holds a bare pointer to it, so it is made anew where needed and not kept beyond the
// scan.
EngPairDecision EngSimilarContext::groupingDecision()
{
    EngPairDecision decision = pairDecision();
    decision.notDuplicates = _scanNotDuplicates.get();
    return decision;
}

void EngSimilarContext::endStoredScan(const QStringList &folders, bool recursive)
{
    if (_scanStore) {
        // A stopped scan is passed as incomplete, for it did not reach every file: pruning after
        // it would drop the records of files that are still there.
        _scanStore->endScan(folders, recursive, !terminalFind());
        // The scan's workers are done with it; its owner decides how long it stays open.
        _scanStore.reset();
        _scanPairs.reset();
    }
    // What the results are asked about was grouped with this memory; a scan
    // without a store leaves none.
    std::lock_guard guard(_resultLock);
    _resultNotDuplicates = std::move(_scanNotDuplicates);
}

// Accepts on equal histograms or on the average distance to the group. That average must lie below
// the threshold; one exactly equal to it is not enough.
bool EngSimilarContext::groupAccepts(EngSimilarImages &group, const EngImageSignature &image)
{
    return group.equalHistogramForImage_similarLevel_withContext(image, _similarLevel, &_context)
        || group.avgDistanceForFeature_withContext_fixForTexts(image, &_context, _fixForTexts) < threshold();
}

// One member remembered apart from the picture is enough to close the whole group to it, even if
// the others would accept it. A picture with no key has nothing remembered against it, so the
// members are not gone through.
bool EngSimilarContext::groupKeepsApart(EngSimilarImages &group, const EngPairDecision &decision, std::uint32_t key)
{
    if (key == EngNotDuplicates::kNone)
        return false;
    const EngSimilarImages::Pictures members = group.landedPictures();
    return std::any_of(members.begin(), members.end(),
                       [&](const auto &member) { return decision.keptApart(key, *member); });
}

// Each way of grouping has its own index. Searches go through here so that positions found are
// used with the groups they belong to.
EngGroupIndex &EngSimilarContext::indexOf(EngSimilarResult &result) const
{
    return _grouping == Grouping::WholePhotos ? wholePhotosOf(result).index() : result.groupIndex();
}

void EngSimilarContext::addToWholePhotos(EngSimilarResult &result, std::shared_ptr<EngImageSignature> image,
                                         const EngGroupIndex::Groups &candidates,
                                         const std::optional<EngPackedPicture> &packed)
{
    wholePhotosOf(result).add(std::move(image), candidates, groupingDecision(), packed);
    result.noteWholePhotos();
}

void EngSimilarContext::finishGrouping(const std::shared_ptr<EngSimilarResult> &result)
{
    if (_grouping != Grouping::WholePhotos)
        return;
    // The links taken from memory have to be complete before the photos are finished, as the final
    // groups are built from them.
    if (_scanPairs)
        finishRememberedPairs(*result);
    result->finishWholePhotos();
}

// Returns the positions of the groups worth comparing with the picture: those the index proposes,
// or all of them when grouping works without it.
std::vector<std::size_t> EngSimilarContext::groupsToAsk(EngSimilarResult &result, const EngImageSignature &image)
{
    // An old picture is compared with the new ones as each of them comes, or at the end.
    if (_scanPairs && wholePhotosOf(result).isOld(image))
        return {};
    // Old pictures are not searched for themselves, so the index may still lack some; a new
    // picture must be able to find them.
    if (_scanPairs && _indexedGrouping)
        wholePhotosOf(result).indexEveryPicture();
    if (_indexedGrouping)
        return indexOf(result).candidateGroups(image, _similarLevel, threshold(), _fixForTexts);
    if (_grouping == Grouping::WholePhotos)
        return result.wholePhotos().everyPosition();
    std::vector<std::size_t> every(result.numberOfGroups());
    // Filled from the back so that the newest group comes first: three groups give 2, 1, 0.
    // joinFirstAccepting relies on this order, since it takes the first group that accepts.
    std::iota(every.rbegin(), every.rend(), std::size_t{0});
    return every;
}

// Where the two ways of grouping part: whole photos take the picture with all its candidates,
// while the other way puts it in one group at most.
void EngSimilarContext::place(const std::shared_ptr<EngSimilarResult> &result, std::shared_ptr<EngImageSignature> image,
                              const EngGroupIndex::Groups &groups, const std::optional<EngPackedPicture> &packed)
{
    if (_grouping == Grouping::WholePhotos)
        addToWholePhotos(*result, std::move(image), groups, packed);
    else
        joinFirstAccepting(result, std::move(image), groups, packed);
}

void EngSimilarContext::collectionSimilarResult_withImageSignature(const std::shared_ptr<EngSimilarResult> &result,
                                                                   std::shared_ptr<EngImageSignature> image)
{
    // Searched in a statement of its own because the next one moves the image away; within one
    // call the move could come first.
    const std::vector<std::size_t> groups = groupsToAsk(*result, *image);
    place(result, std::move(image), groups);
}

void EngSimilarContext::collectionSimilarResult_withImageSignatures(
    const std::shared_ptr<EngSimilarResult> &result, const std::vector<std::shared_ptr<EngImageSignature>> &images)
{
    const SearchedTogether searched = searchTogether(*result, images);
    for (std::size_t turn = 0; turn < images.size(); ++turn)
        if (images[turn])
            joinSearched(result, searched, turn, images[turn]);
}

// Searches the groups for a whole batch at once and files the answers by turn. Say the batch is A,
// null, an old picture, D: pictures becomes A, D and turns becomes 0, 3, so the second answer
// lands in slot 3 and slots 1 and 2 stay empty. Without the index nothing is searched and found
// stays unset, which sends joinSearched down the one-by-one path.
EngSimilarContext::SearchedTogether
EngSimilarContext::searchTogether(EngSimilarResult &result, const std::vector<std::shared_ptr<EngImageSignature>> &images)
{
    SearchedTogether searched;
    if (!_indexedGrouping)
        return searched;
    std::vector<std::shared_ptr<const EngImageSignature>> pictures;
    std::vector<std::size_t> turns;
    for (std::size_t turn = 0; turn < images.size(); ++turn) {
        // An old picture is not searched for (see groupsToAsk).
        if (images[turn] && !(_scanPairs && wholePhotosOf(result).isOld(*images[turn]))) {
            pictures.push_back(images[turn]);
            turns.push_back(turn);
        }
    }
    if (_scanPairs && !pictures.empty())
        wholePhotosOf(result).indexEveryPicture();
    const EngGroupIndex &index = indexOf(result);
    // Noted before any picture of the batch is placed: it marks where the members begin that this
    // search could not see.
    searched.membersBefore = index.members();
    std::vector<EngGroupIndex::Found> found =
        index.candidateGroups(pictures, _similarLevel, threshold(), _fixForTexts);
    searched.found.emplace(images.size());
    for (std::size_t k = 0; k < turns.size(); ++k)
        (*searched.found)[turns[k]] = std::move(found[k]);
    return searched;
}

// The picture's search saw the members as they were; the members that joined
// since are the only ones it could not see, and are searched now.
void EngSimilarContext::joinSearched(const std::shared_ptr<EngSimilarResult> &result,
                                     const SearchedTogether &searched, std::size_t turn,
                                     std::shared_ptr<EngImageSignature> image)
{
    if (!searched.found || (_scanPairs && wholePhotosOf(*result).isOld(*image))) {
        collectionSimilarResult_withImageSignature(result, std::move(image));
        return;
    }
    const EngGroupIndex::Found &found = (*searched.found)[turn];
    // If the index had 100 members at the search and two have joined since, only those two are
    // searched now, and their groups are combined with those found before. This lets two similar
    // pictures of one batch find each other.
    const EngGroupIndex::Groups groups = indexOf(*result).candidateGroupsAmongLatest(
        *image, searched.membersBefore, found, _similarLevel, threshold(), _fixForTexts);
    place(result, std::move(image), groups, found.packed);
}

void EngSimilarContext::joinFirstAccepting(const std::shared_ptr<EngSimilarResult> &result,
                                           std::shared_ptr<EngImageSignature> image,
                                           const std::vector<std::size_t> &groups,
                                           const std::optional<EngPackedPicture> &packed)
{
    // Taken before the image is moved into a group. The group then owns the record, so the
    // reference stays good for the calls made after the move.
    EngImageSignature &record = *image;
    const EngPairDecision decision = groupingDecision();
    const std::uint32_t apartKey = decision.apartKey(record);
    // Newest first: the first group that accepts takes the picture. A group
    // holding a picture remembered apart from it never does.
    const auto accepting = std::find_if(groups.begin(), groups.end(), [&](std::size_t index) {
        EngSimilarImages &group = *result->groupAtIndex(index);
        return !groupKeepsApart(group, decision, apartKey) && groupAccepts(group, record);
    });
    if (accepting == groups.end()) {
        // No group took the picture, so it starts one of its own, which later pictures may join.
        // Its colour counts go to the store only when there is an index: without one, each later
        // picture asks group after group and would need them again and again.
        result->addSimilarImages(EngSimilarImages::initWithImage(std::move(image)), packed);
        // The index seldom asks a group of one picture: its colour counts can
        // wait in the store for the few tests that read them.
        if (_indexedGrouping)
            record.keepColourCountsInStore();
        return;
    }
    // Every picture that comes near a group of two or more asks it, and its
    // histogram test reads its members' colour counts: they stay in memory
    // (its first picture, alone until now, reads them back once).
    const std::shared_ptr<EngSimilarImages> group = result->groupAtIndex(*accepting);
    group->imageAtIndex(0)->keepColourCountsInMemory();
    // Marks a picture that joins an existing group; the one that started the group is not marked
    // here.
    record.setFlagSelected(true);
    result->addImageSignature_toSimilarImages(std::move(image), group, packed);
}

// Resolves a folder to the path it really leads to, or returns none when it is missing or not a
// folder. The reason goes into the report if there is one; a null report is allowed.
std::optional<QString> EngSimilarContext::realFolder(const QString &folder, EngScanReport *report)
{
    const auto refuse = [&](const QString &reason) -> std::optional<QString> {
        if (report)
            report->add(folder, reason);
        return std::nullopt;
    };
    switch (platform::FileSystem::kind(folder)) {
    case platform::FileSystem::Kind::Missing:
        return refuse(EngScanReport::kFolderMissing);
    case platform::FileSystem::Kind::Directory:
        // A folder too deep for its whole path to be resolved is compared
        // by its text.
        return platform::FileSystem::realPath(folder).value_or(platform::FileSystem::cleanAbsolutePath(folder));
    default:
        return refuse(EngScanReport::kNotAFolder);
    }
}

// Drops folders another entry already covers, keeping the order and spelling given. For /p/a,
// /p/ab, /p/a/x, /p/a in a recursive scan, the third lies inside the first and the fourth repeats
// it, leaving /p/a and /p/ab.
QStringList EngSimilarContext::filterSubfolders_recursive(const QStringList &folders, bool recursive,
                                                          EngScanReport *report)
{
    // Compared as the folders they lead to, not as text: "p/link/.." may be
    // another folder than "p", and an empty or missing entry covers nothing.
    QStringList given, real;
    // The two lists grow together, so an index means the same folder in both: real is used for
    // comparing, given is what is returned.
    for (const QString &folder : folders) {
        if (const std::optional<QString> resolved = realFolder(folder, report)) {
            given.append(folder);
            real.append(*resolved);
        }
    }
    // Inside means below it in the tree, not merely sharing a prefix: /p/ab
    // is not inside /p/a.
    const auto inside = [](const QString &path, const QString &folder) {
        // The root already ends in a slash; adding another would give "//", which no path below it
        // starts with.
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        return path.startsWith(prefix);
    };
    std::vector<bool> dropped(given.size(), false);
    for (qsizetype i = 0; i < given.size(); ++i) {
        for (qsizetype j = 0; j < given.size(); ++j) {
            if (i == j)
                continue;
            if (real[i] == real[j]) {
                // Of two equal folders the later goes. Both orders of the pair mark the same
                // entry, so one of them is kept.
                dropped[std::max(i, j)] = true;
            } else if (recursive) {
                // Nesting matters only to a recursive scan. Otherwise a folder's files are not
                // reached through its parent, and both entries have to stay.
                if (inside(real[j], real[i])) {
                    dropped[j] = true;
                } else if (inside(real[i], real[j])) {
                    // Leaving the loop loses nothing: whatever lies inside this folder also lies
                    // inside the one that covers it, and is dropped when compared with that.
                    dropped[i] = true;
                    break;
                }
            }
        }
    }
    QStringList kept;
    for (qsizetype i = 0; i < given.size(); ++i)
        if (!dropped[i])
            kept.append(given[i]);
    return kept;
}

void EngSimilarContext::postStartFindProcess()
{
    // The delegate is looked up when the task runs on the main queue, not when it is posted, so
    // one that has been cleared by then is not called.
    platform::MainQueue::async([self = shared_from_this()] {
        if (self->_delegate)
            self->_delegate->similarContextStartFindProcess(self.get());
    });
}

void EngSimilarContext::postCompleteFindProcessWithSimilarImages(std::shared_ptr<EngSimilarResult> result)
{
    postCompletion(shared_from_this(), std::move(result));
}

// Takes its own reference to the context as an argument, so that the scan's task can give up the
// one it holds instead of sharing it until the task is destroyed.
void EngSimilarContext::postCompletion(std::shared_ptr<EngSimilarContext> self,
                                       std::shared_ptr<EngSimilarResult> result)
{
    platform::MainQueue::async([self = std::move(self), result = std::move(result)] {
        if (self->_delegate)
            self->_delegate->similarContext_completeWithResult(self.get(), result);
    });
}
