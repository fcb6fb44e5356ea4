#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

#include "core/filesystem/file_system_service.h"
#include "support/temp_tree.h"

namespace corvane {

using test::names;
using test::TempTree;

TEST(ListDirectoryTest, OrderFoldersFirstThenNumericCaseInsensitive)
{
    TempTree tree({"file10", "File2", "file1", "alpha", "zeta/", ".dot/", ".hidden"});
    const FileSystemService fs;
    EXPECT_EQ(names(fs.listDirectory(tree.root(), false)),
              (std::vector<std::string>{"zeta", "alpha", "file1", "File2", "file10"}));
    // A dot-named folder still comes before every file.
    EXPECT_EQ(names(fs.listDirectory(tree.root(), true)),
              (std::vector<std::string>{".dot", "zeta", ".hidden", "alpha", "file1", "File2", "file10"}));
    TempTree empty;
    EXPECT_TRUE(fs.listDirectory(empty.root(), true).empty());
}

// A copy or an extraction on its way sits under a hidden temporary name whose
// size keeps changing; it is no item of the user's, even with hidden items
// shown.
TEST(ListDirectoryTest, ACopyOrExtractionOnItsWayIsNeverListed)
{
    for (const std::string prefix : {".cvcopy-", ".cvextract-"}) {
        SCOPED_TRACE(prefix);
        TempTree tree({prefix + "0b1c/", prefix + "0b1c/inner", prefix + "9f3e", ".hidden", "cvcopy-plain"});
        const FileSystemService fs;
        const std::vector<std::string> shown{".hidden", "cvcopy-plain"};
        EXPECT_EQ(names(fs.listDirectory(tree.root(), true)), shown);
        const std::vector<FileItem> before = fs.listDirectory(tree.root(), true);
        tree.file(prefix + "5a5a", "growing");
        EXPECT_EQ(names(fs.updateListing(tree.root(), before, {prefix + "5a5a", prefix + "9f3e"}, true)), shown);
    }
}

TEST(ListDirectoryTest, NamesBeyondAsciiSortAmongTheOthers)
{
    // One name outside plain ASCII sends the whole folder through the collator.
    TempTree tree({"f", "e10", "e9", "\xc3\xa9t\xc3\xa9", "d/"});
    EXPECT_EQ(names(FileSystemService().listDirectory(tree.root(), false)),
              (std::vector<std::string>{"d", "e9", "e10", "\xc3\xa9t\xc3\xa9", "f"}));
}

// Records are put in order in place, cycle by cycle: any shuffle of a sorted
// listing sorts back to it, each record whole.
TEST(ListDirectoryTest, AnyShuffleSortsBackWholeRecords)
{
    for (const char* extra : {"plain", "\xc3\xa9t\xc3\xa9"}) {
        SCOPED_TRACE(extra);
        FileItemList sorted;
        for (int i = 0; i < 300; ++i) {
            const std::string name = (i % 7 == 0 ? "Dir" : "file") + std::to_string(i * 37 % 1000);
            sorted.push_back(FileItem{"/x/" + name, name, i % 7 == 0, i, TimePoint{}, false});
        }
        sorted.push_back(FileItem{std::string("/x/") + extra, extra, false, 1, TimePoint{}, false});
        sortFoldersFirstByName(sorted);
        std::mt19937 random(7);
        for (int round = 0; round < 5; ++round) {
            FileItemList shuffled = sorted;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            sortFoldersFirstByName(shuffled);
            EXPECT_EQ(shuffled, sorted);
        }
    }
}

// Plain-ASCII names are sorted by byte keys, others through the collator: on
// ASCII names both must agree, shared prefixes, digit runs, case and ties
// included.
TEST(ListDirectoryTest, ByteKeysSortAsTheCollatorDoes)
{
    std::mt19937 random(11);
    const std::string alphabet = "aAbB09_-. ~z";
    FileItemList items;
    for (int i = 0; i < 5000; ++i) {
        std::string name = i % 3 == 0 ? "file" : (i % 3 == 1 ? "File" : "");
        const int length = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < length; ++k)
            name.push_back(alphabet[random() % alphabet.size()]);
        items.push_back(FileItem{"/x/" + name, name, i % 11 == 0, i, TimePoint{}, false});
    }
    FileItemList byKeys = items;
    sortFoldersFirstByName(byKeys);
    FileItemList byCollator = items;
    const std::string accented = "\xc3\xa9";
    byCollator.push_back(FileItem{"/x/" + accented, accented, false, -1, TimePoint{}, false});
    sortFoldersFirstByName(byCollator);
    byCollator.erase(std::find_if(byCollator.begin(), byCollator.end(),
                                  [](const FileItem& item) { return item.size == -1; }));
    EXPECT_EQ(names(byKeys), names(byCollator));
    EXPECT_EQ(byKeys, byCollator);
}

