// The look-ahead hands out records in walk order, and nothing it started
// outlives it: no task still signs, and the records made ahead are released
// on the thread that walks.

#include "engine/EngRecordLookAhead.h"
#include "engine/EngSimilarContext.h"
#include "platform/BlockingScope.h"
#include "platform/WorkerPool.h"
#include "tests/engine/ScanFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace enginetest;

namespace {

// Eight pictures are written to disk, and a walk over their paths opens them one at a time for an
// EngRecordLookAhead, whose maker wraps each record so that its making and its release can be
// counted. The tests take records with next() until it gives an empty optional, or stop or destroy
// the look-ahead part-way, and then compare the order, the counts and the releasing threads. The
// wrapped records point back to the fixture's counters, so they must be gone before the fixture
// is.
constexpr int kPictures = 8;

// Makes real records and watches them: how many are in work or alive, and on
// which threads they were released.
class WatchedRecords {
public:
    explicit WatchedRecords(const SigContext_ *context) : _context(context) {}

    std::shared_ptr<EngImageSignature> make(const EngPictureFile &picture)
    {
        // Counted before the signing starts and taken back after the wrapping, so a zero means
        // that no call is anywhere in between.
        ++_inWork;
        std::shared_ptr<EngImageSignature> made = EngImageSignature::initWithPictureFile_withContext(picture, _context);
        ++_alive;
        // The second pointer shares the address but has its own count; its deleter holds the real
        // record, so the last release of the handed-out pointer runs here, on the releasing
        // thread. The deleter runs even for a null address, which keeps the alive count balanced.
        std::shared_ptr<EngImageSignature> watched(made.get(), [this, made](EngImageSignature *) mutable {
            {
                std::lock_guard guard(_lock);
                _releasedOn.push_back(std::this_thread::get_id());
            }
            // Let go before the count drops, so that alive() == 0 means this hold on the real
            // record is gone too.
            made.reset();
            --_alive;
        });
        --_inWork;
        return watched;
    }

    int inWork() const { return _inWork; }
    int alive() const { return _alive; }
    // True when nothing was released yet. The list is never cleared, so one call at the end of a
    // test covers all its rounds.
    bool allReleasedOn(std::thread::id thread)
    {
        std::lock_guard guard(_lock);
        return std::all_of(_releasedOn.begin(), _releasedOn.end(), [&](std::thread::id id) { return id == thread; });
    }

private:
    const SigContext_ *_context;
    std::atomic<int> _inWork{0};
    std::atomic<int> _alive{0};
    // Guards the list of threads; the two counts are atomic and need no lock.
    std::mutex _lock;
    std::vector<std::thread::id> _releasedOn;
};

class LookAhead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ts::testApplication<QCoreApplication>();
        for (int i = 0; i < kPictures; ++i) {
            const std::string name = "p/" + std::to_string(i) + ".png";
            // Width and pattern both vary: picture 0 is 64x48 from seed 1, picture 7 is 120x48
            // from seed 8.
            paths.append(writePicture(dir.file(name), 64 + 8 * i, 48, ts::blocks(i + 1, 6)));
        }
    }

    // The paths in order, as a walk gives them.
    EngRecordLookAhead::NextCandidate walk()
    {
        // The position lives in the closure, so each call of walk() starts again at the first
        // picture, and a file is opened when its turn comes.
        return [this, next = qsizetype(0)]() mutable -> std::optional<EngPictureFile> {
            if (next == paths.size())
                return std::nullopt;
            const QString &path = paths[next++];
            return EngPictureFile{path, platform::OpenFile::openRegular(path), std::nullopt};
        };
    }

    EngRecordLookAhead::MakeRecord maker()
    {
        return [this](const EngPictureFile &picture) { return records.make(picture); };
    }

    ts::TempDir dir;
    QStringList paths;
    EngSimilarContext context;
    // Declared after the context, whose pointer it takes while the fixture is built.
    WatchedRecords records{context.context()};
    std::atomic<bool> stop{false};
    EngRecordLookAhead::StopRequested stopRequested = [this] { return stop.load(); };
};

TEST_F(LookAhead, HandsOutEveryRecordInWalkOrderAtAnyDepth)
{
    for (int depth : {0, 1, 3, EngSimilarContext::defaultLookAhead()}) {
        EngRecordLookAhead ahead(walk(), maker(), depth, stopRequested);
        QStringList handedOut;
        while (std::optional<std::shared_ptr<EngImageSignature>> record = ahead.next()) {
            ASSERT_TRUE(*record);
            handedOut.append((*record)->pathfile());
        }
        EXPECT_EQ(handedOut, paths) << "depth " << depth;
    }
}

