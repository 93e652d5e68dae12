#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <set>

namespace platform {

// An ordered set of list positions: what a selection is. Copies are
// independent, so an "immutable copy" is a plain copy.
class IndexSet {
public:
    IndexSet() = default;
    IndexSet(std::initializer_list<std::size_t> indexes) : _indexes(indexes) {}
    static IndexSet withRange(std::size_t location, std::size_t length);

    bool empty() const { return _indexes.empty(); }
    std::size_t count() const { return _indexes.size(); }
    bool contains(std::size_t index) const { return _indexes.count(index) != 0; }
    std::optional<std::size_t> first() const;
    std::optional<std::size_t> last() const;

    void add(std::size_t index) { _indexes.insert(index); }
    void addRange(std::size_t location, std::size_t length);
    void remove(std::size_t index) { _indexes.erase(index); }
    void clear() { _indexes.clear(); }

    auto begin() const { return _indexes.begin(); }
    auto end() const { return _indexes.end(); }

    friend bool operator==(const IndexSet &, const IndexSet &) = default;

private:
    std::set<std::size_t> _indexes;
};

} // namespace platform