// A large folder hands its first rows over before its entries are all looked
// at: they are the listing's own first records, complete, links to folders
// among the folders.
TEST(ListDirectoryTest, LargeFolderHandsOverItsFirstRowsEarly)
{
    TempTree tree({"sub/", "target/", "a.txt"});
    ::symlink("target", (tree.root() / "link").c_str());
    std::ofstream(tree.root() / "a.txt") << "12345";
    for (std::size_t i = 0; i < FileSystemService::firstRowsThreshold; ++i)
        std::ofstream(tree.root() / ("f" + std::to_string(i)));
    const FileSystemService fs;
    // Plain names, then one that sends the folder through the collator.
    for (const char* extra : {"", "\xc3\xa9t\xc3\xa9"}) {
        SCOPED_TRACE(extra);
        if (*extra)
            std::ofstream(tree.root() / extra);
        std::vector<FileItemList> handed;
        const FileItemList all =
            fs.listDirectory(tree.root(), false, [&](FileItemList first) { handed.push_back(first); });
        ASSERT_EQ(handed.size(), 1u);
        ASSERT_EQ(handed[0].size(), FileSystemService::firstRowsCount);
        EXPECT_TRUE(std::equal(handed[0].begin(), handed[0].end(), all.begin()));
        EXPECT_EQ(names({all.begin(), all.begin() + 4}), (std::vector<std::string>{"link", "sub", "target", "a.txt"}));
        EXPECT_TRUE(all[0].isSymbolicLink && all[0].isDirectory);
        EXPECT_EQ(handed[0][3].size, 5);
        EXPECT_EQ(all, fs.listDirectory(tree.root(), false));
    }

    // A small folder is listed in one go.
    TempTree small({"a", "b/"});
    bool called = false;
    fs.listDirectory(small.root(), false, [&](FileItemList) { called = true; });
    EXPECT_FALSE(called);
}

TEST(ListDirectoryTest, RecordsCarrySizeDateAndLinkFlags)
{
    TempTree tree;
    tree.fileOfSize("data.bin", 1234);
    const auto when = TimePoint(std::chrono::seconds(1'600'000'000));
    tree.setModified("data.bin", when);
    tree.folder("real");
    tree.symlink("link-to-folder", tree / "real");
    tree.symlink("dangling", tree / "missing");
    tree.symlink("link-to-file", tree / "data.bin");

    const auto items = FileSystemService().listDirectory(tree.root(), false);
    ASSERT_EQ(items.size(), 5u);
    // Folders: "link-to-folder", "real"; files: "dangling", "data.bin", "link-to-file".
    EXPECT_EQ(names(items),
              (std::vector<std::string>{"link-to-folder", "real", "dangling", "data.bin", "link-to-file"}));
    EXPECT_TRUE(items[0].isDirectory);
    EXPECT_TRUE(items[0].isSymbolicLink);
    EXPECT_EQ(items[0].url(), tree / "link-to-folder");
    EXPECT_EQ(items[1].size, 0);
    EXPECT_FALSE(items[2].isDirectory);
    EXPECT_TRUE(items[2].isSymbolicLink);
    EXPECT_EQ(items[2].size, 0) << "a dangling link has no size";
    EXPECT_EQ(items[3].size, 1234);
    EXPECT_EQ(items[3].modificationDate, when);
    EXPECT_FALSE(items[3].isSymbolicLink);
    EXPECT_TRUE(items[4].isSymbolicLink);
    EXPECT_EQ(items[4].size, 1234) << "a link to a file has its target's size";
}

TEST(ListDirectoryTest, NonUtf8NameKeepsItsBytes)
{
    TempTree tree;
    const std::string name = test::invalidUtf8Name();
    tree.file(name, "x");
    const auto items = FileSystemService().listDirectory(tree.root(), false);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, name);
    EXPECT_EQ(items[0].url().native(), (tree.root() / name).native());
}

TEST(ListDirectoryTest, FolderThroughSymlinkListsUnderItsTarget)
{
    TempTree tree({"target/", "target/inner.txt"});
    tree.symlink("via", tree / "target");
    const auto items = FileSystemService().listDirectory(tree / "via", false);
    ASSERT_EQ(items.size(), 1u);
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath((tree / "target").c_str(), resolved), nullptr);
    EXPECT_EQ(items[0].url(), Path(resolved) / "inner.txt");
}

