#pragma once

#include "engine/EngSimilarResult.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The groups of a result as the results browser lists them: those holding
// two pictures or more, not all of them protected, narrowed by a search text matched against the
// group's file names, and sorted by one key. The list is computed once per
// change of the groups, the search text or the sort, and kept until the next
// one; what the search and the sort read of each group is read once, when
// the groups are taken over or change, so a keystroke in the search field
// walks plain strings and numbers. GUI thread only.
class SimilarGroupsDisplayList {
public:
    using Groups = EngSimilarResult::Groups;

    enum SortType : std::int32_t { SortByDescription = 0, SortByNumberOfImages = 1, SortByTotalSize = 2, SortNone = 3 };

    // Takes over the groups of two pictures or more, in the result's order.
    void setGroups(const Groups &groups);
    // The groups taken over, including those that shrank since.
    Groups filterImages() const;
    // To be called once the groups' pictures changed (after a removal, or
    // protected anew): the groups are read again, and those left with fewer
    // than two pictures, or only protected ones, drop out of the lists.
    void groupsDidChange();
    // Every group still listed, in the result's order, whatever the search text.
    Groups similarImagesItems() const;

    QString searchText() const { return _searchText; }
    // Empty shows every group. Matching ignores case and diacritics.
    void setSearchText(const QString &text);

    std::int32_t sortType() const { return _sortType; }
    void setSortType(std::int32_t type);
    // True puts the greatest key first.
    bool sortAscend() const { return _sortAscend; }
    void setSortAscend(bool ascend);
    // A choice from the sort menu: the current key again inverts the
    // direction; another key keeps it.
    void chooseSortType(std::int32_t type);

    // The list the group list shows, computed on first use after a change.
    const Groups &displaySimilarImages();
    // Forgets the computed list; the next use computes it again.
    void dropDisplayCache() { _displayImages.reset(); }

    // The text as the search compares it: case folded, diacritics removed.
    static QString foldedForSearch(const QString &text);

private:
    // What the search and the sort read of a group.
    struct Entry {
        std::shared_ptr<EngSimilarImages> group;
        QString description;
        QString searchKey;
        std::uint64_t numberOfImages = 0;
        std::uint64_t totalSize = 0;
        bool onlyProtected = false;
    };

    static Entry entryFor(const std::shared_ptr<EngSimilarImages> &group);
    static bool isListed(const Entry &entry);
    std::vector<const Entry *> matchingEntries() const;
    void sortEntries(std::vector<const Entry *> &entries) const;

    std::vector<Entry> _entries;
    QString _searchText;
    std::int32_t _sortType = SortNone;
    bool _sortAscend = true;
    std::optional<Groups> _displayImages;
};
