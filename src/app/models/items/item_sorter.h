#pragma once

#include <vector>

#include "core/file_item.h"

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

namespace ItemSorter {
// Folders first, then by `order`; a stable sort. Any thread.
FileItemList sort(const FileItemList& items, const SortOrder& order);
}  // namespace ItemSorter

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::SortOrder)
