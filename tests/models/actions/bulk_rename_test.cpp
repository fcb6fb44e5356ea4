/*
 * Checks BulkRename::plan, which turns a list of FileItems and one rule, find-and-replace or a
 * numbered sequence, into one RenameEntry per item with its url, old name and new name. Tables fix
 * the edge cases: case sensitivity, empty find, non-overlapping matches, padding, negative starts
 * and how extensions and leading dots are kept.
 */
#include <gtest/gtest.h>

#include "app/models/actions/bulk_rename.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

// Every item sits under /data; only its name and folder flag vary.
FileItem item(const std::string& name, bool folder = false)
{
    return FileItem(Path("/data") / name, name, folder);
}

// Reduces the plan to its new names so a sequence case compares against one vector.
std::vector<std::string> newNames(const std::vector<RenameEntry>& entries)
{
    std::vector<std::string> out;
    for (const RenameEntry& e : entries)
        out.push_back(e.newName);
    return out;
}

}  // namespace

TEST(BulkRenamePlanTest, FindAndReplace)
{
    struct Case {
        const char* find;
        const char* replace;
        std::string name;
        std::string expected;
    };
    // For "aa" to "a" on "aaaa" the matches sit at 0 and 2 and each is replaced once, giving "aa";
    // rescanning the result would have given "a".
    const Case cases[] = {
        {"a", "b", "banana.txt", "bbnbnb.txt"},
        {"a", "b", "BANANA.TXT", "BANANA.TXT"},  // case-sensitive
        {"", "x", "notes.txt", "notes.txt"},     // empty find changes nothing
        {"aa", "a", "aaaa", "aa"},               // left to right, no overlap
        {".txt", ".md", "a.txt.txt", "a.md.md"}, // the extension too
        {"é", "e", "caf\xc3\xa9.txt", "cafe.txt"},
        {"caf", "Caf", test::invalidUtf8Name(), "Caf\xe9.txt"},  // other bytes kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is planned alone, so there is exactly one entry, whose url is the item's path.
        const auto entries = BulkRename::plan({item(c.name)}, BulkRename::FindReplace{c.find, c.replace});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0], (RenameEntry{Path("/data") / c.name, c.name, c.expected}));
    }
}

TEST(BulkRenamePlanTest, Sequence)
{
    const std::vector<FileItem> items = {item("b.jpg"), item("a.JPG"), item("Folder", true)};
    struct Case {
        QString base;
        int start;
        int padding;
        std::vector<std::string> expected;
    };
    // Start 99 with padding 1 grows to three digits rather than being cut, and start -1 with
    // padding 3 counts the sign, giving -01 then 000; the uppercase .JPG is kept as written.
    const Case cases[] = {
        {"Photo", 1, 3, {"Photo 001.jpg", "Photo 002.JPG", "Photo 003"}},
        {"Photo", 9, 2, {"Photo 09.jpg", "Photo 10.JPG", "Photo 11"}},
        {"Photo", 1, 0, {"Photo 1.jpg", "Photo 2.JPG", "Photo 3"}},
        {"Photo", 99, 1, {"Photo 99.jpg", "Photo 100.JPG", "Photo 101"}},  // never cut
        {"N", -1, 3, {"N -01.jpg", "N 000.JPG", "N 001"}},              // sign inside the width
        {"", 1, 3, {"b.jpg", "a.JPG", "Folder"}},                       // no base, no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString() + " " + std::to_string(c.start));
        EXPECT_EQ(newNames(BulkRename::plan(items, BulkRename::Sequence{c.base, c.start, c.padding})), c.expected);
    }
    // A hidden file's leading dot is not an extension; a trailing one is empty.
    EXPECT_EQ(newNames(BulkRename::plan({item(".profile"), item(".config.json"), item("odd.")},
                                        BulkRename::Sequence{"x", 1, 0})),
              (std::vector<std::string>{"x 1", "x 2.json", "x 3"}));
}

// Numbers follow the given order, not a sorted one: z gets 1 and a gets 2; an empty item list
// plans nothing.
TEST(BulkRenamePlanTest, EntriesFollowTheItemsOrder)
{
    const auto entries = BulkRename::plan({item("z"), item("a")}, BulkRename::Sequence{"n", 1, 0});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].url, Path("/data/z"));
    EXPECT_EQ(entries[0].oldName, "z");
    EXPECT_EQ(entries[1].newName, "n 2");
    EXPECT_TRUE(BulkRename::plan({}, BulkRename::FindReplace{"a", "b"}).empty());
}

}  // namespace corvane
