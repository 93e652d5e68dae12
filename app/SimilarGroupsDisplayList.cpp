#include "SimilarGroupsDisplayList.h"

#include <algorithm>

namespace {

// -1 when a ranks lower than b, 1 when higher, 0 when they rank the same.
template<typename Key>
int rankOf(const Key &a, const Key &b)
{
    return a > b ? 1 : a == b ? 0 : -1;
}

int rankOfTexts(const QString &a, const QString &b)
{
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order > 0 ? 1 : order == 0 ? 0 : -1;
}

} // namespace

QString SimilarGroupsDisplayList::foldedForSearch(const QString &text)
{
    // Decomposed, an accented letter is its base letter followed by marks
    // that can be left out.
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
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
    return entry;
}

void SimilarGroupsDisplayList::setGroups(const Groups &groups)
{
    _entries.clear();
    for (const auto &group : groups) {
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
    for (Entry &entry : _entries)
        entry = entryFor(entry.group);
    dropDisplayCache();
}

SimilarGroupsDisplayList::Groups SimilarGroupsDisplayList::similarImagesItems() const
{
    Groups groups;
    for (const Entry &entry : _entries) {
        if (entry.numberOfImages > 1)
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
    if (type == _sortType)
        setSortAscend(!_sortAscend);
    else
        setSortType(type);
}

std::vector<const SimilarGroupsDisplayList::Entry *> SimilarGroupsDisplayList::matchingEntries() const
{
    const QString needle = foldedForSearch(_searchText);
    std::vector<const Entry *> entries;
    entries.reserve(_entries.size());
    for (const Entry &entry : _entries) {
        if (entry.numberOfImages > 1 && (_searchText.isEmpty() || entry.searchKey.contains(needle)))
            entries.push_back(&entry);
    }
    return entries;
}

void SimilarGroupsDisplayList::sortEntries(std::vector<const Entry *> &entries) const
{
    const auto sortBy = [&entries, first = _sortAscend ? 1 : -1](auto rank) {
        // Groups that rank the same keep the result's order.
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry *a, const Entry *b) { return rank(*a, *b) == first; });
    };
    switch (_sortType) {
    case SortByDescription:
        sortBy([](const Entry &a, const Entry &b) { return rankOfTexts(a.description, b.description); });
        break;
    case SortByNumberOfImages:
        sortBy([](const Entry &a, const Entry &b) { return rankOf(a.numberOfImages, b.numberOfImages); });
        break;
    case SortByTotalSize:
        sortBy([](const Entry &a, const Entry &b) { return rankOf(a.totalSize, b.totalSize); });
        break;
    default: // the result's order, for no sorting and for unknown keys alike
        break;
    }
}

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
