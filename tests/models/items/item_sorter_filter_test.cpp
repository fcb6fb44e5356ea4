/*
 * Tests the two pure listing helpers. ItemSorter::sort orders a FileItemList by a SortOrder and
 * keeps folders ahead of files. ItemFilter::apply keeps the items whose names contain a trimmed
 * query, matched without regard to case. Each test builds its own list with the local item helper
 * and compares only the names of the result.
 */
#include <gtest/gtest.h>

#include "app/models/items/item_filter.h"
#include "app/models/items/item_sorter.h"
#include "support/temp_tree.h"

namespace corvane {

using test::names;

namespace {
// Builds a FileItem whose path is the name under /x. mtime counts seconds from the clock's epoch,
// so small integers compare as dates directly.
FileItem item(const std::string& name, bool folder = false, std::int64_t size = 0, int mtime = 0)
{
    return FileItem{Path("/x") / name, name, folder, size, TimePoint(std::chrono::seconds(mtime)), false};
}
}  // namespace

TEST(ItemSorterTest, FoldersAlwaysFirstWhateverTheOrder)
{
    const FileItemList items = {item("file10", false, 5), item("Zeta", true), item("file2", false, 50),
                                item("alpha", true), item("big", false, 500)};
    // The default order compares names without case and by number value, so alpha comes before
    // Zeta and file2 before file10.
    EXPECT_EQ(names(ItemSorter::sort(items, defaultSortOrder())),
              (std::vector<std::string>{"alpha", "Zeta", "big", "file2", "file10"}));
    // Reversing by size flips only the files (500, 50, 5). Both folders have size 0 and tie, so
    // they stay in listing order: Zeta, then alpha.
    const SortOrder bySizeDown{{SortComparator::Key::size, SortDirection::reverse}};
    EXPECT_EQ(names(ItemSorter::sort(items, bySizeDown)),
              (std::vector<std::string>{"Zeta", "alpha", "big", "file2", "file10"}));
    // Reversing by name flips each group on its own: the folders become Zeta, alpha and the files
    // file10, file2, big, with folders still first.
    const SortOrder byNameDown{{SortComparator::Key::name, SortDirection::reverse}};
    EXPECT_EQ(names(ItemSorter::sort(items, byNameDown)),
              (std::vector<std::string>{"Zeta", "alpha", "file10", "file2", "big"}));
}

TEST(ItemSorterTest, TiesKeepListingOrder)
{
    const FileItemList items = {item("b", false, 1, 7), item("a", false, 1, 7), item("c", false, 1, 3)};
    const SortOrder byDate{{SortComparator::Key::modificationDate, SortDirection::forward}};
    // c (time 3) comes first. b and a share time 7 and the tie is not broken by name, so b stays
    // ahead of a as in the input.
    EXPECT_EQ(names(ItemSorter::sort(items, byDate)), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(ItemFilterTest, ContainmentIgnoresCaseAndDiacritics)
{
    const FileItemList items = {item("README.md"), item("R\xc3\xa9" "adme.txt"), item("notes"),
                                item("caf\xe9")};
    struct Case { const char* query; std::vector<std::string> expected; };
    // A query of only spaces trims to nothing and keeps every item. The tab and the trailing space
    // around NOTE are trimmed before the match, which ignores case.
    const Case cases[] = {
        {"readme", {"README.md", "R\xc3\xa9" "adme.txt"}},
        {"   ", {"README.md", "R\xc3\xa9" "adme.txt", "notes", "caf\xe9"}},
        {"\tNOTE ", {"notes"}},
        {"caf", {"caf\xe9"}},
        {"xyz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(ItemFilter::apply(items, QString::fromUtf8(c.query))), c.expected);
    }
    // Line breaks are not trimmed, so they take part in the match.
    EXPECT_TRUE(ItemFilter::apply(items, QStringLiteral("notes\n")).empty());
}

}  // namespace corvane
