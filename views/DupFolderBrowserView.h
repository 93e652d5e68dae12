#pragma once

#include "views/DupScrollViewDelegate.h"
#include "views/FloatingScroller.h"

#include "platform/IndexSet.h"
#include "platform/TextAttributes.h"
#include "platform/View.h"

#include <cstdint>
#include <optional>

class DupFolderBrowserViewDelegate;
class DupScrollView;

// The folders chosen for scanning as one row of tiles (icon above name) on
// a dark rounded background, in a clipping viewport. Tiles are selected with
// the mouse; folders may be dropped on the strip. The folder list and the
// selection belong to the delegate. When the tiles are wider than the
// viewport, a knob-only scroller floats along the bottom of the visible area.
class DupFolderBrowserView : public platform::View, public DupScrollViewDelegate {
public:
    explicit DupFolderBrowserView(QWidget *parent = nullptr);

    // Not owned.
    DupFolderBrowserViewDelegate *delegate() const { return _delegate; }
    void setDelegate(DupFolderBrowserViewDelegate *delegate) { _delegate = delegate; }

    std::uint64_t numberOfFloders() const;
    std::optional<QString> folderAtIndex(std::int64_t index) const;
    platform::IndexSet selectionIndexes() const;
    void setSelectionIndexes(const platform::IndexSet &selection);

    // The tiles plus their margins, never narrower than the viewport.
    double widthForContents() const;
    // The strip's own size, whatever size it is asked to take. (Hides
    // QWidget::size, which stays reachable through the base.)
    platform::Size size() const;
    bool needHScroll() const;

    void setFrame(const platform::Rect &frame) override;
    void setFrameSize(const platform::Size &size) override;
    // Sizes the strip to the delegate's folders and redraws it; the owner
    // calls it after every change of the folder list.
    void reloadData();

    platform::Rect rectForFolderAtIndex(std::int64_t index) const;
    platform::Rect rectForFolderCaptionAtIndex(std::int64_t index) const;
    // The mark of a preferred folder, at the top right of its icon.
    platform::Rect rectForPreferredMarkAtIndex(std::int64_t index) const;
    platform::Rect rectForProtectedMarkAtIndex(std::int64_t index) const;
    static platform::TextAttributes attributesForFolderCaption();

    DupScrollView *HScrollView();
    void configureScroll();
    void scrollViewPositionDidChanged(DupScrollView *scroller) override;

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;
    void mouseDown(const platform::MouseEvent &event) override;
    void scrollWheel(const platform::WheelEvent &event) override;
    // A tile's tip is its folder's full path.
    QString stringForToolTip(platform::Point location) override;
    QList<QAction *> actionsForContextMenu(platform::Point location) override;
    platform::DragOperation draggingEntered(const QMimeData &dragged) override;
    bool performDragOperation(const QMimeData &dragged) override;

private:
    DupFolderBrowserViewDelegate &delegateOrDefault() const;
    // The first tile whose icon or caption holds the point; none in the gaps.
    std::optional<std::size_t> tileAtPoint(platform::Point p) const;
    platform::IndexSet selectionAfterClick(platform::IndexSet selection, std::optional<std::size_t> tile,
                                           const platform::MouseEvent &event) const;
    // Along the bottom of the visible area.
    platform::Rect rectForHScrollView() const;

    FloatingScroller _hScrollView;
    DupFolderBrowserViewDelegate *_delegate = nullptr;
};
