// The results browser with many groups: what a keystroke in the search field,
// a change of the sort and a reload cost, each with the window repainted, as
// the person at the keyboard waits for it. Runs headless (offscreen) unless a
// display platform is asked for.
//
//   browserbench [GROUPS]      default 20000

#include "app/DupSimilarImagesBrowserWndCtrl.h"

#include "engine/EngSimilarContext.h"
#include "engine/EngSimilarImages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

constexpr int kDefaultGroups = 20000;
// Named records the groups draw their pictures from; they share a few files.
constexpr int kRecords = 1200;
// Also the number of name styles, so records with the same style of name share one picture.
constexpr int kPictureFiles = 4;
constexpr int kSortChanges = 24;
constexpr int kReloads = 9;
const QSize kWindowSize{1200, 800};

// File names as cameras and people make them, some with accents.
QString recordName(int index)
{
    // The index keeps names unique: 4 gives IMG_0004.jpg, 5 gives DSC00005.JPG, 6 the accented
    // name and 7 scan-7.png.
    switch (index % 4) {
    case 0: return QStringLiteral("IMG_%1.jpg").arg(index, 4, 10, QLatin1Char('0'));
    case 1: return QStringLiteral("DSC%1.JPG").arg(index, 5, 10, QLatin1Char('0'));
    case 2: return QStringLiteral("Vacances Été %1.png").arg(index);
    default: return QStringLiteral("scan-%1.png").arg(index);
    }
}

// Gives each record a path of its own while only a few pictures are drawn and encoded: the other
// names are hard links to those files, all within one folder.
std::vector<std::shared_ptr<EngImageSignature>> makeRecords(EngSimilarContext &context, const QString &folder)
{
    QStringList files;
    for (int f = 0; f < kPictureFiles; ++f) {
        QImage picture(96, 72, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(f * 360 / kPictureFiles, 180, 220));
        // The temporary painter ends with this statement, so painting is finished before the
        // picture is saved.
        QPainter(&picture).fillRect(10 + 8 * f, 10, 40, 30, QColor::fromHsv(f * 90 + 45, 200, 120));
        files.append(QDir(folder).filePath(QStringLiteral("source%1.png").arg(f)));
        picture.save(files.last(), "PNG");
    }
    std::vector<std::shared_ptr<EngImageSignature>> records;
    for (int r = 0; r < kRecords; ++r) {
        const QString path = QDir(folder).filePath(recordName(r));
        std::filesystem::create_hard_link(files[r % kPictureFiles].toStdString(), path.toStdString());
        records.push_back(EngImageSignature::initWithPathFile_withContext(path, context.context()));
    }
    return records;
}

// Two to four pictures a group, picked across the records so that names mix.
EngSimilarResult::Groups makeGroups(const std::vector<std::shared_ptr<EngImageSignature>> &records, int count)
{
    EngSimilarResult::Groups groups;
    // Group sizes cycle through 2, 3 and 4. Group 5 starts with record 5 and adds 166, 297 and 428
    // (35 plus 131, 262 and 393). With 1200 records no group picks the same record twice; check
    // this again when changing the multipliers or the record count.
    for (int g = 0; g < count; ++g) {
        auto group = EngSimilarImages::initWithImage(records[std::size_t(g) % records.size()]);
        for (int k = 1; k < 2 + g % 3; ++k)
            group->addImageSignature(records[std::size_t(g * 7 + k * 131) % records.size()]);
        group->numberOfImages();
        groups.push_back(group);
    }
    return groups;
}

// Takes a copy, so the caller's samples keep their order. Needs at least one sample; of an even
// number it takes the upper middle one, so 24 samples give the thirteenth smallest.
double medianMilliseconds(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The steady clock does not jump when the system time is adjusted.
double millisecondsFor(const std::function<void()> &operation)
{
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable while the application object is constructed, so it has to be set
    // before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int groupCount = argc > 1 ? std::atoi(argv[1]) : kDefaultGroups;

    // Declared ahead of the records, so the folder and its files are removed only after the local
    // records and groups are gone.
    QTemporaryDir folder;
    EngSimilarContext context;
    context.setContextOptions();
    const auto records = makeRecords(context, folder.path());
    const EngSimilarResult::Groups groups = makeGroups(records, groupCount);

    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    browser.window()->resize(kWindowSize);
    browser.browserSimilarImages(groups);
    QWidget *window = browser.window();
    // A window not yet exposed has nothing on screen to repaint, so timing starts only after this.
    if (!QTest::qWaitForWindowExposed(window))
        return EXIT_FAILURE;
    // Each operation ends with the window painted, as it appears on screen.
    const auto thenPaint = [window](const std::function<void()> &operation) {
        return millisecondsFor([&] {
            operation();
            // repaint() paints before it returns, whereas update() would only schedule the
            // painting and leave it out of the measured time.
            window->repaint();
        });
    };

    auto *search = window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    std::vector<double> keystrokes;
    // Each letter narrows the list further. Case is ignored, so the whole text matches
    // IMG_0400.jpg to IMG_0496.jpg, 25 of the records.
    const QString typed = QStringLiteral("img_04");
    for (const QChar c : typed)
        keystrokes.push_back(thenPaint([&] { QTest::keyClick(search, c.toLatin1()); }));
    // Deleting letter by letter widens the list again, down to the empty text that shows every
    // group.
    for (qsizetype i = 0; i < typed.size(); ++i)
        keystrokes.push_back(thenPaint([&] { QTest::keyClick(search, Qt::Key_Backspace); }));
    // Typed without accents, this finds the names with "Été", as the search ignores diacritics. It
    // brings the samples to 15: six letters, six deletions and these three.
    for (const QChar c : QStringLiteral("ete"))
        keystrokes.push_back(thenPaint([&] { QTest::keyClick(search, c.toLatin1()); }));
    // Not timed; it empties the search so that the sorts below work on all the groups.
    search->clear();

    std::vector<double> sorts;
    const QList<QAction *> sortItems = browser.sortMenu()->actions();
    // Walks the menu's entries in turn and starts over after the last, so each sample triggers the
    // next entry.
    for (int i = 0; i < kSortChanges; ++i)
        sorts.push_back(thenPaint([&] { browser.sortMenuAction(sortItems[i % sortItems.size()]); }));

    std::vector<double> takeovers, reloads;
    for (int i = 0; i < kReloads; ++i) {
        // The same groups are handed over each round, so the samples differ in timing and not in
        // content. The reload that follows is timed by itself.
        takeovers.push_back(thenPaint([&] { browser.browserSimilarImages(groups); }));
        reloads.push_back(thenPaint([&] { browser.reloadData(); }));
    }

    std::printf("groups %d, records %d (median ms, window repainted)\n", groupCount, kRecords);
    std::printf("  search keystroke      %8.3f  (%zu keystrokes)\n", medianMilliseconds(keystrokes), keystrokes.size());
    std::printf("  sort change           %8.3f  (%zu changes)\n", medianMilliseconds(sorts), sorts.size());
    std::printf("  reload                %8.3f  (%zu reloads)\n", medianMilliseconds(reloads), reloads.size());
    std::printf("  new result taken over %8.3f  (%zu results)\n", medianMilliseconds(takeovers), takeovers.size());
    return EXIT_SUCCESS;
}
