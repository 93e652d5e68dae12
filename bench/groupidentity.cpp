// The grouping index must decide exactly as asking every group (or, for
// whole photos, every earlier picture). This program plants families of near
// copies and histogram look-alikes among unrelated pictures, in memory,
// groups the same records both ways and compares everything: the groups,
// their members in order, check marks and counters.
//
//   groupidentity [RECORDS] [SEED] [--unscreened] [--grouping rule|families]
//                 default 20000 records, seed 1, the grouping rule
//
// --unscreened compares with the index testing every member without its
// screen (itself compared with the plain rule at smaller sizes) instead of
// the plain rule, which takes hours at 200,000 pictures.

#include "BenchPictures.h"
#include "BenchRecords.h"
#include "engine/EngSimilarContext.h"

#include <QCoreApplication>

#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr int kJpegQuality = 85;

using Variant = std::function<gdImagePtr(gdImagePtr base, std::mt19937 &random)>;

// The copy is truecolor and independent of the base, so the caller destroys it separately.
gdImagePtr copyOf(gdImagePtr base)
{
    gdImagePtr copy = gdImageCreateTrueColor(gdImageSX(base), gdImageSY(base));
    gdImageCopy(copy, base, 0, 0, 0, 0, gdImageSX(base), gdImageSY(base));
    return copy;
}

// Builds a new picture of the base's size by asking for each pixel, row by row from the top left.
// That fixed order matters to callers drawing random numbers per pixel, since it keeps a seed's
// result repeatable. The caller destroys the result.
gdImagePtr mapped(gdImagePtr base, const std::function<int(int x, int y)> &pixel)
{
    gdImagePtr out = gdImageCreateTrueColor(gdImageSX(base), gdImageSY(base));
    for (int y = 0; y < gdImageSY(base); ++y)
        for (int x = 0; x < gdImageSX(base); ++x)
            out->tpixels[y][x] = pixel(x, y);
    return out;
}

// Adds the same amount to red, green and blue, clamping each to 0..255 so that none spills into
// its neighbour's bits: 250 raised by 12 becomes 255, not 262. The result is opaque, as the alpha
// is not carried over.
int shifted(int colour, int amount)
{
    const auto c = [amount](int v) { return std::clamp(v + amount, 0, 255); };
    return gdTrueColor(c(gdTrueColorGetRed(colour)), c(gdTrueColorGetGreen(colour)), c(gdTrueColorGetBlue(colour)));
}

// How family members differ from their first picture.
const std::vector<std::pair<const char *, Variant>> &variants()
{
    // Built once and picked from by a random index, so adding or reordering entries changes the
    // population that a given seed plants. Each entry returns a new picture and leaves the base as
    // it was, ready for the next family member.
    static const std::vector<std::pair<const char *, Variant>> all = {
        {"noise", [](gdImagePtr base, std::mt19937 &random) {
             // One draw per pixel, applied to all three channels, so the grain changes brightness
             // rather than tint.
             std::uniform_int_distribution<int> grain(-4, 4);
             return mapped(base, [&](int x, int y) { return shifted(base->tpixels[y][x], grain(random)); });
         }},
        {"bright", [](gdImagePtr base, std::mt19937 &) {
             return mapped(base, [&](int x, int y) { return shifted(base->tpixels[y][x], 12); });
         }},
        {"mirror", [](gdImagePtr base, std::mt19937 &) {
             // Column 0 takes column 95 of a base 96 wide, and so on across the row.
             return mapped(base, [&](int x, int y) { return base->tpixels[y][gdImageSX(base) - 1 - x]; });
         }},
        {"turned", [](gdImagePtr base, std::mt19937 &) {
             // Reversing both rows and columns is a half turn, which keeps the width and height:
             // the top left pixel comes from (95, 71).
             return mapped(base, [&](int x, int y) {
                 return base->tpixels[gdImageSY(base) - 1 - y][gdImageSX(base) - 1 - x];
             });
         }},
        {"small", [](gdImagePtr base, std::mt19937 &) {
             // Two thirds of 96 x 72 is exactly 64 x 48, so the proportions are kept and the size
             // alone changes.
             gdImagePtr out = gdImageCreateTrueColor(kWidth * 2 / 3, kHeight * 2 / 3);
             gdImageCopyResampled(out, base, 0, 0, 0, 0, gdImageSX(out), gdImageSY(out), gdImageSX(base),
                                  gdImageSY(base));
             return out;
         }},
        {"copy", [](gdImagePtr base, std::mt19937 &) { return copyOf(base); }},
    };
    return all;
}

