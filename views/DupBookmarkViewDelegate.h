#pragma once

#include <QString>

class DupBookmarkView;

// Told when the user picks a picture from a slot's menu.
class DupBookmarkViewDelegate {
public:
    virtual ~DupBookmarkViewDelegate() = default;

    // `path` is the chosen picture; `atFirst` is true for the first (left)
    // slot. Sent even when the slot already showed that picture.
    virtual void bookmarkView_selectionChanged_atFirst(DupBookmarkView *, const QString & /*path*/,
                                                       bool /*atFirst*/)
    {
    }
};
