#pragma once

#include "engine/EngFolderExclusions.h"
#include "engine/EngImageSignature.h"
#include "engine/EngPairDecision.h"
#include "engine/EngPictureFile.h"
#include "engine/EngRememberedPairs.h"
#include "engine/EngScanReport.h"
#include "engine/EngSignatureStore.h"
#include "engine/EngSimilarContextDelegate.h"
#include "engine/EngSimilarResult.h"
#include "platform/Dispatch.h"
#include "src/context.h"
#include "src/signature.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The similarity engine: holds the signature tunables, decides whether two
// pictures are alike and scans folders into groups of alike pictures.
//
// A scan keeps the context alive until its completion report has been
// delivered, so a context that scans must be owned by a shared_ptr.
class EngSimilarContext : public std::enable_shared_from_this<EngSimilarContext> {
public:
    // Run on the main thread after every picture file a scan examines, while
    // the scan waits for it to return.
    using ProgressCallback = std::function<void(const std::shared_ptr<EngSimilarResult> &)>;

    EngSimilarContext();
    ~EngSimilarContext();
    EngSimilarContext(const EngSimilarContext &) = delete;
    EngSimilarContext &operator=(const EngSimilarContext &) = delete;

    // The single-precision 0.7 widened to double, as the level control delivers it.
    static constexpr double kDefaultSimilarLevel = 0.699999988079071;

    double similarLevel() const { return _similarLevel; }
    void setSimilarLevel(double level) { _similarLevel = level; }
    bool fixForTexts() const { return _fixForTexts; }
    void setFixForTexts(bool fix) { _fixForTexts = fix; }
    bool autoCrop() const { return _autoCrop; }
    void setAutoCrop(bool crop) { _autoCrop = crop; }
    double maxCroppingRatio() const { return _maxCroppingRatio; }
    void setMaxCroppingRatio(double ratio) { _maxCroppingRatio = ratio; }
    double contrastBarrierForCropping() const { return _contrastBarrierForCropping; }
    void setContrastBarrierForCropping(double barrier) { _contrastBarrierForCropping = barrier; }
    std::int64_t maxWidth() const { return _maxWidth; }
    void setMaxWidth(std::int64_t width) { _maxWidth = width; }
    std::int64_t maxHeight() const { return _maxHeight; }
    void setMaxHeight(std::int64_t height) { _maxHeight = height; }
    std::int64_t lambdas() const { return _lambdas; }
    void setLambdas(std::int64_t lambdas) { _lambdas = lambdas; }
    double P_Ratio() const { return _P_Ratio; }
    void setP_Ratio(double ratio) { _P_Ratio = ratio; }
    double noiseCutOff() const { return _noiseCutOff; }
    void setNoiseCutOff(double cutoff) { _noiseCutOff = cutoff; }

    // Copies the tunable properties into the signature record; rejected values
    // leave the record's field as it was.
    void setContextOptions();

    // The largest signature distance at which two pictures are alike. Clamps
    // the level into [0, 1] and keeps the clamped value.
    double threshold();

    // Lower-case file-name extensions that take part in a scan.
    static const QStringList &supportImageFormats();

    // Alike by histogram first, then by signature distance (at most the threshold).
    bool imageVec_his_similarToVec_his(const SigSignature_ *vec1, const SigHistogram_ *his1,
                                       const SigSignature_ *vec2, const SigHistogram_ *his2);

    // The same decision for two picture files. Must not run during a scan of
    // this context: it rewrites the signature record.
    bool image_similarTo(const QString &path1, const QString &path2);

    // Whether two pictures are alike as the pair decision says (equal
    // histograms, or a signature distance at most the threshold), without
    // the log line: for the many pairs a scan's results ask about. Pictures
    // of the last scan that its store remembers as no duplicates of one
    // another are not alike.
    bool picturesAlike(const EngImageSignature &a, const EngImageSignature &b);
    // That decision with the context's level, threshold and switches as they are now.
    EngPairDecision pairDecision();

    SigContext_ *context() { return &_context; }

    // ------------------------------------------------------------- scanning

