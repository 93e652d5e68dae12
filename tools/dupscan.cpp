// Scans folders the way the application does and prints the groups:
//
//   dupscan [--level L] [--recursive] [--progress] [--look-ahead N] [--plain-grouping]
//           [--no-store | --store FILE] FOLDER...
//
// One line per group, in the order the groups were made: its pictures' paths
// in order of addition, separated by tabs, "*" before a checked one. Then
// "similar N total M". Timing (and progress) go to standard error.
// --plain-grouping asks every group about every picture instead of the
// grouping index (the two must print the same). Records are kept between runs
// in the application's signature store, or in FILE; --no-store signs every
// picture afresh and keeps nothing.

#include "engine/EngSimilarContext.h"
#include "platform/PictureMemory.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Options {
    double level = EngSimilarContext::kDefaultSimilarLevel;
    bool recursive = false;
    bool progress = false;
    int lookAhead = EngSimilarContext::defaultLookAhead();
    bool plainGrouping = false;
    bool useStore = true;
    QString storeLocation = EngSignatureStore::defaultLocation();
    QStringList folders;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: dupscan [--level L] [--recursive] [--progress] [--look-ahead N] [--plain-grouping]\n"
                 "               [--no-store | --store FILE] FOLDER...\n");
    return 2;
}

bool parse(int argc, char **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--level") == 0 && hasValue)
            options->level = std::strtod(argv[++i], nullptr);
        else if (std::strcmp(argument, "--look-ahead") == 0 && hasValue)
            options->lookAhead = std::atoi(argv[++i]);
        else if (std::strcmp(argument, "--store") == 0 && hasValue)
            options->storeLocation = platform::pathFromBytes(argv[++i]);
        else if (std::strcmp(argument, "--no-store") == 0)
            options->useStore = false;
        else if (std::strcmp(argument, "--recursive") == 0)
            options->recursive = true;
        else if (std::strcmp(argument, "--progress") == 0)
            options->progress = true;
        else if (std::strcmp(argument, "--plain-grouping") == 0)
            options->plainGrouping = true;
        else if (std::strncmp(argument, "--", 2) == 0)
            return false;
        else
            options->folders.append(platform::pathFromBytes(argument));
    }
    return !options->folders.isEmpty();
}

void printGroups(const EngSimilarResult &result)
{
    for (const auto &group : result.arrayOfSimilarImages()) {
        QByteArray line;
        for (std::uint64_t i = 0; i < group->numberOfImages(); ++i) {
            const auto image = group->imageAtIndex(i);
            if (i > 0)
                line += '\t';
            if (image->flagSelected())
                line += '*';
            line += platform::pathToBytes(image->pathfile());
        }
        std::printf("%s\n", line.constData());
    }
    std::printf("similar %lu total %lu\n", static_cast<unsigned long>(result.numberOfSimilarImages()),
                static_cast<unsigned long>(result.numberOfTotalImages()));
}

// Prints the result when the scan completes, then ends the event loop.
class Printer : public EngSimilarContextDelegate {
public:
    explicit Printer(const QElapsedTimer &timer) : _timer(timer) {}

    void similarContext_completeWithResult(EngSimilarContext *context, const std::shared_ptr<EngSimilarResult> &result) override
    {
        const double seconds = _timer.elapsed() / 1000.0;
        printGroups(*result);
        std::fprintf(stderr, "scanned %lu pictures in %.2f s (%.1f per second)\n",
                     static_cast<unsigned long>(result->numberOfTotalImages()), seconds,
                     seconds > 0 ? result->numberOfTotalImages() / seconds : 0.0);
        if (const auto &store = context->signatureStore())
            std::fprintf(stderr, "%lu records from the store\n", static_cast<unsigned long>(store->reusedRecords()));
        QCoreApplication::quit();
    }

private:
    const QElapsedTimer &_timer;
};

} // namespace

int main(int argc, char **argv)
{
    platform::keepPictureMemoryForReuse();
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(argc, argv, &options))
        return usage();
    auto context = std::make_shared<EngSimilarContext>();
    context->setSimilarLevel(options.level);
    context->setLookAhead(options.lookAhead);
    context->setIndexedGrouping(!options.plainGrouping);
    if (options.useStore)
        context->setSignatureStore(std::make_shared<EngSignatureStore>(options.storeLocation));
    QElapsedTimer timer;
    timer.start();
    Printer printer(timer);
    context->setDelegate(&printer);
    unsigned long examined = 0;
    EngSimilarContext::ProgressCallback progress;
    if (options.progress) {
        progress = [&examined](const std::shared_ptr<EngSimilarResult> &result) {
            std::fprintf(stderr, "\r%lu examined, %lu similar in %lu", ++examined,
                         static_cast<unsigned long>(result->numberOfSimilarImages()),
                         static_cast<unsigned long>(result->numberOfTotalImages()));
        };
    }
    context->findSimilarImagesAtFolders_withProcess_recursive(options.folders, progress, options.recursive);
    const int status = app.exec();
    if (options.progress)
        std::fprintf(stderr, "\n");
    return status;
}
