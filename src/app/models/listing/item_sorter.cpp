/*
 * Computes a listing's display order as positions into it. directorySortRank is always compared
 * first, ascending, and then the caller's comparators are compared in turn. order() returns the
 * identity order at once when the items already are in that order. Otherwise it copies each
 * numeric key into its own array and stable-sorts the positions, comparing names through NameKeys.
 * sort() copies the records in that order.
 */
#include "app/models/listing/item_sorter.h"

#include <algorithm>
#include <numeric>

#include "core/listing/name_collation.h"

namespace corvane::ItemSorter {

namespace {

int compareNumbers(std::int64_t x, std::int64_t y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::int64_t numericKey(const FileItem& item, SortComparator::Key key)
{
    switch (key) {
    case SortComparator::Key::size: return item.size;
    case SortComparator::Key::modificationDate: return item.modificationDate.time_since_epoch().count();
    case SortComparator::Key::directorySortRank: return item.directorySortRank();
    case SortComparator::Key::name: break;
    }
    return 0;
}

int directed(const SortComparator& c, int result)
{
    // Reverse flips the sign, so a reverse size comparison puts larger items first while ties stay
    // 0.
    return c.order == SortDirection::forward ? result : -result;
}

// Whether `items` already are in this order (the listing's own order is the
// default one), checked pair by pair without building sort keys.
bool alreadySorted(const FileItemList& items, const SortOrder& comparators)
{
    for (std::size_t i = 1; i < items.size(); ++i) {
        for (const SortComparator& c : comparators) {
            const int result = directed(
                c, c.key == SortComparator::Key::name
                       ? NameCollation::compare(items[i - 1].name, items[i].name)
                       : compareNumbers(numericKey(items[i - 1], c.key), numericKey(items[i], c.key)));
            // A positive result means the earlier item belongs after the later one. A negative one
            // settles the pair, so later comparators are skipped. Pairs equal on every key pass,
            // since a stable sort leaves them where they are.
            if (result > 0)
                return false;
            if (result < 0)
                break;
        }
    }
    return true;
}

}  // namespace

ItemOrder order(const FileItemList& items, const SortOrder& order)
{
    SortOrder comparators;
    comparators.push_back({SortComparator::Key::directorySortRank, SortDirection::forward});
    comparators.insert(comparators.end(), order.begin(), order.end());

    ItemOrder indexes(items.size());
    std::iota(indexes.begin(), indexes.end(), 0u);
    // A stable sort of items already in order moves nothing, so the identity order is the same
    // result.
    if (alreadySorted(items, comparators))
        return indexes;

    // The keys side by side in compact arrays: comparing through the records
    // themselves misses the cache on every step of a 100,000-entry sort.
    std::vector<std::string_view> names;
    // Indexed by comparator position: for {rank, name, size}, numbers[0] holds ranks, numbers[1]
    // stays empty and numbers[2] holds sizes. Names are gathered once, however often the name key
    // appears.
    std::vector<std::vector<std::int64_t>> numbers(comparators.size());
    for (std::size_t k = 0; k < comparators.size(); ++k) {
        const SortComparator::Key key = comparators[k].key;
        if (key == SortComparator::Key::name) {
            if (names.empty())
                for (const FileItem& item : items)
                    names.emplace_back(item.name);
            continue;
        }
        numbers[k].reserve(items.size());
        for (const FileItem& item : items)
            numbers[k].push_back(numericKey(item, key));
    }
    const NameKeys keys(std::move(names));

    std::stable_sort(indexes.begin(), indexes.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k < comparators.size(); ++k) {
            const int result = comparators[k].key == SortComparator::Key::name
                                   ? keys.compare(a, b)
                                   : compareNumbers(numbers[k][a], numbers[k][b]);
            if (result != 0)
                return directed(comparators[k], result) < 0;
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
