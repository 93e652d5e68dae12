// Rescans of a large library that the signature store serves: unchanged,
// after pictures are added, after some are changed and after some are
// removed, each with the pairs of alike pictures the store remembers and
// without them, against the floor of any rescan (walking and stat-ing the
// files and reading their rows from the store, measured here too).
//
// The library's files are tiny copies of one small picture (a scan the store
// serves only looks at their stamps); their rows hold distinct scenes'
// signatures, colour counts scaled to a 12-megapixel photo's and a thumbnail
// of a photo's size. Folder and store are made once per size and reused.
// Every case starts from that library and is undone before the next: its
// rows are written again for the files as they are then, and an untimed
// rescan lets the store settle; one more before the cases records the links
// that rescans with remembered pairs take. Every scan runs in a process of
// its own, for its peak memory, and groups whole photos, as the application
// does.
//
//   warmbench [--runs N] [--case NAME] [--pairs-only] [PICTURES] [FOLDER]
//       N runs of every case (default 3), medians; only the cases whose name
//       starts with NAME ("unchanged", "1000 new" ...); only the rescans
//       with remembered pairs (a million pictures compared again take
//       minutes); default 100000 pictures in $TMPDIR/dupfinder-warmbench-PICTURES

#include "BenchPictures.h"
#include "BenchProcess.h"
#include "BenchRecords.h"
#include "engine/EngFolderWalk.h"
#include "engine/EngSimilarContext.h"
#include "engine/EngStoreDatabase.h"
#include "engine/EngThumbnailCache.h"
#include "platform/OpenFile.h"
#include "platform/PictureMemory.h"

#include <QCoreApplication>
#include <QImage>

#include <gd.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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
constexpr std::size_t kDefaultPictures = 100000;
constexpr int kDefaultRuns = 3;
// How many pictures a case adds, changes or removes.
constexpr std::size_t kTouched = 1000;
constexpr double kKibibyte = 1024;
constexpr double kMebibyte = kKibibyte * kKibibyte;
constexpr double kSectorBytes = 512;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The library of a size: its folder, its store and which of its pictures
// the cases change or remove (spread evenly over it).
struct Library {
    std::size_t pictures = 0;
    std::string folder;
    std::string store;

    std::string newFolder() const { return folder + "/new"; }
    // Where removed files wait to be put back: outside the library.
    std::string setAsideFolder() const { return folder + "-removed"; }
    std::vector<std::size_t> touched() const
    {
        const std::size_t stride = pictures / kTouched;
        std::vector<std::size_t> indices;
        for (std::size_t k = 0; k < kTouched; ++k)
            indices.push_back(k * stride + stride / 2);
        return indices;
    }
};

QString fileName(const std::string &folder, std::size_t i)
{
    const std::string sub = "f" + std::to_string(i / kFilesPerFolder);
    return QString::fromStdString(folder + "/" + sub + "/" + std::to_string(i) + ".jpg");
}

std::string newFileName(const Library &library, std::size_t k)
{
    return library.newFolder() + "/" + std::to_string(k) + ".jpg";
}

// The bytes of a JPEG of that scene.
std::string jpegOfScene(int width, int height, unsigned seed)
{
    gdImagePtr scene = bench::makeScene(width, height, seed);
    int size = 0;
    void *bytes = gdImageJpegPtr(scene, &size, -1);
    std::string picture(static_cast<const char *>(bytes), static_cast<std::size_t>(size));
    gdFree(bytes);
    gdImageDestroy(scene);
    return picture;
}

// Every file of the library is this one small picture.
std::string tinyPicture()
{
    return jpegOfScene(kFileSide, kFileSide, 1);
}

