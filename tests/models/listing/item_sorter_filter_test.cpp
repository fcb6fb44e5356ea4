#include <gtest/gtest.h>

#include "app/models/listing/item_filter.h"
#include "app/models/listing/item_sorter.h"
#include "support/temp_tree.h"

namespace corvane {

using test::names;

namespace {
FileItem item(const std::string& name, bool folder = false, std::int64_t size = 0, int mtime = 0)
{
    return FileItem{Path("/x") / name, name, folder, size, TimePoint(std::chrono::seconds(mtime)), false};
}
}  // namespace

TEST(ItemSorterTest, FoldersAlwaysFirstWhateverTheOrder)
{
    const FileItemList items = {item("file10", false, 5), item("Zeta", true), item("file2", false, 50),
                                item("alpha", true), item("big", false, 500)};
    EXPECT_EQ(names(ItemSorter::sort(items, defaultSortOrder())),
              (std::vector<std::string>{"alpha", "Zeta", "big", "file2", "file10"}));
    const SortOrder bySizeDown{{SortComparator::Key::size, SortDirection::reverse}};
    EXPECT_EQ(names(ItemSorter::sort(items, bySizeDown)),
              (std::vector<std::string>{"Zeta", "alpha", "big", "file2", "file10"}));
    const SortOrder byNameDown{{SortComparator::Key::name, SortDirection::reverse}};
    EXPECT_EQ(names(ItemSorter::sort(items, byNameDown)),
              (std::vector<std::string>{"Zeta", "alpha", "file10", "file2", "big"}));
}

TEST(ItemSorterTest, TiesKeepListingOrder)
{
    const FileItemList items = {item("b", false, 1, 7), item("a", false, 1, 7), item("c", false, 1, 3)};
    const SortOrder byDate{{SortComparator::Key::modificationDate, SortDirection::forward}};
    EXPECT_EQ(names(ItemSorter::sort(items, byDate)), (std::vector<std::string>{"c", "b", "a"}));
}

// Orders that the input already has (the listing's own order is the default
// one) and inputs that break it only at the very end must sort alike.
TEST(ItemSorterTest, SortedAndNearlySortedInputs)
{
    const SortOrder bySize{{SortComparator::Key::size, SortDirection::forward}};
    struct Case { FileItemList items; SortOrder order; std::vector<std::string> expected; };
    const Case cases[] = {
        {{item("a", true), item("b"), item("file2"), item("file10")}, defaultSortOrder(), {"a", "b", "file2", "file10"}},
        {{item("a", true), item("b"), item("file10"), item("file2")}, defaultSortOrder(), {"a", "b", "file2", "file10"}},
        {{item("b"), item("a", true)}, defaultSortOrder(), {"a", "b"}},
        {{item("x", false, 1), item("y", false, 1), item("z", false, 0)}, bySize, {"z", "x", "y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(ItemSorter::sort(c.items, c.order)), c.expected);
}

TEST(ItemFilterTest, ContainmentIgnoresCaseAndDiacritics)
{
    const FileItemList items = {item("README.md"), item("R\xc3\xa9" "adme.txt"), item("notes"),
                                item("caf\xe9")};
    struct Case { const char* query; std::vector<std::string> expected; };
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
    // Plain ASCII names take a shortcut; a query is still folded first, so a
    // ligature, an accent or a compatibility letter in it matches ASCII text.
    const FileItemList ascii = {item("Profile.TXT"), item("Cafe"), item("kit"), item("naive")};
    const Case asciiCases[] = {
        {"\xef\xac\x81le", {"Profile.TXT"}},        // the "fi" ligature
        {"CAF\xc3\xa9", {"Cafe"}},                  // an accented query
        {"\xe2\x84\xaa" "it", {"kit"}},           // the Kelvin sign
        {"na\xc3\xafve", {"naive"}},
        {"\xc3\xa6", {}},                           // a letter no ASCII name holds
        {"profile.txt2", {}},
    };
    for (const auto& c : asciiCases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(ItemFilter::apply(ascii, QString::fromUtf8(c.query))), c.expected);
    }
    // Line breaks are not trimmed, so they take part in the match.
    EXPECT_TRUE(ItemFilter::apply(items, QStringLiteral("notes\n")).empty());
}

}  // namespace corvane
