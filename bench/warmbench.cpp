// A warm rescan of a large library that the signature store serves whole:
// how long it takes and how much memory it keeps a picture. Every file has its
// row in the store, so the scan reads no picture. The files are tiny copies of
// one small picture (only their stamps are looked at); their rows hold
// distinct scenes' signatures, colour counts scaled to a 12-megapixel photo's
// and a thumbnail of a photo's size. Folder and store are made once per size
// and reused.
//
//   warmbench [PICTURES] [FOLDER]   default 100000 pictures in
//                                   $TMPDIR/dupfinder-warmbench-PICTURES
//
// Prints the scan's seconds and peak memory, the peak of a process that
// starts the same way but scans nothing, and from the two the memory a
// picture costs; and what the records and the grouping index count of
// themselves.

#include "BenchPictures.h"
#include "BenchProcess.h"
#include "BenchRecords.h"
#include "engine/EngSimilarContext.h"
#include "engine/EngStoreDatabase.h"
#include "engine/EngThumbnailCache.h"
#include "platform/OpenFile.h"
#include "platform/PictureMemory.h"

#include <QCoreApplication>
#include <QImage>

#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSceneWidth = 96, kSceneHeight = 72;
// Colour counts as many as a 12-megapixel photo's, in the scene's proportions.
constexpr int kPhotoPixels = 12'000'000;
constexpr int kPixelScale = kPhotoPixels / (kSceneWidth * kSceneHeight);
constexpr int kThumbnailHeight = EngImageSignature::kThumbnailWidth * 3 / 4;
constexpr int kFilesPerFolder = 1000;
constexpr int kFileSide = 16;
constexpr std::size_t kRowsPerWrite = 10000;
constexpr double kKibibyte = 1024;

QString fileName(const std::string &folder, std::size_t i)
{
    const std::string sub = "f" + std::to_string(i / kFilesPerFolder);
    return QString::fromStdString(folder + "/" + sub + "/" + std::to_string(i) + ".jpg");
}

// The bytes of one small JPEG.
std::string tinyPicture()
{
    gdImagePtr scene = bench::makeScene(kFileSide, kFileSide, 1);
    int size = 0;
    void *bytes = gdImageJpegPtr(scene, &size, -1);
    std::string picture(static_cast<const char *>(bytes), static_cast<std::size_t>(size));
    gdFree(bytes);
    gdImageDestroy(scene);
    return picture;
}

// A compressed thumbnail as large as a photo's.
QByteArray photoThumbnail()
{
    gdImagePtr scene = bench::makeScene(EngImageSignature::kThumbnailWidth, kThumbnailHeight, 1);
    QImage image(gdImageSX(scene), gdImageSY(scene), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int pixel = gdImageGetTrueColorPixel(scene, x, y);
            image.setPixel(x, y, qRgb(gdTrueColorGetRed(pixel), gdTrueColorGetGreen(pixel), gdTrueColorGetBlue(pixel)));
        }
    gdImageDestroy(scene);
    return EngThumbnailCache::compress(image);
}

void scaleToPhoto(EngCompactHistogram *compact)
{
    SigHistogram_ histogram = compact->expanded();
    histogram.sizeof_pixels *= kPixelScale;
    for (auto &panel : histogram.valueCount)
        for (std::int32_t &count : panel)
            count *= kPixelScale;
    *compact = EngCompactHistogram(histogram);
}

