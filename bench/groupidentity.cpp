// The grouping index must decide exactly as asking every group. This program
// plants families of near copies and histogram look-alikes among unrelated
// pictures, groups the same records both ways and compares everything: the
// groups, their members in order, check marks and counters.
//
//   groupidentity [RECORDS] [SEED]      default 20000 records, seed 1

#include "BenchPictures.h"
#include "engine/EngSimilarContext.h"

#include <QCoreApplication>

#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr int kJpegQuality = 85;

using Variant = std::function<gdImagePtr(gdImagePtr base, std::mt19937 &random)>;

gdImagePtr copyOf(gdImagePtr base)
{
    gdImagePtr copy = gdImageCreateTrueColor(gdImageSX(base), gdImageSY(base));
    gdImageCopy(copy, base, 0, 0, 0, 0, gdImageSX(base), gdImageSY(base));
    return copy;
}

gdImagePtr mapped(gdImagePtr base, const std::function<int(int x, int y)> &pixel)
{
    gdImagePtr out = gdImageCreateTrueColor(gdImageSX(base), gdImageSY(base));
    for (int y = 0; y < gdImageSY(base); ++y)
        for (int x = 0; x < gdImageSX(base); ++x)
            out->tpixels[y][x] = pixel(x, y);
    return out;
}

int shifted(int colour, int amount)
{
    const auto c = [amount](int v) { return std::clamp(v + amount, 0, 255); };
    return gdTrueColor(c(gdTrueColorGetRed(colour)), c(gdTrueColorGetGreen(colour)), c(gdTrueColorGetBlue(colour)));
}

// How family members differ from their first picture.
const std::vector<std::pair<const char *, Variant>> &variants()
{
    static const std::vector<std::pair<const char *, Variant>> all = {
        {"noise", [](gdImagePtr base, std::mt19937 &random) {
             std::uniform_int_distribution<int> grain(-4, 4);
             return mapped(base, [&](int x, int y) { return shifted(base->tpixels[y][x], grain(random)); });
         }},
        {"bright", [](gdImagePtr base, std::mt19937 &) {
             return mapped(base, [&](int x, int y) { return shifted(base->tpixels[y][x], 12); });
         }},
        {"mirror", [](gdImagePtr base, std::mt19937 &) {
             return mapped(base, [&](int x, int y) { return base->tpixels[y][gdImageSX(base) - 1 - x]; });
         }},
        {"turned", [](gdImagePtr base, std::mt19937 &) {
             return mapped(base, [&](int x, int y) {
                 return base->tpixels[gdImageSY(base) - 1 - y][gdImageSX(base) - 1 - x];
             });
         }},
        {"small", [](gdImagePtr base, std::mt19937 &) {
             gdImagePtr out = gdImageCreateTrueColor(kWidth * 2 / 3, kHeight * 2 / 3);
             gdImageCopyResampled(out, base, 0, 0, 0, 0, gdImageSX(out), gdImageSY(out), gdImageSX(base),
                                  gdImageSY(base));
             return out;
         }},
        {"copy", [](gdImagePtr base, std::mt19937 &) { return copyOf(base); }},
    };
    return all;
}

void save(gdImagePtr image, const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (path.ends_with(".jpg"))
        gdImageJpeg(image, file, kJpegQuality);
    else
        gdImagePng(image, file);
    std::fclose(file);
}

// Families of one to six pictures until `count` pictures exist, in a seeded
// random order; about a third of the families are lone pictures.
std::vector<std::string> plantPopulation(const std::filesystem::path &folder, int count, unsigned seed)
{
    std::filesystem::create_directories(folder);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> familySize(1, 6), variant(0, static_cast<int>(variants().size()) - 1),
        format(0, 3);
    std::vector<std::string> paths;
    for (unsigned family = 0; static_cast<int>(paths.size()) < count; ++family) {
        gdImagePtr base = bench::makeScene(kWidth, kHeight, seed * 1000003u + family);
        const int size = std::min(familySize(random), count - static_cast<int>(paths.size()));
        for (int member = 0; member < size; ++member) {
            const auto &[name, make] = variants()[static_cast<std::size_t>(variant(random))];
            gdImagePtr picture = member == 0 ? copyOf(base) : make(base, random);
            const std::string path = (folder / ("f" + std::to_string(family) + "-" + std::to_string(member) + "-"
                                                + name + (format(random) == 0 ? ".jpg" : ".png")))
                                         .string();
            if (!std::filesystem::exists(path))
                save(picture, path);
            gdImageDestroy(picture);
            paths.push_back(path);
        }
        gdImageDestroy(base);
    }
    std::shuffle(paths.begin(), paths.end(), random);
    return paths;
}

struct Outcome {
    std::vector<std::vector<std::string>> groups; // names, "*" before a checked one
    std::uint64_t similar = 0, total = 0;
    double seconds = 0;
};

Outcome group(EngSimilarContext &context, const std::vector<std::shared_ptr<EngImageSignature>> &records,
              bool indexed)
{
    context.setIndexedGrouping(indexed);
    for (const auto &record : records)
        record->setFlagSelected(false);
    auto result = std::make_shared<EngSimilarResult>();
    const auto start = std::chrono::steady_clock::now();
    for (const auto &record : records)
        context.collectionSimilarResult_withImageSignature(result, record);
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto &g : result->arrayOfSimilarImages()) {
        std::vector<std::string> names;
        for (std::uint64_t i = 0; i < g->numberOfImages(); ++i) {
            const auto image = g->imageAtIndex(i);
            names.push_back((image->flagSelected() ? "*" : "") + image->filename().toStdString());
        }
        outcome.groups.push_back(names);
    }
    outcome.similar = result->numberOfSimilarImages();
    outcome.total = result->numberOfTotalImages();
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
    const auto folder = std::filesystem::temp_directory_path() / ("dupfinder-groupidentity-" + std::to_string(seed));
    std::fprintf(stderr, "planting %d pictures in %s ...\n", count, folder.c_str());
    auto context = std::make_shared<EngSimilarContext>();
    context->setContextOptions();
    std::vector<std::shared_ptr<EngImageSignature>> records;
    for (const std::string &path : plantPopulation(folder, count, seed))
        if (auto record = EngImageSignature::initWithPathFile_withContext(QString::fromStdString(path), context->context()))
            records.push_back(record);

    const Outcome indexed = group(*context, records, true);
    const Outcome plain = group(*context, records, false);
    std::size_t largest = 0, multi = 0;
    for (const auto &g : plain.groups) {
        largest = std::max(largest, g.size());
        multi += g.size() > 1 ? 1 : 0;
    }
    const bool same = indexed.groups == plain.groups && indexed.similar == plain.similar && indexed.total == plain.total;
    std::printf("%zu records, %zu groups (%zu of two or more, largest %zu), similar %lu total %lu\n", records.size(),
                plain.groups.size(), multi, largest, static_cast<unsigned long>(plain.similar),
                static_cast<unsigned long>(plain.total));
    std::printf("indexed %.2f s, plain %.2f s, results %s\n", indexed.seconds, plain.seconds,
                same ? "identical" : "DIFFERENT");
    return same ? EXIT_SUCCESS : EXIT_FAILURE;
}