// A picture of its own, unlike any of the library's rows: the seeds after
// the library's are the new and the changed pictures'.
std::string distinctPicture(unsigned seed)
{
    return jpegOfScene(kSceneWidth, kSceneHeight, seed);
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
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

// What the library's rows are made with: the tunables scans sign with,
// their fingerprint and a photo's thumbnail.
struct RowMaking {
    SigContext_ signing;
    std::uint64_t fingerprint = 0;
    QByteArray thumbnail;
};

RowMaking rowMaking()
{
    EngSimilarContext context;
    context.setContextOptions();
    return {*context.context(), EngSignatureStore::fingerprint(*context.context()), photoThumbnail()};
}

// The rows of those pictures of the library, for their files as they are
// now, signed on every core.
std::vector<EngStoreRow> rowsOf(const std::vector<std::size_t> &indices, const Library &library,
                                const RowMaking &making)
{
    std::vector<EngStoreRow> rows(indices.size());
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            const SigContext_ signing = making.signing;
            for (std::size_t at = worker; at < indices.size(); at += workers) {
                const std::size_t i = indices[at];
                gdImagePtr scene = bench::makeScene(kSceneWidth, kSceneHeight, static_cast<unsigned>(i) + 1);
                std::optional<EngStoredPicture> stored = bench::storedOfPicture(scene, &signing);
                gdImageDestroy(scene);
                if (!stored)
                    std::exit(EXIT_FAILURE);
                scaleToPhoto(&stored->histogram);
                stored->thumbnail = making.thumbnail;
                const QString path = fileName(library.folder, i);
                EngStoreRow &row = rows[at];
                row = EngStoreDatabase::rowFor(path);
                row.stamp = platform::OpenFile::openRegular(path).stamp();
                row.fingerprint = making.fingerprint;
                EngStoreDatabase::setRowParts(&row, *stored);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return rows;
}

void writeRows(const Library &library, const std::vector<EngStoreRow> &puts, const std::vector<EngStoreRow> &removals)
{
    EngStoreDatabase::Opened opened = EngStoreDatabase::open(QString::fromStdString(library.store));
    if (!opened.database || !opened.database->write(puts, removals)) {
        std::fprintf(stderr, "cannot write the rows to %s\n", library.store.c_str());
        std::exit(EXIT_FAILURE);
    }
}

// The files, and a store with a row for each, unless made before.
void makeLibrary(const Library &library, const RowMaking &making)
{
    const std::string done = library.folder + "/made";
    if (std::filesystem::exists(done))
        return;
    const Clock::time_point start = Clock::now();
    std::filesystem::remove_all(library.folder);
    std::filesystem::remove_all(library.setAsideFolder());
    for (const char *suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(library.store + suffix);
    std::fprintf(stderr, "making %zu files and their rows (once) ...\n", library.pictures);
    const std::string picture = tinyPicture();
    for (std::size_t i = 0; i < library.pictures; ++i) {
        const std::string path = fileName(library.folder, i).toStdString();
        if (i % kFilesPerFolder == 0)
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, picture);
    }
    for (std::size_t first = 0; first < library.pictures; first += kRowsPerWrite) {
        std::vector<std::size_t> indices(std::min(library.pictures, first + kRowsPerWrite) - first);
        for (std::size_t at = 0; at < indices.size(); ++at)
            indices[at] = first + at;
        writeRows(library, rowsOf(indices, library, making), {});
    }
    std::ofstream(done) << "made\n";
    std::fprintf(stderr, "made in %.0f s\n", secondsSince(start));
}

// The bytes the files below the folder take on disk.
double diskUse(const std::string &folder)
{
    double bytes = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0)
            bytes += static_cast<double>(status.st_blocks) * kSectorBytes;
    }
    return bytes;
}

double storeSize(const Library &library)
{
    double bytes = 0;
    for (const char *suffix : {"", "-wal"})
        if (std::filesystem::exists(library.store + suffix))
            bytes += static_cast<double>(std::filesystem::file_size(library.store + suffix));
    return bytes;
}

// Runs the work in a process of its own, so that nothing it allocates
// stays in this one and shows in the peaks of the scans forked after it.
void inChild(const std::function<void()> &work)
{
    bench::runInChild([&] {
        work();
        return std::vector<double>{};
    });
}

// ------------------------------------------------------------ measuring

// One timed run: its seconds and peak memory, with how many pictures it
// found and how many of them the store served.
struct Run {
    double seconds = 0;
    double peakBytes = 0;
    double found = 0;
    double reused = 0;
    double accountedBytes = 0; // what the result's records and index count of themselves
    double presentBytes = 0;   // resident once done
};

struct Completion : EngSimilarContextDelegate {
    std::shared_ptr<EngSimilarResult> result;
    void similarContext_completeWithResult(EngSimilarContext *, const std::shared_ptr<EngSimilarResult> &made) override
    {
        result = made;
    }
};

double accountedBytes(const EngSimilarResult &result)
{
    double bytes = static_cast<double>(result.groupIndex().memoryUse());
    for (const auto &group : result.arrayOfSimilarImages())
        for (std::uint64_t i = 0; i < group->numberOfImages(); ++i)
            bytes += static_cast<double>(group->imageAtIndex(i)->memoryUse());
    return bytes;
}