    // Scans the folders on a background worker and returns at once: one walk
    // through the folders in list order, whose pictures are signed ahead on
    // the worker pool, so the number of threads does not grow with the number
    // of folders and the groups do not depend on the workers' timing.
    // Repeated and covered folders are scanned once; folders that do not
    // exist or are not folders are left out and reported in the result's scan
    // report. The completion report comes after everything the scan started
    // has ended and the scan holds nothing any more, whether it ran to its end
    // or was stopped.
    void findSimilarImagesAtFolders_withProcess_recursive(const QStringList &folders, ProgressCallback process,
                                                         bool recursive);
    // The same for one folder, without filtering and without the grouping queue.
    void findSimilarImagesAtFolder_withProcess_recursive(const QString &folder, ProgressCallback process,
                                                        bool recursive);
    // Walks one folder on the calling thread, adding its pictures to result.
    void findSimilarImages_atFolder_withProcess_recursive_concurrent(const std::shared_ptr<EngSimilarResult> &result,
                                                                    const QString &folder,
                                                                    const ProgressCallback &process, bool recursive,
                                                                    bool concurrent);
    // Puts the picture into the newest group that accepts it, or a new group;
    // with whole photos, links it with every earlier picture alike with it.
    void collectionSimilarResult_withImageSignature(const std::shared_ptr<EngSimilarResult> &result,
                                                    std::shared_ptr<EngImageSignature> image);
    // The same for several pictures, one after another, with the same
    // outcome; the grouping index is searched for all of them at once.
    void collectionSimilarResult_withImageSignatures(const std::shared_ptr<EngSimilarResult> &result,
                                                     const std::vector<std::shared_ptr<EngImageSignature>> &images);
    // Makes the groups of the pictures grouped so far, where the grouping
    // makes them only once every picture is in (whole photos); a scan does
    // it when its walk ends, callers that group pictures themselves after
    // their last.
    void finishGrouping(const std::shared_ptr<EngSimilarResult> &result);
    // Drops repeated folders and, when recursive, folders inside another,
    // comparing the real folders the entries lead to; entries that lead to no
    // folder are dropped and added to the report, when there is one.
    static QStringList filterSubfolders_recursive(const QStringList &folders, bool recursive,
                                                  EngScanReport *report = nullptr);

    void postStartFindProcess();
    void postCompleteFindProcessWithSimilarImages(std::shared_ptr<EngSimilarResult> result);

    // Every grouping decision of a concurrent scan runs here, one at a time.
    platform::SerialQueue &similarQueue();

    bool terminalFind() const { return _terminalFind.load(); }
    void setTerminalFind(bool stop) { _terminalFind.store(stop); }

    // Not owned: the delegate outlives the context's scans.
    EngSimilarContextDelegate *delegate() const { return _delegate; }
    void setDelegate(EngSimilarContextDelegate *delegate) { _delegate = delegate; }

    // How many picture files ahead of the one being grouped may be signed or
    // in work (at most as many at once as the pool has workers); 0 signs each
    // file only when the walk reaches it.
    int lookAhead() const { return _lookAhead; }
    void setLookAhead(int depth) { _lookAhead = depth; }
    static int defaultLookAhead();

    // Where scans find the records of files signed before and keep the new
    // ones; none signs every file. Takes effect at the next scan.
    const std::shared_ptr<EngSignatureStore> &signatureStore() const { return _store; }
    void setSignatureStore(std::shared_ptr<EngSignatureStore> store) { _store = std::move(store); }

