/*
 * Computes selections without storing them: a click is worked out on a copy, which the caller
 * receives back to apply.
 */
#include "ListSelection.h"

void extendSelectionTo(platform::IndexSet &selection, std::size_t index)
{
    // With 5 as the last index, index 8 adds 6 to 8 and index 2 adds 2 to 4; an equal index adds
    // nothing.
    const std::optional<std::size_t> last = selection.last();
    if (!last)
        selection.add(index);
    else if (*last < index)
        selection.addRange(*last + 1, index - *last);
    else if (*last > index)
        selection.addRange(index, *last - index);
}

std::optional<platform::IndexSet> selectionAfterClickOnItem(const platform::IndexSet &selection, std::size_t item,
                                                            const platform::MouseEvent &event)
{
    if (selection.contains(item))
        return std::nullopt;
    platform::IndexSet after = selection;
    if (event.shift)
        extendSelectionTo(after, item);
    else if (event.command)
        after.add(item);
    else
        after = {item};
    return after;
}