// Options of the scans, as main was given them (QCoreApplication keeps a reference to the count).
struct Arguments {
    int count;
    char **values;
};

Run runOf(const bench::ChildRun &child)
{
    const std::vector<double> &f = child.figures;
    return Run{f.at(0), static_cast<double>(child.peakKilobytes) * kKibibyte, f.at(1), f.at(2), f.at(3), f.at(4)};
}

// A rescan of the library as it is, in a process of its own; or, when
// `scanning` is false, only what comes before it: the peak of a process
// that scans nothing.
Run scan(Arguments arguments, const Library &library, bool remembersPairs, bool scanning = true)
{
    return runOf(bench::runInChild([&]() -> std::vector<double> {
        platform::keepPictureMemoryForReuse();
        QCoreApplication app(arguments.count, arguments.values);
        auto context = std::make_shared<EngSimilarContext>();
        context->setGrouping(EngSimilarContext::Grouping::WholePhotos);
        context->setRemembersPairs(remembersPairs);
        context->setSignatureStore(std::make_shared<EngSignatureStore>(QString::fromStdString(library.store)));
        if (!scanning)
            return {0, 0, 0, 0, 0};
        Completion completion;
        context->setDelegate(&completion);
        const Clock::time_point start = Clock::now();
        context->findSimilarImagesAtFolders_withProcess_recursive({QString::fromStdString(library.folder)}, nullptr,
                                                                 true);
        while (!completion.result)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = secondsSince(start);
        context->setDelegate(nullptr);
        return {seconds, static_cast<double>(completion.result->numberOfTotalImages()),
                static_cast<double>(context->signatureStore()->reusedRecords()), accountedBytes(*completion.result),
                bench::memoryUse().present};
    }));
}

// The two parts of the least any rescan does, each with the scan's own
// means. This one walks the library and stats every picture file, which a
// store that serves them all leaves unopened; found counts the files.
Run walkRun(const Library &library)
{
    return runOf(bench::runInChild([&]() -> std::vector<double> {
        const Clock::time_point start = Clock::now();
        EngFolderWalk walk(QString::fromStdString(library.folder), true, [] { return false; });
        walk.setKeptRows([](const QString &, const QByteArray &, const platform::FileStamp &stamp) {
            EngStoreRow served;
            served.stamp = stamp;
            return std::optional<EngStoreRow>(std::move(served));
        });
        double found = 0;
        while (const std::optional<EngPictureFile> picture = walk.nextCandidate())
            found += picture->stamp().size > 0 ? 1 : 0;
        return {secondsSince(start), found, 0, 0, bench::memoryUse().present};
    }));
}

// This one reads every row of the library's folders, as the store reads
// them for a scan; found counts the rows.
Run rowsRun(const Library &library)
{
    return runOf(bench::runInChild([&]() -> std::vector<double> {
        const Clock::time_point start = Clock::now();
        EngStoreDatabase::Opened opened = EngStoreDatabase::open(QString::fromStdString(library.store));
        if (!opened.database)
            std::exit(EXIT_FAILURE);
        double rows = 0;
        for (std::size_t first = 0; first < library.pictures; first += kFilesPerFolder) {
            const QByteArray parent = EngStoreDatabase::rowFor(fileName(library.folder, first)).parent;
            const std::unique_ptr<EngStoreDatabase::FolderRows> folderRows = opened.database->readFolder(parent);
            while (folderRows && folderRows->next())
                ++rows;
        }
        return {secondsSince(start), rows, 0, 0, bench::memoryUse().present};
    }));
}

// ---------------------------------------------------------------- cases

// What a case does to the library before its timed rescan, how it is
// undone, and what the rescan must find: all pictures, and those the store
// still serves.
struct Case {
    std::string name;
    std::function<void()> change;
    std::function<void()> undo;
    std::size_t found;
    std::size_t reused;
    bool changesLibrary = true;
};

Case unchanged(const Library &library)
{
    return {"unchanged", [] {}, [] {}, library.pictures, library.pictures, false};
}

