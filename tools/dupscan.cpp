// Scans folders the way the application does and prints the groups:
//
//   dupscan [--level L] [--recursive] [--progress] [--look-ahead N] [--plain-grouping]
//           [--grouping families|rule] [--keep best|first] [--no-store | --store FILE] [--json]
//           [--exclude PATTERN]... [--exclude-hidden] [--] FOLDER...
//
// One line per group, in the order the groups were made: its pictures' paths
// in order of addition, separated by tabs, "*" before a checked one. Then
// "similar N total M". In paths a tab is written \t, a newline \n, a
// backslash \\ and a leading "*" \*, so every line can be split back.
// Numbers are written with a dot whatever the locale; a level outside 0 to 1
// is an error. What the scan skipped, with
// why, timing and progress go to standard error. "--" ends the options. A
// FOLDER that is not a readable folder is an error (status 2).
// --grouping families makes whole photos the groups (pictures linked by a
// chain of alike pairs, ordered by their first picture found); the default,
// rule, is the grouping rule, each picture joining the newest group that
// accepts it. The check marks are the grouping's own; --keep prints those the
// application shows after a scan: the best copy, or the first found, kept and
// the pictures alike with it checked.
// --plain-grouping asks every group about every picture instead of the
// grouping index (the two must print the same). Records are kept between runs
// in the application's signature store, or in FILE; --no-store signs every
// picture afresh and keeps nothing.
// --json prints the groups of two pictures or more as the application's
// File › Export Results… writes them instead (docs/results-schema.json):
// paths as JSON strings, with the exact bytes of one that is not UTF-8.
// --exclude passes over the sub-folders whose full path matches the glob
// PATTERN (`*` spans "/" too, case-sensitive, as in the application's
// Excluded Folders); it may be given several times, and a pattern that does
// not parse is an error. Hidden sub-folders are scanned, as they always were
// here, unless --exclude-hidden (the application passes them over by
// default). Each folder passed over is told with the scan's report.

#include "CommandLineNumbers.h"
#include "engine/EngBestCopy.h"
#include "engine/EngResultsDocument.h"
#include "engine/EngSimilarContext.h"
#include "platform/Folder.h"
#include "platform/PictureMemory.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Which check marks are printed.
enum class Marks { GroupingRule, BestCopy, FirstFound };

struct Options {
    double level = EngSimilarContext::kDefaultSimilarLevel;
    bool recursive = false;
    bool progress = false;
    int lookAhead = EngSimilarContext::defaultLookAhead();
    bool plainGrouping = false;
    EngSimilarContext::Grouping grouping = EngSimilarContext::Grouping::AsFound;
    Marks marks = Marks::GroupingRule;
    bool useStore = true;
    bool json = false;
    QString storeLocation = EngSignatureStore::defaultLocation();
    QStringList excluded;
    bool includeHidden = true;
    QStringList folders;
};

constexpr int kUsageError = 2;

int usage()
{
    std::fprintf(stderr,
                 "usage: dupscan [--level L] [--recursive] [--progress] [--look-ahead N] [--plain-grouping]\n"
                 "               [--grouping families|rule] [--keep best|first] [--no-store | --store FILE]\n"
                 "               [--json] [--exclude PATTERN]... [--exclude-hidden] [--] FOLDER...\n"
                 "Prints one line per group, paths separated by tabs, \"*\" before a checked one; in paths a tab\n"
                 "is written \\t, a newline \\n and a backslash \\\\. --json prints the groups as JSON instead.\n");
    return kUsageError;
}

// A path as one field of a tab-separated line. A leading "*" is escaped too:
// unescaped, it would read as a check mark.
QByteArray escaped(const QString &path)
{
    QByteArray field;
    const QByteArray bytes = platform::pathToBytes(path);
    if (bytes.startsWith('*'))
        field += '\\';
    for (const char byte : bytes) {
        switch (byte) {
        case '\t':
            field += "\\t";
            break;
        case '\n':
            field += "\\n";
            break;
        case '\\':
            field += "\\\\";
            break;
        default:
            field += byte;
        }
    }
    return field;
}

// Every folder argument must be a folder that can be read; says which is not.
bool foldersReadable(const QStringList &folders)
{
    bool readable = true;
    for (const QString &folder : folders) {
        const platform::Folder opened = platform::Folder::open(folder);
        if (!opened.isOpen() || !opened.entries()) {
            std::fprintf(stderr, "dupscan: %s: not a readable folder\n", escaped(folder).constData());
            readable = false;
        }
    }
    return readable;
}

bool parseLevel(const char *text, Options *options)
{
    const std::optional<double> level = commandline::levelFrom(text);
    if (!level) {
        std::fprintf(stderr, "dupscan: --level %s: not a number from 0 to 1 (written with a dot)\n", text);
        return false;
    }
    options->level = *level;
    return true;
}

bool parseLookAhead(const char *text, Options *options)
{
    const std::optional<int> depth = commandline::numberFrom<int>(text);
    if (!depth || *depth < 0) {
        std::fprintf(stderr, "dupscan: --look-ahead %s: not a whole number of files, 0 or more\n", text);
        return false;
    }
    options->lookAhead = *depth;
    return true;
}

