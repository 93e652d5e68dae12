/*
 * Draws the empty-list hint and passes dropped folders on. Each paint asks the delegate for the
 * folder count anew, so nothing here can fall out of step with the owner's list. A drag is judged
 * on entry, then its folders are read from the mime data on the drop and reported to the delegate.
 */
#include "DupFolderListView.h"

#include "views/DupFolderListViewDelegate.h"

#include "platform/Canvas.h"
#include "platform/FolderDrop.h"
#include "platform/NamedColors.h"
#include "platform/NamedImage.h"

namespace {

const QString kHintText = QStringLiteral("Drag folders here to scan");
const QString kHintImage = QStringLiteral("dragFolderHere");
constexpr double kHintSide = 200;
constexpr double kTipsWidth = 300;
constexpr double kTipsHeight = 60;
constexpr double kTipsFontSize = 26;

} // namespace

DupFolderListView::DupFolderListView(QWidget *parent) : View(parent) {}

std::uint64_t DupFolderListView::numberOfFolders() const
{
    return delegateOrDefault().numberOfFoldersListView(this);
}

std::optional<QString> DupFolderListView::folderAtIndex(std::int64_t index) const
{
    return delegateOrDefault().folderListView_atIndex(this, index);
}

platform::Rect DupFolderListView::rectForHintImage() const
{
    const platform::Rect b = bounds();
    return {{b.minX() + (b.width() - kHintSide) / 2, b.minY() + (b.height() - kHintSide) / 2},
            {kHintSide, kHintSide}};
}

platform::Rect DupFolderListView::rectForTips() const
{
    // Shares the image's vertical centring, so the two boxes touch: in 500 x 400 bounds at the
    // origin the square starts at (150, 100) and this box at (100, 40), its top edge at 100.
    const platform::Rect b = bounds();
    return {{b.minX() + (b.width() - kTipsWidth) / 2, b.minY() + (b.height() - kHintSide) / 2 - kTipsHeight},
            {kTipsWidth, kTipsHeight}};
}

platform::TextAttributes DupFolderListView::attributesForTips()
{
    return {kTipsFontSize, platform::colors::lightGray(), Qt::AlignHCenter,
            platform::TextAttributes::LineBreak::WordWrap};
}

void DupFolderListView::drawRect(platform::Canvas &canvas, const platform::Rect &)
{
    if (numberOfFolders() != 0)
        return;
    const platform::NamedImage hint = platform::NamedImage::named(kHintImage);
    // Without the image the text alone still gives the hint.
    if (!hint.isNull())
        canvas.drawImage(hint, rectForHintImage().integral());
    canvas.drawText(kHintText, rectForTips().integral(), attributesForTips());
}

platform::DragOperation DupFolderListView::draggingEntered(const QMimeData &dragged)
{
    return platform::FolderDrop::operationFor(dragged);
}

bool DupFolderListView::performDragOperation(const QMimeData &dragged)
{
    // No folders in the drag refuses the drop before the delegate hears of it.
    const auto folders = platform::FolderDrop::folders(dragged);
    if (!folders)
        return false;
    delegateOrDefault().folderListView_dropFolders(this, *folders);
    return true;
}

DupFolderListViewDelegate &DupFolderListView::delegateOrDefault() const
{
    // Stateless, so all views can share it; its default answers make a view without a delegate
    // count zero folders and show the hint.
    static DupFolderListViewDelegate fallback;
    return _delegate ? *_delegate : fallback;
}