// The rows of pictures first to last, signed on every core.
std::vector<EngStoreRow> rowsOf(std::size_t first, std::size_t last, const std::string &folder,
                                const SigContext_ &context, std::uint64_t fingerprint, const QByteArray &thumbnail)
{
    std::vector<EngStoreRow> rows(last - first);
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            const SigContext_ signing = context;
            for (std::size_t i = first + worker; i < last; i += workers) {
                gdImagePtr scene = bench::makeScene(kSceneWidth, kSceneHeight, static_cast<unsigned>(i) + 1);
                std::optional<EngStoredPicture> stored = bench::storedOfPicture(scene, &signing);
                gdImageDestroy(scene);
                if (!stored)
                    std::exit(EXIT_FAILURE);
                scaleToPhoto(&stored->histogram);
                stored->thumbnail = thumbnail;
                const QString path = fileName(folder, i);
                EngStoreRow &row = rows[i - first];
                row = EngStoreDatabase::rowFor(path);
                row.stamp = platform::OpenFile::openRegular(path).stamp();
                row.fingerprint = fingerprint;
                EngStoreDatabase::setRowParts(&row, *stored);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return rows;
}

// The files, and a store with a row for each, unless made before.
void makeLibrary(std::size_t pictures, const std::string &folder, const std::string &store)
{
    const std::string done = folder + "/made";
    if (std::filesystem::exists(done))
        return;
    std::filesystem::remove_all(folder);
    for (const char *suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(store + suffix);
    std::fprintf(stderr, "making %zu files and their rows (once) ...\n", pictures);
    const std::string picture = tinyPicture();
    for (std::size_t i = 0; i < pictures; ++i) {
        const std::string path = fileName(folder, i).toStdString();
        if (i % kFilesPerFolder == 0)
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << picture;
    }
    EngSimilarContext context;
    context.setContextOptions();
    const std::uint64_t fingerprint = EngSignatureStore::fingerprint(*context.context());
    const QByteArray thumbnail = photoThumbnail();
    EngStoreDatabase::Opened opened = EngStoreDatabase::open(QString::fromStdString(store));
    if (!opened.database)
        std::exit(EXIT_FAILURE);
    for (std::size_t first = 0; first < pictures; first += kRowsPerWrite) {
        const std::size_t last = std::min(pictures, first + kRowsPerWrite);
        if (!opened.database->write(rowsOf(first, last, folder, *context.context(), fingerprint, thumbnail), {}))
            std::exit(EXIT_FAILURE);
    }
    std::ofstream(done) << "made\n";
}

struct Completion : EngSimilarContextDelegate {
    std::shared_ptr<EngSimilarResult> result;
    void similarContext_completeWithResult(EngSimilarContext *, const std::shared_ptr<EngSimilarResult> &made) override
    {
        result = made;
    }
};

// What the result's records and its grouping index count of themselves.
double accountedBytes(const EngSimilarResult &result)
{
    double bytes = static_cast<double>(result.groupIndex().memoryUse());
    for (const auto &group : result.arrayOfSimilarImages())
        for (std::uint64_t i = 0; i < group->numberOfImages(); ++i)
            bytes += static_cast<double>(group->imageAtIndex(i)->memoryUse());
    return bytes;
}

// The warm scan, or (scanning false) only what comes before it: seconds,
// pictures found and the bytes the result counts.
std::vector<double> scanOnce(int argc, char **argv, const std::string &folder, const std::string &store,
                             bool scanning)
{
    platform::keepPictureMemoryForReuse();
    QCoreApplication app(argc, argv);
    auto context = std::make_shared<EngSimilarContext>();
    context->setSignatureStore(std::make_shared<EngSignatureStore>(QString::fromStdString(store)));
    if (!scanning)
        return {};
    Completion completion;
    context->setDelegate(&completion);
    const auto start = std::chrono::steady_clock::now();
    context->findSimilarImagesAtFolders_withProcess_recursive({QString::fromStdString(folder)}, nullptr, true);
    while (!completion.result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    context->setDelegate(nullptr);
    return {seconds, static_cast<double>(completion.result->numberOfTotalImages()),
            static_cast<double>(context->signatureStore()->reusedRecords()), accountedBytes(*completion.result),
            bench::memoryUse().present};
}

} // namespace

int main(int argc, char **argv)
{
    const std::size_t pictures = argc > 1 ? std::max(1L, std::atol(argv[1])) : 100000;
    const std::string folder = argc > 2 ? argv[2]
                                        : (std::filesystem::temp_directory_path()
                                           / ("dupfinder-warmbench-" + std::to_string(pictures)))
                                              .string();
    const std::string store = folder + ".sqlite";
    makeLibrary(pictures, folder, store);

    const bench::ChildRun idle = bench::runInChild([&] { return scanOnce(argc, argv, folder, store, false); });
    const bench::ChildRun warm = bench::runInChild([&] { return scanOnce(argc, argv, folder, store, true); });
    const double seconds = warm.figures.at(0), found = warm.figures.at(1), reused = warm.figures.at(2),
                 accounted = warm.figures.at(3), present = warm.figures.at(4);
    const double perPicture = static_cast<double>(warm.peakKilobytes - idle.peakKilobytes) * kKibibyte / found;
    std::printf("%.0f pictures, %.0f from the store: warm rescan %.2f s, peak %ld MiB (%ld MiB before scanning)\n",
                found, reused, seconds, warm.peakKilobytes / 1024, idle.peakKilobytes / 1024);
    std::printf("  %.2f KiB a picture at the peak, %.0f MiB in use once done; records and index count %.2f KiB "
                "a picture\n",
                perPicture / kKibibyte, present / kKibibyte / kKibibyte, accounted / found / kKibibyte);
    return found == static_cast<double>(pictures) ? EXIT_SUCCESS : EXIT_FAILURE;
}
