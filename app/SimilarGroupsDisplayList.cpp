/*
 * Keeps one Entry for each group, holding what search and sort need, and derives the displayed
 * list from these on demand. Every setter drops the cached list; displaySimilarImages() then
 * filters, sorts and stores it again. Entries are snapshots, so a change inside a group shows only
 * after groupsDidChange().
 */
#include "SimilarGroupsDisplayList.h"

#include <algorithm>

QString SimilarGroupsDisplayList::foldedForSearch(const QString &text)
{
    // Decomposed, an accented letter is its base letter followed by marks
    // that can be left out.
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // Decomposition turns é into e plus a combining acute accent, which is skipped here, so
        // "Café" and "CAFE" both fold to "cafe".
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded;
}

SimilarGroupsDisplayList::Entry SimilarGroupsDisplayList::entryFor(const std::shared_ptr<EngSimilarImages> &group)
{
    Entry entry;
    entry.group = group;
    entry.description = group->description();
    entry.searchKey = foldedForSearch(entry.description);
    entry.numberOfImages = group->numberOfImages();
    entry.totalSize = group->totalSize();
    const auto pictures = group->picturesSnapshot();
    entry.onlyProtected = std::all_of(pictures.begin(), pictures.end(),
                                      [](const auto &picture) { return picture->flagProtected(); });
    return entry;
}

// Nothing can be checked in a group of protected pictures alone: it has
// nothing to offer, and stays out of the lists.
bool SimilarGroupsDisplayList::isListed(const Entry &entry)
{
    return entry.numberOfImages > 1 && !entry.onlyProtected;
}

void SimilarGroupsDisplayList::setGroups(const Groups &groups)
{
    _entries.clear();
    for (const auto &group : groups) {
        // Groups of protected pictures alone are kept here and only hidden by isListed(), so they
        // can appear once their protection is lifted and groupsDidChange() runs.
        if (group->numberOfImages() > 1)
            _entries.push_back(entryFor(group));
    }
    dropDisplayCache();
}

SimilarGroupsDisplayList::Groups SimilarGroupsDisplayList::filterImages() const
{
    Groups groups;
    groups.reserve(_entries.size());
    for (const Entry &entry : _entries)
        groups.push_back(entry.group);
    return groups;
}

void SimilarGroupsDisplayList::groupsDidChange()
{
    // Entries are refreshed in place and none is erased: a group that shrank to one picture is
    // hidden but still returned by filterImages().
    for (Entry &entry : _entries)
        entry = entryFor(entry.group);
    dropDisplayCache();
}

SimilarGroupsDisplayList::Groups SimilarGroupsDisplayList::similarImagesItems() const
{
    Groups groups;
    for (const Entry &entry : _entries) {
        if (isListed(entry))
            groups.push_back(entry.group);
    }
    return groups;
}

void SimilarGroupsDisplayList::setSearchText(const QString &text)
{
    _searchText = text;
    dropDisplayCache();
}

void SimilarGroupsDisplayList::setSortType(std::int32_t type)
{
    _sortType = type;
    dropDisplayCache();
}

void SimilarGroupsDisplayList::setSortAscend(bool ascend)
{
    _sortAscend = ascend;
    dropDisplayCache();
}

void SimilarGroupsDisplayList::chooseSortType(std::int32_t type)
{
    // Only a repeated choice flips the direction: choosing the size key twice inverts it, then
    // choosing the count key keeps the inverted direction.
    if (type == _sortType)
        setSortAscend(!_sortAscend);
    else
        setSortType(type);
}

// The pointers lead into _entries and hold only until that vector changes, so they must not be
// kept beyond building the list.
std::vector<const SimilarGroupsDisplayList::Entry *> SimilarGroupsDisplayList::matchingEntries() const
{
    // The needle is folded the same way as the stored keys; without that, a capital or an accent
    // typed in the search would never match.
    const QString needle = foldedForSearch(_searchText);
    std::vector<const Entry *> entries;
    entries.reserve(_entries.size());
    for (const Entry &entry : _entries) {
        if (isListed(entry) && (_searchText.isEmpty() || entry.searchKey.contains(needle)))
            entries.push_back(&entry);
    }
    return entries;
}

void SimilarGroupsDisplayList::sortEntries(std::vector<const Entry *> &entries) const
{
    const auto sortBy = [&entries, greatestFirst = _sortAscend](auto key) {
        // Groups with equal keys keep the result's order.
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry *a, const Entry *b) {
            // The operands are swapped rather than the result negated: a negated comparison would
            // be true for equal keys, which std::stable_sort does not allow. Sizes 5, 9, 5 with
            // the greatest first give 9, then both 5s in their earlier order.
            return greatestFirst ? key(*b) < key(*a) : key(*a) < key(*b);
        });
    };
    switch (_sortType) {
    case SortByDescription: // by UTF-16 code units, case-sensitive
        // The explicit return type hands back a reference; a plain lambda would copy the string at
        // each comparison.
        sortBy([](const Entry &entry) -> const QString & { return entry.description; });
        break;
    case SortByNumberOfImages:
        sortBy([](const Entry &entry) { return entry.numberOfImages; });
        break;
    case SortByTotalSize:
        sortBy([](const Entry &entry) { return entry.totalSize; });
        break;
    default: // the result's order, for no sorting and for unknown keys alike
        break;
    }
}

// The returned reference holds until the next change drops the cache, so a caller that changes the
// search or sort has to ask again.
const SimilarGroupsDisplayList::Groups &SimilarGroupsDisplayList::displaySimilarImages()
{
    if (!_displayImages) {
        std::vector<const Entry *> entries = matchingEntries();
        sortEntries(entries);
        Groups groups;
        groups.reserve(entries.size());
        for (const Entry *entry : entries)
            groups.push_back(entry->group);
        _displayImages = std::move(groups);
    }
    return *_displayImages;
}
