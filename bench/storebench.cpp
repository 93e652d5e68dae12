// A scan of a folder of 4000 pictures three ways: cold without the signature
// store, cold with an empty store, and warm (again, with the store the cold
// scan filled). Each scan runs in a process of its own, so that its peak
// memory is its own.
//
//   storebench [RUNS] [FOLDER]   prints the median seconds of each, the
//                                ratios (of the medians, and the median of
//                                each run's), the peak memory and the store's size

#include "BenchPictures.h"
#include "BenchProcess.h"
#include "engine/EngSimilarContext.h"
#include "platform/PictureMemory.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPictures = 4000;
// Every so many pictures repeats an earlier one, so the scan makes groups.
constexpr int kRepeatEvery = 10;
constexpr int kWidth = 640, kHeight = 480;

std::vector<bench::PictureSpec> collection()
{
    std::vector<bench::PictureSpec> pictures;
    for (int i = 0; i < kPictures; ++i) {
        const unsigned seed = i % kRepeatEvery == kRepeatEvery - 1 ? i - 1 : i;
        pictures.push_back({"picture" + std::to_string(i) + ".jpg", kWidth, kHeight, bench::Format::Jpeg, seed + 1});
    }
    return pictures;
}

struct Completion : EngSimilarContextDelegate {
    bool done = false;
    void similarContext_completeWithResult(EngSimilarContext *, const std::shared_ptr<EngSimilarResult> &) override
    {
        done = true;
    }
};

// One scan in this process; the store (when given) is closed, its writes
// done, before the time is taken.
double scanOnce(int argc, char **argv, const std::string &folder, const std::string &store)
{
    platform::keepPictureMemoryForReuse();
    QCoreApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    {
        auto context = std::make_shared<EngSimilarContext>();
        // As the application groups: whole photos, remembering their pairs in the store.
        context->setGrouping(EngSimilarContext::Grouping::WholePhotos);
        if (!store.empty())
            context->setSignatureStore(std::make_shared<EngSignatureStore>(QString::fromStdString(store)));
        Completion completion;
        context->setDelegate(&completion);
        context->findSimilarImagesAtFolders_withProcess_recursive({QString::fromStdString(folder)}, nullptr, false);
        while (!completion.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        context->setDelegate(nullptr);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Measure {
    double seconds = 0;
    long peakKilobytes = 0;
};

Measure scanInChild(int argc, char **argv, const std::string &folder, const std::string &store)
{
    const bench::ChildRun run =
        bench::runInChild([&] { return std::vector<double>{scanOnce(argc, argv, folder, store)}; });
    return {run.figures.at(0), run.peakKilobytes};
}

Measure median(std::vector<Measure> values)
{
    std::sort(values.begin(), values.end(), [](const Measure &a, const Measure &b) { return a.seconds < b.seconds; });
    return values[values.size() / 2];
}

// The median of a / b taken run by run: on a machine whose speed drifts
// between runs, scans of one run are slowed alike, so their ratio holds
// better than the ratio of two medians.
double medianRatio(const std::vector<Measure> &a, const std::vector<Measure> &b)
{
    std::vector<double> ratios;
    for (std::size_t run = 0; run < a.size(); ++run)
        ratios.push_back(a[run].seconds / b[run].seconds);
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

std::uintmax_t storeBytes(const std::string &store)
{
    std::uintmax_t bytes = 0;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(store + suffix, error);
        bytes += error ? 0 : size;
    }
    return bytes;
}

void removeStore(const std::string &store)
{
    for (const char *suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(store + suffix);
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string folder =
        argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "dupfinder-storebench").string();
    const std::string store = folder + ".sqlite";
    std::fprintf(stderr, "%d pictures in %s (made once) ...\n", kPictures, folder.c_str());
    bench::makePictures(folder, collection());

    std::vector<Measure> coldWithout, coldWith, warm;
    for (int run = 0; run < runs; ++run) {
        // Alternates which cold scan runs first, so that neither always meets
        // the other's leftovers (page cache, machine load).
        const bool withoutFirst = run % 2 == 0;
        if (withoutFirst)
            coldWithout.push_back(scanInChild(argc, argv, folder, {}));
        removeStore(store);
        coldWith.push_back(scanInChild(argc, argv, folder, store));
        warm.push_back(scanInChild(argc, argv, folder, store));
        if (!withoutFirst)
            coldWithout.push_back(scanInChild(argc, argv, folder, {}));
        std::fprintf(stderr, "run %d: cold %.2f s, cold with store %.2f s, warm %.3f s\n", run + 1,
                     coldWithout.back().seconds, coldWith.back().seconds, warm.back().seconds);
    }
    const Measure a = median(coldWithout), b = median(coldWith), c = median(warm);
    std::printf("%d pictures of %dx%d, median of %d runs\n", kPictures, kWidth, kHeight, runs);
    std::printf("  cold, no store     %8.3f s   peak %6ld MiB\n", a.seconds, a.peakKilobytes / 1024);
    std::printf("  cold, empty store  %8.3f s   peak %6ld MiB   %.3fx the cold scan (run by run %.3fx)\n", b.seconds,
                b.peakKilobytes / 1024, b.seconds / a.seconds, medianRatio(coldWith, coldWithout));
    std::printf("  warm               %8.3f s   peak %6ld MiB   %.1fx faster than the cold scan (run by run %.1fx)\n",
                c.seconds, c.peakKilobytes / 1024, a.seconds / c.seconds, medianRatio(coldWithout, warm));
    const std::uintmax_t bytes = storeBytes(store);
    std::printf("  store              %8.2f MiB, %.0f bytes per picture\n", bytes / 1048576.0,
                static_cast<double>(bytes) / kPictures);
    return EXIT_SUCCESS;
}