    // Whether the grouping rule asks only the groups its index finds could
    // accept (the default), or every group. Both decide alike; asking every
    // group is the plain reference.
    bool indexedGrouping() const { return _indexedGrouping; }
    // How a scan makes its groups from the pictures it signs.
    enum class Grouping {
        // The grouping rule: a picture joins the newest group that accepts
        // it, or opens a group; the groups depend on the order of arrival.
        AsFound,
        // Whole photos: two pictures share a group when a chain of alike
        // pairs links them, whatever the order in which they arrive.
        WholePhotos,
    };
    Grouping grouping() const { return _grouping; }
    void setGrouping(Grouping grouping) { _grouping = grouping; }
    // The sub-folders scans pass over (by default the hidden ones). Takes
    // effect at the next scan.
    const EngFolderExclusions &folderExclusions() const { return _folderExclusions; }
    void setFolderExclusions(EngFolderExclusions exclusions) { _folderExclusions = std::move(exclusions); }
    void setIndexedGrouping(bool indexed) { _indexedGrouping = indexed; }
    // Whether a whole-photo scan with a signature store reads the pairs it
    // found before, comparing only the pictures new to them, and keeps the
    // pairs it finds (the default); without, it compares every picture.
    bool remembersPairs() const { return _remembersPairs; }
    void setRemembersPairs(bool remembers) { _remembersPairs = remembers; }
    // At most this many records made ahead are grouped together: their
    // search reads the grouping index once for all of them. A large index does
    // not fit the processor's caches (76 MB of screen codes at a million
    // pictures), so the more are searched together, the less is read again.
    static constexpr std::size_t kGroupedTogether = 128;

private:
    void startScan(std::shared_ptr<EngSimilarResult> result, QStringList folders, ProgressCallback process,
                   bool recursive, bool concurrent);
    void walkFolders(const std::shared_ptr<EngSimilarResult> &result, const QStringList &folders,
                     const ProgressCallback &process, bool recursive, bool concurrent);
    // The record of a file the walk met: the store's, when it kept one for
    // the file as it is; else signed, and told to the store.
    std::shared_ptr<EngImageSignature> makeRecord(const EngPictureFile &picture, EngScanReport *report) const;
    std::shared_ptr<EngImageSignature> reused(const EngPictureFile &picture,
                                              std::shared_ptr<EngImageSignature> record) const;
    std::shared_ptr<EngImageSignature> signAndRemember(const EngPictureFile &picture, EngScanReport *report) const;
    void noteNotDuplicates(const EngPictureFile &picture, const std::shared_ptr<EngImageSignature> &record) const;
    std::shared_ptr<EngImageSignature> signPicture(const EngPictureFile &picture, EngScanReport *report) const;
    // Queues the completion report, handing the scan's hold on the context
    // to it: the scan's thread keeps nothing once the report can run.
    static void postCompletion(std::shared_ptr<EngSimilarContext> self, std::shared_ptr<EngSimilarResult> result);
    // The real path of the folder, to compare entries by; none (reported)
    // when the entry leads to no folder.
    static std::optional<QString> realFolder(const QString &folder, EngScanReport *report);
    void beginStoredScan();
    // The pair decision of the scan's grouping: pairDecision() with the
    // memory of the pictures that are not duplicates.
    EngPairDecision groupingDecision();
    // What the running scan remembers of pairs, when it does.
    void beginRememberedPairs(std::uint64_t fingerprint);
    EngWholePhotos &wholePhotosOf(EngSimilarResult &result) const;
    // Completes the groups from what was remembered, and hands the pairs
    // found to the store.
    void finishRememberedPairs(EngSimilarResult &result);
    // Whether the group holds a picture remembered as no duplicate of the one of that key.
    static bool groupKeepsApart(EngSimilarImages &group, const EngPairDecision &decision, std::uint32_t key);
    void endStoredScan(const QStringList &folders, bool recursive);
    bool fillFromFile(const QString &path, SigSignature_ *signature, SigHistogram_ *histogram);
    bool groupAccepts(EngSimilarImages &group, const EngImageSignature &image);
    // The groups (for whole photos, the earlier pictures) that could take the picture, newest first.
    std::vector<std::size_t> groupsToAsk(EngSimilarResult &result, const EngImageSignature &image);
    // Puts the picture where the grouping says, given what could take it
    // and how a search of the index packed it, if one did.
    void place(const std::shared_ptr<EngSimilarResult> &result, std::shared_ptr<EngImageSignature> image,
               const EngGroupIndex::Groups &groups, const std::optional<EngPackedPicture> &packed = std::nullopt);
    // The candidate groups of pictures searched for together in the grouping
    // index (none for a missing record), each to be completed with the
    // members that join after the search, when the picture's turn comes.
    struct SearchedTogether {
        std::size_t membersBefore = 0;
        std::optional<std::vector<EngGroupIndex::Found>> found; // none without the index
    };
    SearchedTogether searchTogether(EngSimilarResult &result,
                                    const std::vector<std::shared_ptr<EngImageSignature>> &images);
    // The index the grouping searches: of the groups, or of the pictures of the whole photos.
    EngGroupIndex &indexOf(EngSimilarResult &result) const;
    void addToWholePhotos(EngSimilarResult &result, std::shared_ptr<EngImageSignature> image,
                          const EngGroupIndex::Groups &candidates, const std::optional<EngPackedPicture> &packed);
    void joinSearched(const std::shared_ptr<EngSimilarResult> &result, const SearchedTogether &searched,
                      std::size_t turn, std::shared_ptr<EngImageSignature> image);
    void joinFirstAccepting(const std::shared_ptr<EngSimilarResult> &result, std::shared_ptr<EngImageSignature> image,
                            const std::vector<std::size_t> &groups, const std::optional<EngPackedPicture> &packed);

    SigContext_ _context;
    double _similarLevel = kDefaultSimilarLevel;
    bool _fixForTexts = true;
    bool _autoCrop = true;
    double _maxCroppingRatio = 0.05000000074505806; // single-precision 0.05, widened
    double _contrastBarrierForCropping = 5.0;
    std::int64_t _maxWidth = 10000;
    std::int64_t _maxHeight = 10000;
    std::int64_t _lambdas = 11;
    double _P_Ratio = 1.0;
    double _noiseCutOff = 0.0;

    platform::LazySerialQueue _similarQueue;
    std::atomic<bool> _terminalFind{false};
    EngSimilarContextDelegate *_delegate = nullptr;
    std::shared_ptr<EngSignatureStore> _store;
    std::shared_ptr<EngSignatureStore> _scanStore; // the store of the running scan
    // What the running scan's store remembers as no duplicates; none when it remembers nothing.
    std::shared_ptr<EngNotDuplicates> _scanNotDuplicates;
    // What the running scan's store remembers of pairs; none when it does not remember them.
    std::shared_ptr<EngRememberedPairs> _scanPairs;
    // The same for the last scan's results, asked about on any thread.
    std::mutex _resultLock;
    std::shared_ptr<const EngNotDuplicates> _resultNotDuplicates;
    int _lookAhead = defaultLookAhead();
    bool _indexedGrouping = true;
    bool _remembersPairs = true;
    Grouping _grouping = Grouping::AsFound;
    EngFolderExclusions _folderExclusions;
};
