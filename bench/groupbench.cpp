// The grouping rule alone, on records of distinct pictures made in memory
// (as a warm rescan gets them from the signature store): how its cost and
// memory grow with the number of pictures.
//
//   groupbench [--plain | --unscreened] [SIZE...]      default 100000 200000 500000
//
// --plain asks every group (the reference rule); --unscreened gives every
// member of the index the exact tests, without the screen before them. A
// million takes long: pass 1000000 to include it. Seconds are wall-clock
// time; "cpu s" counts every core, and tells the cost on a machine others
// share. "screened" counts members the screen looked at, "tested" those given
// the exact tests.

#include "BenchPictures.h"
#include "BenchRecords.h"
#include "engine/EngSimilarContext.h"

#include <QCoreApplication>

#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr double kKibibyte = 1024;
constexpr double kMebibyte = 1024 * 1024;

using Records = std::vector<std::shared_ptr<EngImageSignature>>;

// One distinct scene per record, signed on every core.
Records makeRecords(EngSimilarContext &context, std::size_t count)
{
    Records records(count);
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            const SigContext_ signing = *context.context();
            for (std::size_t i = worker; i < count; i += workers) {
                gdImagePtr scene = bench::makeScene(kWidth, kHeight, static_cast<unsigned>(i) + 1);
                records[i] = bench::recordOfPicture(scene, QString::number(i) + QStringLiteral(".png"), &signing);
                gdImageDestroy(scene);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::erase(records, nullptr);
    return records;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::size_t> sizes;
    bool plain = false, unscreened = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--plain")
            plain = true;
        else if (argument == "--unscreened")
            unscreened = true;
        else
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty())
        sizes = {100000, 200000, 500000};
    auto context = std::make_shared<EngSimilarContext>();
    context->setContextOptions();
    context->setIndexedGrouping(!plain);

    const std::size_t largest = *std::max_element(sizes.begin(), sizes.end());
    std::fprintf(stderr, "making %zu records ...\n", largest);
    const double before = bench::memoryUse().present;
    const auto makingStart = std::chrono::steady_clock::now();
    const Records records = makeRecords(*context, largest);
    const double making = std::chrono::duration<double>(std::chrono::steady_clock::now() - makingStart).count();
    const double recordBytes = (bench::memoryUse().present - before) / static_cast<double>(records.size());
    std::printf("%zu records made in %.1f s, %.0f bytes each in memory\n", records.size(), making, recordBytes);

    std::printf("%s grouping\n", plain ? "plain" : unscreened ? "unscreened index" : "indexed");
    std::printf("%8s %8s %10s %10s %16s %16s %16s %14s %12s\n", "records", "groups", "seconds", "cpu s", "groups asked",
                "members screened", "members tested", "index B/pic", "KiB/pic");
    for (std::size_t size : sizes) {
        size = std::min(size, records.size());
        auto result = std::make_shared<EngSimilarResult>();
        if (unscreened)
            result->groupIndex().screenFrom(std::nullopt);
        double asked = 0;
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        // As a warm rescan gets them: many records made at once.
        for (std::size_t i = 0; i < size; i += EngSimilarContext::kGroupedTogether) {
            const std::size_t end = std::min(size, i + EngSimilarContext::kGroupedTogether);
            const Records together(records.begin() + static_cast<std::ptrdiff_t>(i),
                                   records.begin() + static_cast<std::ptrdiff_t>(end));
            for (std::size_t k = 0; k < together.size(); ++k) {
                if (plain) // every group is asked when the picture opens a new one
                    asked += static_cast<double>(result->numberOfGroups() + k);
                together[k]->setFlagSelected(false);
            }
            context->collectionSimilarResult_withImageSignatures(result, together);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const EngGroupIndex &index = result->groupIndex();
        const EngGroupIndex::Tally tally = index.tally();
        if (!plain)
            asked = static_cast<double>(tally.asked);
        const double indexBytes = static_cast<double>(index.memoryUse()) / static_cast<double>(size);
        std::printf("%8zu %8zu %10.2f %10.2f %16.0f %16.0f %16.0f %14.0f %12.2f\n", size, result->numberOfGroups(),
                    seconds, cpuSeconds, asked, static_cast<double>(tally.screened),
                    plain ? asked : static_cast<double>(tally.tested), indexBytes,
                    (recordBytes + indexBytes) / kKibibyte);
        std::fflush(stdout);
    }
    std::printf("peak memory %.0f MiB\n", bench::memoryUse().peak / kMebibyte);
    return EXIT_SUCCESS;
}
