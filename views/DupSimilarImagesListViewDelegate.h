#pragma once

#include "platform/IndexSet.h"

#include <cstdint>
#include <memory>

class DupSimilarImagesListView;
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
};