// Distinct pictures in a folder of their own, with no rows: the rescan
// signs them, as it would a day's photos.
Case newPictures(const Library &library)
{
    const auto change = [&library] {
        std::filesystem::create_directories(library.newFolder());
        for (std::size_t k = 0; k < kTouched; ++k)
            writeFile(newFileName(library, k), distinctPicture(static_cast<unsigned>(library.pictures + k + 1)));
    };
    const auto undo = [&library] {
        std::vector<EngStoreRow> removals;
        for (std::size_t k = 0; k < kTouched; ++k)
            removals.push_back(EngStoreDatabase::rowFor(QString::fromStdString(newFileName(library, k))));
        std::filesystem::remove_all(library.newFolder());
        writeRows(library, {}, removals);
    };
    return {std::to_string(kTouched) + " new", change, undo, library.pictures + kTouched, library.pictures};
}

// Files rewritten with pictures of their own: their rows are stale, and the
// rescan signs them again.
Case changedPictures(const Library &library, const RowMaking &making)
{
    const auto change = [&library] {
        for (std::size_t k = 0; const std::size_t i : library.touched())
            writeFile(fileName(library.folder, i).toStdString(),
                      distinctPicture(static_cast<unsigned>(library.pictures + kTouched + k++ + 1)));
    };
    const auto undo = [&library, &making] {
        const std::string picture = tinyPicture();
        for (const std::size_t i : library.touched())
            writeFile(fileName(library.folder, i).toStdString(), picture);
        writeRows(library, rowsOf(library.touched(), library, making), {});
    };
    return {std::to_string(kTouched) + " changed", change, undo, library.pictures, library.pictures - kTouched};
}

// Files moved out of the library: the rescan drops their rows.
Case removedPictures(const Library &library, const RowMaking &making)
{
    const auto setAside = [&library](std::size_t i) {
        return library.setAsideFolder() + "/" + std::to_string(i) + ".jpg";
    };
    const auto change = [&library, setAside] {
        std::filesystem::create_directories(library.setAsideFolder());
        for (const std::size_t i : library.touched())
            std::filesystem::rename(fileName(library.folder, i).toStdString(), setAside(i));
    };
    const auto undo = [&library, &making, setAside] {
        for (const std::size_t i : library.touched())
            std::filesystem::rename(setAside(i), fileName(library.folder, i).toStdString());
        writeRows(library, rowsOf(library.touched(), library, making), {});
    };
    return {std::to_string(kTouched) + " removed", change, undo, library.pictures - kTouched, library.pictures - kTouched};
}

// ---------------------------------------------------------------- figures

