#pragma once

#include <cstdint>
#include <vector>

#include "core/listing/file_item.h"

namespace corvane {

enum class SortDirection { forward, reverse };

// One key of a tab's sort order.
struct SortComparator {
    enum class Key { name, size, modificationDate, directorySortRank };
    Key key = Key::name;
    SortDirection order = SortDirection::forward;
    bool operator==(const SortComparator&) const = default;
};

// Applied in list order: the first comparator that tells two items apart decides.
using SortOrder = std::vector<SortComparator>;

inline SortOrder defaultSortOrder()
{
    return {SortComparator{SortComparator::Key::name, SortDirection::forward}};
}

// Positions into a listing, in display order. 32 bits keep a 100,000-entry
// order at 400 kB.
using ItemOrder = std::vector<std::uint32_t>;

namespace ItemSorter {
// Folders first, then by `order`; a stable sort. Any thread.
FileItemList sort(const FileItemList& items, const SortOrder& order);
// The same order as positions into `items`, without copying a record.
ItemOrder order(const FileItemList& items, const SortOrder& order);
}  // namespace ItemSorter

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::SortOrder)
