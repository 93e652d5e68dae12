// Pictures read on a worker at the size they are drawn, kept within a budget.
#include "platform/PictureCache.h"

#include "tests/support/PictureFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace ts = testsupport;

// An upper bound for slow machines; the waits end as soon as their condition holds.
constexpr int kArrivalTimeoutMs = 10000;

class PictureCacheTest : public ::testing::Test {
protected:
    QString writePicture(const char *name, int width, int height)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(ts::writePicture(path.toStdString(), width, height, ts::Format::Png, ts::blocks(7, 4)));
        return path;
    }

    // Asks until the picture is there.
    QImage arrived(platform::PictureCache &cache, const QString &path, QSize bound)
    {
        // The count is tested first because the cache may answer with an older, smaller picture,
        // and that alone would end the wait too early. Callers therefore set arrivals to zero
        // between readings.
        QImage image;
        EXPECT_TRUE(QTest::qWaitFor([&] { return arrivals > 0 && !(image = cache.picture(path, bound)).isNull(); },
                                    kArrivalTimeoutMs));
        return image;
    }

    QTemporaryDir dir;
    // Raised by the callback that the tests hand to the cache.
    int arrivals = 0;
};

TEST_F(PictureCacheTest, ReadsOnceAtTheBoundAndKeepsWhatItHadWhileTheBoundChanges)
{
    platform::PictureCache cache(std::size_t(1) << 20, [this] { ++arrivals; });
    const QString path = writePicture("wide.png", 800, 600);
    EXPECT_TRUE(cache.picture(path, {200, 200}).isNull()) << "read on a worker, not at once";
    EXPECT_EQ(arrived(cache, path, {200, 200}).size(), QSize(200, 150));
    EXPECT_EQ(arrivals, 1);

    // A larger tile: the smaller picture meanwhile, then the larger one.
    EXPECT_EQ(cache.picture(path, {400, 400}).size(), QSize(200, 150));
    // Forgets the first arrival, or the wait would accept the 200 x 150 picture still held.
    arrivals = 0;
    EXPECT_EQ(arrived(cache, path, {400, 400}).size(), QSize(400, 300));
    // The larger reading replaced the smaller one under the same path.
    EXPECT_EQ(cache.count(), 1u);

    // A picture smaller than the tile keeps its own size.
    const QString small = writePicture("small.png", 40, 30);
    arrivals = 0;
    // Starts the reading: arrived does not ask the cache until something has arrived, so without
    // this call it would wait in vain.
    cache.picture(small, {400, 400});
    EXPECT_EQ(arrived(cache, small, {400, 400}).size(), QSize(40, 30));
}

TEST_F(PictureCacheTest, TheLeastRecentlyUsedPicturesGoOverTheBudget)
{
    // Room for two 100 x 100 pictures of four bytes a pixel, not three.
    platform::PictureCache cache(2 * 100 * 100 * 4 + 100, [this] { ++arrivals; });
    // A picture takes 40000 bytes, so two fill 80000 of the 80100 allowed and a third would need
    // 120000.
    const QString a = writePicture("a.png", 100, 100);
    const QString b = writePicture("b.png", 100, 100);
    const QString c = writePicture("c.png", 100, 100);
    for (const QString &path : {a, b}) {
        arrivals = 0;
        cache.picture(path, {100, 100});
        arrived(cache, path, {100, 100});
    }
    // Asking counts as use, which leaves b as the oldest when c arrives.
    EXPECT_FALSE(cache.picture(a, {100, 100}).isNull()); // a is now the most recent
    arrivals = 0;
    cache.picture(c, {100, 100});
    arrived(cache, c, {100, 100});
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_LE(cache.byteCount(), std::size_t(2 * 100 * 100 * 4 + 100));
    EXPECT_FALSE(cache.picture(a, {100, 100}).isNull());
    // Asked last, since asking for a dropped picture may start a new reading and change what is
    // held.
    EXPECT_TRUE(cache.picture(b, {100, 100}).isNull()) << "b was dropped";
}

TEST_F(PictureCacheTest, AFileThatIsNoPictureStaysNullAndIsReadOnce)
{
    platform::PictureCache cache(std::size_t(1) << 20, [this] { ++arrivals; });
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    ASSERT_TRUE(ts::writeBytes(path.toStdString(), "not a picture"));
    EXPECT_TRUE(cache.picture(path, {50, 50}).isNull());
    // A failed reading reports its arrival too, which is how the test knows that it has ended.
    ASSERT_TRUE(QTest::qWaitFor([this] { return arrivals == 1; }, kArrivalTimeoutMs));
    EXPECT_TRUE(cache.picture(path, {50, 50}).isNull());
    // Runs the event loop for a while, so a second reading started by the call above would have
    // time to be counted.
    QTest::qWait(50);
    EXPECT_EQ(arrivals, 1) << "not read again";
}

TEST_F(PictureCacheTest, AReadingThatLandsAfterTheCacheIsGoneIsDropped)
{
    const QString path = writePicture("late.png", 300, 300);
    {
        platform::PictureCache cache(std::size_t(1) << 20, [this] { ++arrivals; });
        // The block ends before the test waits for the reading, so the cache is destroyed while it
        // may still be under way.
        cache.picture(path, {100, 100});
    }
    // Gives a late result time to be delivered; the callback would still find the fixture alive
    // and count it.
    QTest::qWait(200);
    EXPECT_EQ(arrivals, 0);
}

} // namespace
