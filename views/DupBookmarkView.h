#pragma once

#include "platform/TextAttributes.h"
#include "platform/View.h"

#include <QStringList>

#include <cstdint>
#include <optional>

class DupBookmarkViewDelegate;
class QMenu;

// A strip of two slots, left and right, each pinning one picture of the
// current group for side-by-side comparison. A slot shows the file's icon
// and name, opens a menu of all the group's pictures (each with its folder)
// when the name is clicked, and has a button that shows the file in the file manager. The
// view knows the pictures only as paths; a slot is an index into them and is
// empty when the index is out of range.
class DupBookmarkView : public platform::View {
public:
    explicit DupBookmarkView(QWidget *parent = nullptr);

    QStringList itemsForSelected() const { return _itemsForSelected; }
    // A new list refills the menu and puts the slots on its first two pictures.
    void setItemsForSelected(const QStringList &paths);

    std::int64_t firstIndexSelected() const { return _firstIndexSelected; }
    void setFirstIndexSelected(std::int64_t index) { _firstIndexSelected = index; }
    std::int64_t secondIndexSelected() const { return _secondIndexSelected; }
    void setSecondIndexSelected(std::int64_t index) { _secondIndexSelected = index; }

    // The slot's path; none when the slot is empty.
    std::optional<QString> itemSelected(bool first) const;
    std::optional<QString> firstSelected() const { return itemSelected(true); }
    std::optional<QString> secondSelected() const { return itemSelected(false); }
    // Moves the slot to the first equal path; a path not in the list empties
    // the slot. The delegate is not told.
    void setFirstSelected(const QString &path);
    void setSecondSelected(const QString &path);

    // A choice from the menu of the slot that opened it last.
    void menuItemSelected(QAction *item);

    // Not owned.
    DupBookmarkViewDelegate *delegate() const { return _delegate; }
    void setDelegate(DupBookmarkViewDelegate *delegate) { _delegate = delegate; }

    platform::Rect rectForMark(bool first) const;
    platform::Rect rectForIcon(bool first) const;
    platform::Rect rectForTitle(bool first) const;
    // Icon and title together: where a click opens the menu.
    platform::Rect rectForIconAndTitle(bool first) const;
    // The reveal button, in the lower right corner of the slot's half.
    platform::Rect rectForFinder(bool first) const;

    static platform::TextAttributes attributesForBookmark();
    static platform::Rect fitSize_toRect(platform::Size size, const platform::Rect &rect);

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;
    void drawMarkInRect(platform::Canvas &canvas, const platform::Rect &rect);
    void mouseDown(const platform::MouseEvent &event) override;
    // The menu opens on release over a slot's icon or name, not on the press.
    void mouseUp(const platform::MouseEvent &event) override;
    QString stringForToolTip(platform::Point location) override;

private:
    DupBookmarkViewDelegate &delegateOrDefault() const;
    std::int64_t &indexOfSlot(bool first) { return first ? _firstIndexSelected : _secondIndexSelected; }
    std::int64_t indexOfSlot(bool first) const { return first ? _firstIndexSelected : _secondIndexSelected; }
    std::int64_t indexOfPath(const QString &path) const;
    double slotContentLeft(bool first) const;
    // Which slot's rectangle, by `rectFor`, holds the point.
    std::optional<bool> slotAt(platform::Point p, platform::Rect (DupBookmarkView::*rectFor)(bool) const) const;
    void fillMenu();
    void drawSlot(platform::Canvas &canvas, bool first);

    QStringList _itemsForSelected;
    QMenu *_popupMenu = nullptr; // a child of the view, made with the first list
    bool _firstMarkSelected = false;
    DupBookmarkViewDelegate *_delegate = nullptr;
    std::int64_t _firstIndexSelected = 0;
    std::int64_t _secondIndexSelected = 0;
};