// A worker that finishes a file starts the next one itself: behind a slow
// picture at the front, the other cores go on down the walk instead of
// waiting for the caller to take a record.
TEST_F(LookAhead, WorkersGoOnDownTheWalkBehindASlowFrontPicture)
{
    if (platform::WorkerPool::shared().width() < 2)
        GTEST_SKIP() << "needs a second worker";
    // Only guards against a hang; a working look-ahead is done in moments.
    constexpr auto kGiveUpAfter = std::chrono::seconds(60);
    // What the maker refers to is declared before the look-ahead, so it is destroyed after it.
    std::mutex lock;
    std::condition_variable madeOne;
    int othersMade = 0;
    bool othersMadeFirst = false;
    const auto slowFront = [&](const EngPictureFile &picture) {
        if (picture.path != paths.front()) {
            std::shared_ptr<EngImageSignature> record = records.make(picture);
            std::lock_guard guard(lock);
            ++othersMade;
            madeOne.notify_all();
            return record;
        }
        {
            platform::BlockingScope blocking;
            std::unique_lock waiting(lock);
            // Gives the predicate's value even on a timeout, so a look-ahead that stalls fails the
            // expectation below instead of hanging.
            othersMadeFirst =
                madeOne.wait_for(waiting, kGiveUpAfter, [&] { return othersMade == kPictures - 1; });
        }
        return records.make(picture);
    };
    // A depth of eight has room for the waiting front picture and the seven it waits for.
    EngRecordLookAhead ahead(walk(), slowFront, kPictures, stopRequested);
    ASSERT_TRUE(ahead.next());
    EXPECT_TRUE(othersMadeFirst);
}

// Of the files walked ahead of the free workers, the largest are signed first
// once the front one is in work: a large picture met last would leave the
// other cores idle while it alone is decoded at the end of the walk.
TEST_F(LookAhead, SignsTheLargestWaitingFilesFirst)
{
    const int workers = platform::WorkerPool::shared().width();
    if (workers < 2)
        GTEST_SKIP() << "needs a second worker";
    constexpr auto kGiveUpAfter = std::chrono::seconds(60);
    // Noise, so that each file is larger than the one walked before it.
    paths = {paths.front()};
    for (int i = 0; i < 2 * workers; ++i) {
        const std::string name = "sized/" + std::to_string(i) + ".png";
        paths.append(writePicture(dir.file(name), 16 + 4 * i, 16, ts::blocks(i + 1, 1)));
    }
    std::mutex lock;
    std::condition_variable changed;
    QStringList entered;
    bool released = false;
    const auto gated = [&](const EngPictureFile &picture) {
        {
            platform::BlockingScope blocking;
            std::unique_lock waiting(lock);
            if (picture.path != paths.front())
                entered.append(picture.path);
            changed.notify_all();
            changed.wait_for(waiting, kGiveUpAfter, [&] { return released; });
        }
        return records.make(picture);
    };
    EngRecordLookAhead ahead(walk(), gated, static_cast<int>(paths.size()), stopRequested);
    std::thread caller([&] { ahead.next(); });
    {
        // The front takes one worker, the largest of the others the rest.
        std::unique_lock waiting(lock);
        changed.wait_for(waiting, kGiveUpAfter, [&] { return entered.size() == workers - 1; });
        QStringList largest = paths.mid(paths.size() - (workers - 1));
        QStringList started = entered;
        largest.sort();
        started.sort();
        EXPECT_EQ(started, largest);
        released = true;
        changed.notify_all();
    }
    caller.join();
}

TEST_F(LookAhead, StoppedAtAnyPointLeavesNoWorkAndReleasesWhatWasAheadOnItsThread)
{
    for (int taken = 0; taken <= kPictures; ++taken) {
        stop = false;
        // Outlives the look-ahead, so the records taken stay alive and can be told from those made
        // ahead: with three taken, exactly three may be left after the stop.
        std::vector<std::shared_ptr<EngImageSignature>> kept;
        {
            EngRecordLookAhead ahead(walk(), maker(), EngSimilarContext::defaultLookAhead(), stopRequested);
            for (int i = 0; i < taken; ++i)
                kept.push_back(*ahead.next());
            stop = true;
            // The counts are read while the look-ahead still exists, so this call, not the
            // destructor, must have ended the work and released the rest.
            EXPECT_FALSE(ahead.next());
            EXPECT_EQ(records.inWork(), 0) << "after " << taken;
            EXPECT_EQ(records.alive(), taken) << "after " << taken;
        }
        kept.clear();
        EXPECT_EQ(records.alive(), 0);
    }
    EXPECT_TRUE(records.allReleasedOn(std::this_thread::get_id()));
}

TEST_F(LookAhead, DestroyedUnfinishedLeavesNoWork)
{
    for (int taken = 0; taken <= kPictures; ++taken) {
        {
            EngRecordLookAhead ahead(walk(), maker(), EngSimilarContext::defaultLookAhead(), stopRequested);
            // Each record is dropped at once on this thread, and the stop flag stays false, so the
            // cleaning up is left to the destructor.
            for (int i = 0; i < taken; ++i)
                ahead.next();
        }
        EXPECT_EQ(records.inWork(), 0) << "after " << taken;
        EXPECT_EQ(records.alive(), 0) << "after " << taken;
    }
    EXPECT_TRUE(records.allReleasedOn(std::this_thread::get_id()));
}

} // namespace
