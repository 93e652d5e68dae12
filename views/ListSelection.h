#pragma once

#include "platform/IndexSet.h"
#include "platform/ViewEvents.h"

#include <cstddef>
#include <optional>

// How the picture list and the group list answer a click on an item.

// Adds the run of indexes between the selection's last index and `index`
// (what a Shift-click adds); `index` itself is included, the last index is
// already there. An empty selection gets `index` alone.
void extendSelectionTo(platform::IndexSet &selection, std::size_t index);

// The selection after a click on `item`: Shift extends it to the item (and
// wins over Ctrl), Ctrl adds the item, a plain click selects the item alone.
// None when the item is already selected: such a click never deselects,
// whatever the modifiers, and changes nothing.
std::optional<platform::IndexSet> selectionAfterClickOnItem(const platform::IndexSet &selection, std::size_t item,
                                                            const platform::MouseEvent &event);
