#pragma once

#include "platform/IndexSet.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class DupSimilarImagesListView;
class QAction;
class EngSimilarImages;

// The groups behind the group list and their selection, kept by its owner.
// The view asks for a group and for the selection once per row it draws, so
// the answers must be cheap. Questions get the view as a read-only pointer;
// only the report of a new selection may act on it.
class DupSimilarImagesListViewDelegate {
public:
    virtual ~DupSimilarImagesListViewDelegate() = default;

    virtual std::uint64_t numberOfSimilarImages(const DupSimilarImagesListView *) { return 0; }
    virtual std::shared_ptr<EngSimilarImages> similarImagesListView_atIndex(const DupSimilarImagesListView *,
                                                                          std::uint64_t /*index*/)
    {
        return nullptr;
    }
    virtual platform::IndexSet similarImagesListViewSelection(const DupSimilarImagesListView *) { return {}; }
    // The view passes only rows below the count, and redraws itself.
    virtual void similarImagesListView_setSelection(DupSimilarImagesListView *, const platform::IndexSet &) {}

    // The commands of the context menu on an item, which the view has made
    // the selection first unless it was selected already; none for no menu.
    // The actions are the delegate's and outlive the menu.
    virtual QList<QAction *> similarImagesListView_actionsForItemAtIndex(DupSimilarImagesListView *,
                                                                         std::uint64_t /*index*/)
    {
        return {};
    }

    // What an empty list says: that the scan found nothing, or, when the
    // owner hides groups, that none of them is shown.
    virtual QString similarImagesListViewEmptyText(const DupSimilarImagesListView *)
    {
        return QStringLiteral("No Similar Image Found");
    }
};
