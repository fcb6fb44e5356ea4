/*
 * Builds a stable order of indexes into a listing, ranking by directorySortRank first and then by
 * the caller's comparators; sort() copies the items in that order.
 */
#include "app/models/items/item_sorter.h"

#include <algorithm>
#include <numeric>

#include "core/name_collation.h"

namespace corvane::ItemSorter {

ItemOrder order(const FileItemList& items, const SortOrder& order)
{
    SortOrder comparators;
    comparators.push_back({SortComparator::Key::directorySortRank, SortDirection::forward});
    comparators.insert(comparators.end(), order.begin(), order.end());

    // Name keys are built only when a comparator needs them; otherwise NameKeys is given an empty
    // list.
    const bool needsNames = std::any_of(order.begin(), order.end(),
                                        [](const SortComparator& c) { return c.key == SortComparator::Key::name; });
    std::vector<std::string_view> names;
    if (needsNames) {
        names.reserve(items.size());
        for (const FileItem& item : items)
            names.emplace_back(item.name);
    }
    const NameKeys keys(std::move(names));

    auto compareBy = [&](const SortComparator& c, std::size_t a, std::size_t b) -> int {
        const FileItem& x = items[a];
        const FileItem& y = items[b];
        switch (c.key) {
        case SortComparator::Key::name:
            return keys.compare(a, b);
        case SortComparator::Key::size:
            return x.size < y.size ? -1 : (x.size > y.size ? 1 : 0);
        case SortComparator::Key::modificationDate:
            return x.modificationDate < y.modificationDate ? -1 : (x.modificationDate > y.modificationDate ? 1 : 0);
        case SortComparator::Key::directorySortRank:
            // The difference of the ranks serves as a three-way result; the leading rank
            // comparator is forward, so lower ranks come first.
            return x.directorySortRank() - y.directorySortRank();
        }
        return 0;
    };

    ItemOrder indexes(items.size());
    std::iota(indexes.begin(), indexes.end(), 0u);
    // Each pair is compared key by key, and the first nonzero result decides, inverted for
    // reverse. A full tie returns false, so stable_sort keeps listing order; for example, two
    // equal-size files sorted by size alone stay as listed.
    std::stable_sort(indexes.begin(), indexes.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const SortComparator& c : comparators) {
            const int result = compareBy(c, a, b);
            if (result != 0)
                return c.order == SortDirection::forward ? result < 0 : result > 0;
        }
        return false;
    });

    return indexes;
}

FileItemList sort(const FileItemList& items, const SortOrder& sortOrder)
{
    FileItemList sorted;
    sorted.reserve(items.size());
    for (std::uint32_t index : order(items, sortOrder))
        sorted.push_back(items[index]);
    return sorted;
}

}  // namespace corvane::ItemSorter