// The median of every figure of the runs, one figure at a time.
Run median(std::vector<Run> runs)
{
    const auto middle = [&runs](double Run::*figure) {
        std::vector<double> values;
        for (const Run &run : runs)
            values.push_back(run.*figure);
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return Run{middle(&Run::seconds),        middle(&Run::peakBytes),      middle(&Run::found),
               middle(&Run::reused),         middle(&Run::accountedBytes), middle(&Run::presentBytes)};
}

struct CaseFigures {
    Run remembered;
    std::optional<Run> without; // none when only the rescans with pairs are measured
};

// The case's rescans, with remembered pairs and without, each run from the
// library as made; false when a rescan did not find what it should.
bool measure(Arguments arguments, const Library &library, const Case &measured, int runs, bool withPairsOnly,
             CaseFigures *figures)
{
    std::vector<Run> remembered, without;
    for (int run = 0; run < runs; ++run)
        for (const bool remembers : {true, false}) {
            if (!remembers && withPairsOnly)
                continue;
            inChild(measured.change);
            const Run timed = scan(arguments, library, remembers);
            inChild(measured.undo);
            if (measured.changesLibrary)
                scan(arguments, library, true); // settles the store on the library as made
            if (timed.found != static_cast<double>(measured.found) ||
                timed.reused != static_cast<double>(measured.reused)) {
                std::fprintf(stderr, "%s: found %.0f pictures, %.0f from the store; expected %zu, %zu\n",
                             measured.name.c_str(), timed.found, timed.reused, measured.found, measured.reused);
                return false;
            }
            (remembers ? remembered : without).push_back(timed);
        }
    *figures = {median(remembered), without.empty() ? std::nullopt : std::optional<Run>(median(without))};
    return true;
}

// A row of the floor (no floor to compare with), or of a case, measured
// without remembered pairs too or not.
void printRow(const char *name, const Run &remembered, const Run *without, std::optional<double> floorSeconds)
{
    std::printf("%-24s %8.2f %9.0f", name, remembered.seconds, remembered.peakBytes / kMebibyte);
    if (without)
        std::printf("   %8.2f %9.0f   %7.2f", without->seconds, without->peakBytes / kMebibyte,
                    remembered.seconds / without->seconds);
    else if (floorSeconds)
        std::printf("   %8s %9s   %7s", "", "", "");
    if (floorSeconds)
        std::printf(" %6.1f", remembered.seconds / *floorSeconds);
    std::printf("\n");
}

struct Options {
    int runs = kDefaultRuns;
    std::string casePrefix; // every case when empty
    bool withPairsOnly = false;
    std::size_t pictures = kDefaultPictures;
    std::string folder;
};

Options optionsOf(int argc, char **argv)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc)
            options.casePrefix = argv[++i];
        else if (std::strcmp(argv[i], "--pairs-only") == 0)
            options.withPairsOnly = true;
        else
            positional.emplace_back(argv[i]);
    }
    if (!positional.empty())
        options.pictures = std::max<long>(static_cast<long>(kTouched), std::atol(positional[0].c_str()));
    options.folder = positional.size() > 1 ? positional[1]
                                           : (std::filesystem::temp_directory_path()
                                              / ("dupfinder-warmbench-" + std::to_string(options.pictures)))
                                                 .string();
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = optionsOf(argc, argv);
    const Library library{options.pictures, options.folder, options.folder + ".sqlite"};
    const Arguments arguments{argc, argv};
    const RowMaking making = rowMaking();
    inChild([&] { makeLibrary(library, making); });

    std::vector<Run> walks, readings;
    for (int run = 0; run < options.runs; ++run) {
        walks.push_back(walkRun(library));
        readings.push_back(rowsRun(library));
    }
    const Run walk = median(walks), rows = median(readings);
    const Run floor{walk.seconds + rows.seconds, std::max(walk.peakBytes, rows.peakBytes)};
    const Run idle = scan(arguments, library, true, false);
    // The links a rescan takes are recorded first, by a scan that compares
    // every picture when the store holds none that serve it (a library just
    // made, or a store that a scan without them last wrote).
    scan(arguments, library, true);

    std::printf("%zu pictures: files %.0f MiB on disk, store %.0f MiB; whole-photo grouping; medians of %d runs\n",
                library.pictures, diskUse(library.folder) / kMebibyte, storeSize(library) / kMebibyte,
                options.runs);
    std::printf("%-24s %-18s   %-18s   %s\n", "", "  remembered pairs", "    without them", "remembered /");
    std::printf("%-24s %8s %9s   %8s %9s   %7s %6s\n", "rescan", "seconds", "peak MiB", "seconds", "peak MiB",
                "without", "floor");
    printRow("walk and stat the files", walk, nullptr, std::nullopt);
    printRow("read their rows", rows, nullptr, std::nullopt);
    printRow("floor: the two", floor, nullptr, std::nullopt);
    const std::vector<Case> cases = {unchanged(library), newPictures(library), changedPictures(library, making),
                                     removedPictures(library, making)};
    const bool allFound = walk.found == static_cast<double>(library.pictures) && rows.found == walk.found;
    std::optional<CaseFigures> unchangedFigures;
    for (const Case &measured : cases) {
        if (!measured.name.starts_with(options.casePrefix))
            continue;
        CaseFigures figures;
        if (!measure(arguments, library, measured, options.runs, options.withPairsOnly, &figures))
            return EXIT_FAILURE;
        printRow(measured.name.c_str(), figures.remembered, figures.without ? &*figures.without : nullptr,
                 floor.seconds);
        if (&measured == &cases.front())
            unchangedFigures = figures;
    }
    std::printf("new and changed pictures are %dx%d JPEGs, signed in the rescan; before scanning the peak is %.0f MiB\n",
                kSceneWidth, kSceneHeight, idle.peakBytes / kMebibyte);
    if (!unchangedFigures)
        return allFound ? EXIT_SUCCESS : EXIT_FAILURE;
    const Run &warm = unchangedFigures->remembered;
    std::printf("unchanged: %.2f KiB a picture at the peak, %.0f MiB in use once done; records and index count "
                "%.2f KiB a picture\n",
                (warm.peakBytes - idle.peakBytes) / warm.found / kKibibyte, warm.presentBytes / kMebibyte,
                warm.accountedBytes / warm.found / kKibibyte);
    return allFound ? EXIT_SUCCESS : EXIT_FAILURE;
}