TEST(ListDirectoryTest, FailuresThrowThePlatformError)
{
    TempTree tree({"plain.txt", "locked/"});
    const FileSystemService fs;
    struct Case { const char* name; Path path; int code; };
    std::vector<Case> cases = {{"missing", tree / "nope", ENOENT}, {"file", tree / "plain.txt", ENOTDIR}};
    if (::geteuid() != 0) {
        ::chmod((tree / "locked").c_str(), 0);
        cases.push_back({"unreadable", tree / "locked", EACCES});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            fs.listDirectory(c.path, false);
            ADD_FAILURE() << "no error";
        } catch (const std::filesystem::filesystem_error& e) {
            EXPECT_EQ(e.code().value(), c.code);
            EXPECT_EQ(e.path1(), c.path);
        }
    }
}

}  // namespace corvane

namespace corvane {

// Applying the names of changed entries to an earlier listing ends where a
// fresh listing does, whatever the changes: random bursts of creations,
// removals, renames across the sort order, writes, a file replaced by a
// folder of its name, and hidden names on both sides of the filter.
TEST(ListDirectoryTest, UpdatedListingEqualsAFreshOne)
{
    namespace fs = std::filesystem;
    TempTree tree;
    test::makeFiles(tree.root(), 40);
    const FileSystemService service;
    std::mt19937 random(20261213);
    int made = 0;
    const auto pick = [&](const std::vector<FileItem>& items) { return items[random() % items.size()].name; };
    const auto same = [](const std::vector<FileItem>& a, const std::vector<FileItem>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FileItem& x, const FileItem& y) {
            return x.url() == y.url() && x.name == y.name && x.isDirectory == y.isDirectory && x.size == y.size
                   && x.modificationDate == y.modificationDate && x.isSymbolicLink == y.isSymbolicLink;
        });
    };
    for (const bool showHidden : {false, true}) {
        std::vector<FileItem> listing = service.listDirectory(tree.root(), showHidden);
        for (int burst = 0; burst < 30; ++burst) {
            std::set<std::string> changed;
            for (int step = 0; step < 4; ++step) {
                const std::vector<FileItem> present = service.listDirectory(tree.root(), true);
                if (present.empty())
                    break;
                const std::string name = pick(present);
                // A name not taken yet, falling anywhere in the sort order.
                const std::string fresh = (random() % 3 == 0 ? "." : "") + std::string(1, char('a' + random() % 26))
                                          + std::to_string(++made);
                switch (random() % 5) {
                case 0:
                    tree.file(fresh, "new");
                    changed.insert(fresh);
                    break;
                case 1:
                    fs::remove_all(tree / name);
                    changed.insert(name);
                    break;
                case 2:
                    fs::rename(tree / name, tree / fresh);
                    changed.insert({name, fresh});
                    break;
                case 3:
                    if (!fs::is_directory(tree / name))
                        std::ofstream(tree / name, std::ios::app) << "more";
                    changed.insert(name);
                    break;
                case 4:
                    fs::remove_all(tree / name);
                    fs::create_directory(tree / name);
                    changed.insert(name);
                    break;
                }
            }
            listing = service.updateListing(tree.root(), listing, {changed.begin(), changed.end()}, showHidden);
            ASSERT_TRUE(same(listing, service.listDirectory(tree.root(), showHidden))) << "burst " << burst;
        }
    }
}

}  // namespace corvane
