#pragma once

#include "platform/IndexSet.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class DupImageListView;
class QAction;
class EngImageSignature;

// The pictures of one group, their selection and their sort order behind the
// picture list, kept by its owner. Check marks live in the pictures
// themselves. Questions get the view as a read-only pointer; only the reports
// may act on it. The view asks only for positions below the count.
class DupImageListViewDelegate {
public:
    virtual ~DupImageListViewDelegate() = default;

    virtual std::uint64_t numberOfImages(const DupImageListView *) { return 0; }
    virtual std::shared_ptr<EngImageSignature> imageListView_signatureAtIndex(const DupImageListView *,
                                                                             std::uint64_t /*index*/)
    {
        return nullptr;
    }
    virtual platform::IndexSet imageListViewSelection(const DupImageListView *) { return {}; }
    virtual void imageListView_setSelection(DupImageListView *, const platform::IndexSet &) {}

    // The sort column (0 size, 1 path, 2 resolution, 3 none, 4 date taken,
    // 5 format); the direction
    // goes to *ascending, which is left alone when there is none to tell.
    virtual std::int32_t imageListViewSortType_ascending(const DupImageListView *, bool * /*ascending*/) { return 3; }
    // A click on a column header: the owner flips the direction when the
    // column is already the sort column, and otherwise sorts by it.
    virtual void imageListView_setSortType(DupImageListView *, std::int32_t /*type*/) {}

    // Why the picture at the position is kept or checked, in a few words,
    // shown in its row and in its tile's tool tip; empty (the default) shows
    // none.
    virtual QString imageListView_keepReasonAtIndex(const DupImageListView *, std::uint64_t /*index*/) { return {}; }

    // The texts of the picture's Date Taken and Format columns; empty (the
    // default) leaves the column blank.
    virtual QString imageListView_dateTakenAtIndex(const DupImageListView *, std::uint64_t /*index*/) { return {}; }
    virtual QString imageListView_formatAtIndex(const DupImageListView *, std::uint64_t /*index*/) { return {}; }

    // Sent after the view changed check marks.
    virtual void imageListViewCheckedStateChanged(DupImageListView *) {}

    // The commands of the context menu on an item, which the view has made
    // the selection first unless it was selected already; none for no menu.
    // The actions are the delegate's and outlive the menu.
    virtual QList<QAction *> imageListView_actionsForItemAtIndex(DupImageListView *, std::uint64_t /*index*/)
    {
        return {};
    }
};