// A JPEG member goes through the encoder and back, as a file would.
gdImagePtr throughJpeg(gdImagePtr picture)
{
    // Takes over the picture it is given and returns another in its place, so callers must replace
    // their pointer with the result. The encoded bytes were allocated by gd and go back through
    // gdFree.
    int size = 0;
    void *bytes = gdImageJpegPtr(picture, &size, kJpegQuality);
    gdImagePtr decoded = gdImageCreateFromJpegPtr(size, bytes);
    gdFree(bytes);
    gdImageDestroy(picture);
    return decoded;
}

// Families of one to six pictures until `count` records exist, in a seeded
// random order; about a third of the families are lone pictures.
std::vector<std::shared_ptr<EngImageSignature>> plantPopulation(EngSimilarContext &context, int count,
                                                                unsigned seed)
{
    // This one generator drives the family sizes, variants, formats, grain and final shuffle. Any
    // added, removed or reordered draw therefore changes everything planted after it for the same
    // seed.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> familySize(1, 6), variant(0, static_cast<int>(variants().size()) - 1),
        format(0, 3);
    std::vector<std::shared_ptr<EngImageSignature>> records;
    for (unsigned family = 0; static_cast<int>(records.size()) < count; ++family) {
        // Gives every family its own scene number. Seed 1 starts at 1000003 and seed 2 at 2000006,
        // so neighbouring seeds share no scenes until a run needs more than a million families.
        gdImagePtr base = bench::makeScene(kWidth, kHeight, seed * 1000003u + family);
        // Cuts the last family to what is still wanted: with 19998 of 20000 records made, a drawn
        // size of 5 becomes 2. A picture that cannot be signed adds no record, and further
        // families make up for it.
        const int size = std::min(familySize(random), count - static_cast<int>(records.size()));
        for (int member = 0; member < size; ++member) {
            const auto &[name, make] = variants()[static_cast<std::size_t>(variant(random))];
            // The first member is a plain copy of the base. A variant is drawn for it all the same
            // and appears in its file name.
            gdImagePtr picture = member == 0 ? copyOf(base) : make(base, random);
            // One of four equally likely values, so about a quarter of the pictures go through
            // JPEG.
            const bool jpeg = format(random) == 0;
            if (jpeg)
                picture = throughJpeg(picture);
            const std::string file =
                "f" + std::to_string(family) + "-" + std::to_string(member) + "-" + name + (jpeg ? ".jpg" : ".png");
            // The record keeps the signature, histogram and resolution rather than the pixels, so
            // the picture can be destroyed straight after.
            if (auto record = bench::recordOfPicture(picture, QString::fromStdString(file), context.context()))
                records.push_back(record);
            gdImageDestroy(picture);
        }
        gdImageDestroy(base);
    }
    // Scatters relatives through the sequence, so that groups have to be found again among many
    // unrelated pictures instead of growing from consecutive ones.
    std::shuffle(records.begin(), records.end(), random);
    return records;
}

// A snapshot of one grouping run. Groups and counters are compared between runs, the order of
// groups and members included; the time is just reported.
struct Outcome {
    std::vector<std::vector<std::string>> groups; // names, "*" before a checked one
    std::uint64_t similar = 0, total = 0;
    double seconds = 0;
};

// Indexed uses the index with its screen, Unscreened the index without it, and Plain turns indexed
// grouping off.
enum class Rule { Indexed, Unscreened, Plain };

