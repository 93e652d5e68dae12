// The grouping rule alone, on records of distinct pictures: how its cost grows
// with the number of records.
//
//   groupbench [--plain] [SIZE...]      default 5000 10000 20000
//
// --plain asks every group (the reference rule) instead of the index.

#include "BenchPictures.h"
#include "engine/EngSimilarContext.h"

#include <QCoreApplication>
#include <QDir>

#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;

void writeDistinctPicture(const std::string &path, unsigned seed)
{
    gdImagePtr image = bench::makeScene(kWidth, kHeight, seed);
    FILE *file = std::fopen(path.c_str(), "wb");
    gdImagePng(image, file);
    std::fclose(file);
    gdImageDestroy(image);
}

std::vector<std::shared_ptr<EngImageSignature>> makeRecords(EngSimilarContext &context, int count)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dupfinder-groupbench-scenes";
    std::filesystem::create_directories(folder);
    std::vector<std::shared_ptr<EngImageSignature>> records;
    for (int i = 0; i < count; ++i) {
        const std::string path = (folder / (std::to_string(i) + ".png")).string();
        if (!std::filesystem::exists(path))
            writeDistinctPicture(path, static_cast<unsigned>(i) + 1);
        if (auto record = EngImageSignature::initWithPathFile_withContext(QString::fromStdString(path), context.context()))
            records.push_back(record);
    }
    return records;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    bool plain = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--plain")
            plain = true;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {5000, 10000, 20000};
    auto context = std::make_shared<EngSimilarContext>();
    context->setContextOptions();
    context->setIndexedGrouping(!plain);
    std::fprintf(stderr, "making %d records ...\n", *std::max_element(sizes.begin(), sizes.end()));
    const auto records = makeRecords(*context, *std::max_element(sizes.begin(), sizes.end()));

    std::printf("%s grouping\n", plain ? "plain" : "indexed");
    std::printf("%8s %8s %12s %16s %18s\n", "records", "groups", "seconds", "groups asked", "asked per second");
    for (int size : sizes) {
        auto result = std::make_shared<EngSimilarResult>();
        double asked = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < size && i < static_cast<int>(records.size()); ++i) {
            // Every group is asked when the picture opens a new one; a join
            // stops earlier, so this is exact for distinct pictures.
            asked += static_cast<double>(result->numberOfGroups());
            records[i]->setFlagSelected(false);
            context->collectionSimilarResult_withImageSignature(result, records[i]);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%8d %8zu %12.2f %16.0f %18.0f\n", size, result->numberOfGroups(), seconds, asked,
                    asked / seconds);
        std::fflush(stdout);
    }
    return EXIT_SUCCESS;
}