bool parseExclusion(const char *text, Options *options)
{
    const QString pattern = platform::pathFromBytes(text);
    if (const std::optional<QString> error = EngFolderExclusions::patternError(pattern)) {
        std::fprintf(stderr, "dupscan: --exclude %s: %s\n", text, error->toLocal8Bit().constData());
        return false;
    }
    options->excluded.append(pattern);
    return true;
}

bool parse(int argc, char **argv, Options *options)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (optionsEnded)
            options->folders.append(platform::pathFromBytes(argument));
        else if (std::strcmp(argument, "--") == 0)
            optionsEnded = true;
        else if (std::strcmp(argument, "--level") == 0 && hasValue) {
            if (!parseLevel(argv[++i], options))
                return false;
        } else if (std::strcmp(argument, "--look-ahead") == 0 && hasValue) {
            if (!parseLookAhead(argv[++i], options))
                return false;
        }
        else if (std::strcmp(argument, "--keep") == 0 && hasValue) {
            const char *kept = argv[++i];
            if (std::strcmp(kept, "best") == 0)
                options->marks = Marks::BestCopy;
            else if (std::strcmp(kept, "first") == 0)
                options->marks = Marks::FirstFound;
            else
                return false;
        } else if (std::strcmp(argument, "--grouping") == 0 && hasValue) {
            const char *grouping = argv[++i];
            if (std::strcmp(grouping, "families") == 0)
                options->grouping = EngSimilarContext::Grouping::WholePhotos;
            else if (std::strcmp(grouping, "rule") == 0)
                options->grouping = EngSimilarContext::Grouping::AsFound;
            else
                return false;
        } else if (std::strcmp(argument, "--exclude") == 0 && hasValue) {
            if (!parseExclusion(argv[++i], options))
                return false;
        } else if (std::strcmp(argument, "--store") == 0 && hasValue)
            options->storeLocation = platform::pathFromBytes(argv[++i]);
        else if (std::strcmp(argument, "--no-store") == 0)
            options->useStore = false;
        else if (std::strcmp(argument, "--exclude-hidden") == 0)
            options->includeHidden = false;
        else if (std::strcmp(argument, "--recursive") == 0)
            options->recursive = true;
        else if (std::strcmp(argument, "--json") == 0)
            options->json = true;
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
            line += escaped(image->pathfile());
        }
        std::printf("%s\n", line.constData());
    }
    std::printf("similar %lu total %lu\n", static_cast<unsigned long>(result.numberOfSimilarImages()),
                static_cast<unsigned long>(result.numberOfTotalImages()));
}

void printDocument(const EngSimilarResult &result, const EngPairDecision &decision)
{
    const EngResultsDocument document(result.arrayOfSimilarImages(),
                                      [&decision](const EngImageSignature &image, const EngImageSignature &kept) {
                                          return decision.distance(image, kept);
                                      });
    const QByteArray json = document.json();
    std::fwrite(json.constData(), 1, json.size(), stdout);
}

void printScanReport(const EngScanReport &report)
{
    for (const EngScanReport::Entry &entry : report.entries())
        std::fprintf(stderr, "skipped %s: %s\n", escaped(entry.path).constData(), qPrintable(entry.reason));
}

// Prints the result when the scan completes, then ends the event loop.
class Printer : public EngSimilarContextDelegate {
public:
    Printer(const QElapsedTimer &timer, Marks marks, bool json) : _timer(timer), _marks(marks), _json(json) {}

    void similarContext_completeWithResult(EngSimilarContext *context, const std::shared_ptr<EngSimilarResult> &result) override
    {
        const double seconds = _timer.elapsed() / 1000.0;
        if (_marks != Marks::GroupingRule)
            EngBestCopy().markAfterScan(result->arrayOfSimilarImages(),
                                        _marks == Marks::FirstFound ? EngBestCopy::Kept::FirstFound
                                                                    : EngBestCopy::Kept::BestCopy,
                                        [context](const EngImageSignature &a, const EngImageSignature &b) {
                                            return context->picturesAlike(a, b);
                                        });
        if (_json)
            printDocument(*result, context->pairDecision());
        else
            printGroups(*result);
        printScanReport(result->scanReport());
        std::fprintf(stderr, "scanned %lu pictures in %.2f s (%.1f per second)\n",
                     static_cast<unsigned long>(result->numberOfTotalImages()), seconds,
                     seconds > 0 ? result->numberOfTotalImages() / seconds : 0.0);
        if (const auto &store = context->signatureStore())
            std::fprintf(stderr, "%lu records from the store\n", static_cast<unsigned long>(store->reusedRecords()));
        QCoreApplication::quit();
    }

private:
    const QElapsedTimer &_timer;
    Marks _marks;
    bool _json;
};

} // namespace

int main(int argc, char **argv)
{
    platform::keepPictureMemoryForReuse();
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(argc, argv, &options))
        return usage();
    if (!foldersReadable(options.folders))
        return kUsageError;
    auto context = std::make_shared<EngSimilarContext>();
    context->setSimilarLevel(options.level);
    context->setLookAhead(options.lookAhead);
    context->setIndexedGrouping(!options.plainGrouping);
    context->setGrouping(options.grouping);
    context->setFolderExclusions(EngFolderExclusions(options.excluded, options.includeHidden));
    if (options.useStore)
        context->setSignatureStore(std::make_shared<EngSignatureStore>(options.storeLocation));
    QElapsedTimer timer;
    timer.start();
    Printer printer(timer, options.marks, options.json);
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
