// The groupings alone, on records of distinct pictures made in memory (as a
// warm rescan gets them from the signature store): how their cost and memory
// grow with the number of pictures, the grouping rule's and the whole
// photos', one after the other at each size.
//
//   groupbench [--plain | --unscreened] [--grouping rule|families] [SIZE...]
//              default: both groupings, 100000 200000 500000
//
// --plain asks every group (the reference rule); --unscreened gives every
// member of the index the exact tests, without the screen before them. A
// million takes long: pass 1000000 to include it. Seconds are wall-clock
// time; "cpu s" counts every core, and tells the cost on a machine others
// share. "screened" counts members the screen looked at, "tested" those given
// the exact tests; "blocks" counts the screen's blocks of 32 members looked
// at for a picture, and "read on" the share of them that the screen read past
// its first stage (the rest it ruled out from their first codes).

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

// What grouping `size` records cost.
struct Figures {
    std::size_t groups = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    double asked = 0;
    EngGroupIndex::Tally tally;
    double indexBytes = 0;
};

Figures group(EngSimilarContext &context, const Records &records, std::size_t size, bool plain, bool unscreened)
{
    const bool wholePhotos = context.grouping() == EngSimilarContext::Grouping::WholePhotos;
    auto result = std::make_shared<EngSimilarResult>();
    EngGroupIndex &index = wholePhotos ? result->wholePhotos().index() : result->groupIndex();
    if (unscreened)
        index.screenFrom(std::nullopt);
    Figures figures;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    // As a warm rescan gets them: many records made at once.
    for (std::size_t i = 0; i < size; i += EngSimilarContext::kGroupedTogether) {
        const std::size_t end = std::min(size, i + EngSimilarContext::kGroupedTogether);
        const Records together(records.begin() + static_cast<std::ptrdiff_t>(i),
                               records.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::size_t k = 0; k < together.size(); ++k) {
            if (plain) // every group, or every earlier picture, is asked
                figures.asked += static_cast<double>((wholePhotos ? i : result->numberOfGroups()) + k);
            together[k]->setFlagSelected(false);
        }
        context.collectionSimilarResult_withImageSignatures(result, together);
    }
    // The whole photos' index goes once their groups are made.
    figures.tally = index.tally();
    figures.indexBytes = static_cast<double>(index.memoryUse()) / static_cast<double>(size);
    context.finishGrouping(result);
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    figures.groups = result->numberOfGroups();
    if (!plain)
        figures.asked = static_cast<double>(figures.tally.asked);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::size_t> sizes;
    bool plain = false, unscreened = false;
    std::vector<EngSimilarContext::Grouping> groupings = {EngSimilarContext::Grouping::AsFound,
                                                          EngSimilarContext::Grouping::WholePhotos};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--plain")
            plain = true;
        else if (argument == "--unscreened")
            unscreened = true;
        else if (argument == "--grouping" && i + 1 < argc)
            groupings = {std::string(argv[++i]) == "families" ? EngSimilarContext::Grouping::WholePhotos
                                                              : EngSimilarContext::Grouping::AsFound};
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

    std::printf("%s search\n", plain ? "plain" : unscreened ? "unscreened index" : "indexed");
    std::printf("%-9s %8s %8s %10s %10s %16s %16s %16s %14s %8s %14s %12s\n", "grouping", "records", "groups",
                "seconds", "cpu s", "groups asked", "members screened", "members tested", "blocks", "read on",
                "index B/pic", "KiB/pic");
    for (std::size_t size : sizes) {
        size = std::min(size, records.size());
        for (const EngSimilarContext::Grouping grouping : groupings) {
            context->setGrouping(grouping);
            const Figures figures = group(*context, records, size, plain, unscreened);
            const double blocks = static_cast<double>(figures.tally.blocksScreened);
            const double readOn = blocks > 0 ? static_cast<double>(figures.tally.blocksReadOn) / blocks : 0;
            std::printf("%-9s %8zu %8zu %10.2f %10.2f %16.0f %16.0f %16.0f %14.0f %7.1f%% %14.0f %12.2f\n",
                        grouping == EngSimilarContext::Grouping::WholePhotos ? "families" : "rule", size,
                        figures.groups, figures.seconds, figures.cpuSeconds, figures.asked,
                        static_cast<double>(figures.tally.screened),
                        plain ? figures.asked : static_cast<double>(figures.tally.tested), blocks, 100 * readOn,
                        figures.indexBytes, (recordBytes + figures.indexBytes) / kKibibyte);
            std::fflush(stdout);
        }
    }
    std::printf("peak memory %.0f MiB\n", bench::memoryUse().peak / kMebibyte);
    return EXIT_SUCCESS;
}