// Groups the records from scratch under one rule. Both runs share the context and the record
// objects, so whatever a run depends on is set again here and the result object is new each time.
Outcome group(EngSimilarContext &context, const std::vector<std::shared_ptr<EngImageSignature>> &records, Rule rule)
{
    context.setIndexedGrouping(rule != Rule::Plain);
    // Check marks live in the shared records, so those left by an earlier run must be cleared or
    // they would show up in this one's outcome.
    for (const auto &record : records)
        record->setFlagSelected(false);
    auto result = std::make_shared<EngSimilarResult>();
    EngGroupIndex &index = context.grouping() == EngSimilarContext::Grouping::WholePhotos
        ? result->wholePhotos().index()
        : result->groupIndex();
    // Done before the first record is handed over, so that the whole run goes unscreened.
    if (rule != Rule::Indexed)
        index.screenFrom(std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    // The indexed run gets its records in batches, the last one possibly shorter, while the
    // reference runs get them singly. Matching results therefore also show that batching changes
    // nothing.
    if (rule == Rule::Indexed) { // as a scan hands over the records made ahead
        constexpr std::size_t kTogether = EngSimilarContext::kGroupedTogether;
        for (std::size_t first = 0; first < records.size(); first += kTogether)
            context.collectionSimilarResult_withImageSignatures(
                result, {records.begin() + static_cast<std::ptrdiff_t>(first),
                         records.begin() + static_cast<std::ptrdiff_t>(std::min(records.size(), first + kTogether))});
    } else {
        for (const auto &record : records)
            context.collectionSimilarResult_withImageSignature(result, record);
    }
    // Has to come before the groups are read, and counts towards the measured time.
    context.finishGrouping(result);
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto &g : result->arrayOfSimilarImages()) {
        // Names and marks are copied out as text because the next run resets the marks on these
        // same records. A checked image reads like "*f3-1-noise.png".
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
    std::vector<std::string> numbers;
    bool unscreened = false, wholePhotos = false;
    for (int i = 1; i < argc; ++i) {
        // Switches may stand anywhere; what remains is read by position, the count first and then
        // the seed. A grouping value other than "families" selects the grouping rule.
        if (std::string(argv[i]) == "--unscreened")
            unscreened = true;
        else if (std::string(argv[i]) == "--grouping" && i + 1 < argc)
            wholePhotos = std::string(argv[++i]) == "families";
        else
            numbers.emplace_back(argv[i]);
    }
    const int count = numbers.size() > 0 ? std::atoi(numbers[0].c_str()) : 20000;
    const unsigned seed = numbers.size() > 1 ? static_cast<unsigned>(std::atoi(numbers[1].c_str())) : 1;
    std::fprintf(stderr, "planting %d pictures ...\n", count);
    auto context = std::make_shared<EngSimilarContext>();
    context->setContextOptions();
    // Set once ahead of both runs, since group() looks at it to choose which index to configure.
    context->setGrouping(wholePhotos ? EngSimilarContext::Grouping::WholePhotos : EngSimilarContext::Grouping::AsFound);
    const auto records = plantPopulation(*context, count, seed);

    const Outcome indexed = group(*context, records, Rule::Indexed);
    const Outcome reference = group(*context, records, unscreened ? Rule::Unscreened : Rule::Plain);
    std::size_t largest = 0, multi = 0;
    for (const auto &g : reference.groups) {
        largest = std::max(largest, g.size());
        multi += g.size() > 1 ? 1 : 0;
    }
    // Vector equality makes this strict: the same groups in another order, or one differing check
    // mark, counts as a difference.
    const bool same = indexed.groups == reference.groups && indexed.similar == reference.similar
        && indexed.total == reference.total;
    std::printf("%zu records, %zu groups (%zu of two or more, largest %zu), similar %lu total %lu\n", records.size(),
                reference.groups.size(), multi, largest, static_cast<unsigned long>(reference.similar),
                static_cast<unsigned long>(reference.total));
    std::printf("indexed %.2f s, %s %.2f s, results %s\n", indexed.seconds, unscreened ? "unscreened index" : "plain",
                reference.seconds, same ? "identical" : "DIFFERENT");
    // The exit status carries the verdict, so a script can rely on it without reading the output.
    return same ? EXIT_SUCCESS : EXIT_FAILURE;
}
