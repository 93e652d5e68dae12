// The group list with many groups: what a reload, a repaint at the top and in
// the middle, a wheel step and a click cost as the number of groups grows.
// Runs headless (offscreen) unless a display platform is asked for.
//
//   listbench [GROUPS...]      default 10 1000 20000 200000

#include "views/DupSimilarImagesListView.h"
#include "views/DupSimilarImagesListViewDelegate.h"

#include "engine/EngSimilarContext.h"
#include "engine/EngSimilarImages.h"

#include "platform/ClippingViewport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Enough pictures for the rows to differ, while the cost of making them stays the same for any
// number of groups.
constexpr int kDistinctGroups = 16;
constexpr int kRepeats = 50;
const QSize kViewport{400, 700};

// Rows cycle through a few real groups: the list asks the same of each.
class CyclingGroups : public DupSimilarImagesListViewDelegate {
public:
    // Must be filled before the list asks for a row, since the index is taken modulo its size.
    // count is independent of it and sets how many rows the list believes it has.
    std::vector<std::shared_ptr<EngSimilarImages>> groups;
    std::uint64_t count = 0;
    platform::IndexSet selection;

    std::uint64_t numberOfSimilarImages(const DupSimilarImagesListView *) override { return count; }
    std::shared_ptr<EngSimilarImages> similarImagesListView_atIndex(const DupSimilarImagesListView *,
                                                                  std::uint64_t index) override
    {
        // With 16 groups, row 19999 shows group 15.
        return groups[index % groups.size()];
    }
    platform::IndexSet similarImagesListViewSelection(const DupSimilarImagesListView *) override { return selection; }
    // The list hands its selection here and reads it back through similarImagesListViewSelection,
    // so main can reset it simply by assigning to the member.
    void similarImagesListView_setSelection(DupSimilarImagesListView *, const platform::IndexSet &indexes) override
    {
        selection = indexes;
    }
};

std::vector<std::shared_ptr<EngSimilarImages>> makeGroups(EngSimilarContext &context, const QString &folder)
{
    std::vector<std::shared_ptr<EngSimilarImages>> groups;
    for (int g = 0; g < kDistinctGroups; ++g) {
        std::shared_ptr<EngSimilarImages> group;
        for (int k = 0; k < 2; ++k) {
            const QString path = QStringLiteral("%1/group %2 picture %3.png").arg(folder).arg(g).arg(k);
            QImage picture(64, 48, QImage::Format_RGB32);
            // Hue sets the groups apart, in steps of about 22 degrees. The two pictures of a group
            // share it and differ in brightness, 200 and 160.
            picture.fill(QColor::fromHsv(g * 360 / kDistinctGroups, 200, 200 - 40 * k));
            picture.save(path);
            auto record = EngImageSignature::initWithPathFile_withContext(path, context.context());
            // The first record opens the group and the second joins it, without any similarity
            // test.
            if (!group)
                group = EngSimilarImages::initWithImage(record);
            else
                group->addImageSignature(record);
        }
        group->numberOfImages();
        groups.push_back(group);
    }
    return groups;
}

// Milliseconds per run, over kRepeats runs.
double millisecondsPer(const std::function<void()> &operation)
{
    // The mean includes the first run, so work done once and then cached is spread over the 50
    // repeats.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRepeats; ++i)
        operation();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRepeats;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which chooses its platform plugin while being constructed.
    // A value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<std::uint64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {10, 1000, 20000, 200000};

    // Deletes the pictures when main returns.
    QTemporaryDir folder;
    EngSimilarContext context;
    context.setContextOptions();
    // Declared before the viewport, so it is destroyed after it, and the list's delegate is still
    // there while the viewport is torn down.
    CyclingGroups delegate;
    delegate.groups = makeGroups(context, folder.path());

    platform::ClippingViewport viewport;
    viewport.resize(kViewport);
    auto *list = new DupSimilarImagesListView;
    list->setDelegate(&delegate);
    viewport.setDocumentView(list);
    QImage surface(kViewport, QImage::Format_ARGB32_Premultiplied);
    // render draws into the image before it returns, so the time covers the painting itself, not
    // just a request for it. DrawChildren alone leaves out the viewport's own background.
    const auto paint = [&] { viewport.render(&surface, QPoint(), QRegion(), QWidget::DrawChildren); };

    std::printf("%9s %10s %10s %10s %10s %10s   (ms per operation)\n", "groups", "reload", "paint top",
                "paint mid", "wheel", "click");
    for (const std::uint64_t size : sizes) {
        // Set before reloadData, so the reload already sees the new number of groups.
        delegate.count = size;
        delegate.selection = {};
        const double reload = millisecondsPer([&] { list->reloadData(); });
        list->scrollPoint({0, list->bounds().maxY()});
        const double top = millisecondsPer(paint);
        // Half of the greatest y. The wheel runs below start from here too, which leaves them room
        // to scroll when the list is long.
        list->scrollPoint({0, list->bounds().maxY() / 2});
        const double middle = millisecondsPer(paint);
        const QPointF at(200, 350);
        // One notch of a common wheel: 120 eighths of a degree, or 15 degrees, with 70 pixels
        // given as well. The steps add up, so 50 repeats ask for 3500 pixels. sendEvent returns
        // only after the event has been handled.
        const double wheel = millisecondsPer([&] {
            QWheelEvent event(at, at, QPoint(0, -70), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::ScrollUpdate, false);
            QApplication::sendEvent(list, &event);
        });
        const double click = millisecondsPer([&] {
            // The wheel steps have moved the list, so the centre of the viewport is translated
            // into the list's own coordinates for each click.
            const QPointF point = list->mapFrom(&viewport, QPointF(200, 350));
            QMouseEvent press(QEvent::MouseButtonPress, point, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list, &press);
            // Each repeat then starts with nothing selected, as the first did, rather than
            // clicking a group that is already selected.
            delegate.selection = {};
        });
        std::printf("%9llu %10.3f %10.3f %10.3f %10.3f %10.3f\n", static_cast<unsigned long long>(size), reload, top,
                    middle, wheel, click);
        // Shows each row as soon as its size is done, even when the output goes to a pipe.
        std::fflush(stdout);
    }
    return EXIT_SUCCESS;
}
