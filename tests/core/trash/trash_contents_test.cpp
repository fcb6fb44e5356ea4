/*
 * Tests that items moved into a temporary home trash are listed with their origin, deletion date
 * and size, that erasing them keeps each file and its info entry together even when cancelled,
 * that folder sizes can be reused or measured after listing, and that deletion dates are parsed
 * strictly. Each test trashes items from its own temporary tree with Trash::moveToTrash, then
 * reads them back with Trash::list over the trash folders. Entries are checked on disk through the
 * trash's files/ and info/ subfolders.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <thread>

#include "core/trash/trash.h"
#include "core/trash/trash_contents.h"
#include "support/home_trash.h"
#include "support/temp_tree.h"

namespace corvane {

using test::invalidUtf8Name;
using test::TempTree;
namespace fs = std::filesystem;

namespace {

// Returns the first listed item whose original path matches, or nullptr when none does; the
// pointer points into `items`, so it stays valid only while that vector is unchanged.
const Trash::TrashedItem* find(const std::vector<Trash::TrashedItem>& items, const Path& original)
{
    auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.originalPath == original; });
    return it == items.end() ? nullptr : &*it;
}

}  // namespace

// Each test gets a fresh tree to create and trash items from, next to the home trash the base
// fixture provides.
class TrashContentsTest : public test::HomeTrashTest {
protected:
    TempTree m_tree;
};

TEST_F(TrashContentsTest, ListsItemsWithOriginDateAndSizeAndLeavesOutHalfEntries)
{
    const Path file = m_tree.file("notes.txt", "12345");
    const Path folder = m_tree.folder("photos");
    m_tree.file("photos/a.jpg", std::string(100, 'a'));
    m_tree.file("photos/deeper/b.jpg", std::string(20, 'b'));
    const Path odd = m_tree.file(invalidUtf8Name(), "x");
    for (const Path& item : {file, folder, odd})
        Trash::moveToTrash(item);
    // Half entries: an entry whose file is gone, a file without an entry.
    std::ofstream(home() / "info/ghost.trashinfo") << "[Trash Info]\nPath=/tmp/ghost\nDeletionDate=2026-01-02T03:04:05\n";
    // A file in files/ with no .trashinfo beside it: the other half entry, which the listing must
    // also leave out.
    std::ofstream(home() / "files/stray") << "x";

    const auto folders = Trash::userTrashFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), home());
    const auto items = Trash::list(folders);
    // Three items: notes, photos and the oddly named file; the ghost entry and the stray file are
    // not counted.
    ASSERT_EQ(items.size(), 3u);
    const auto* notes = find(items, file);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->size, 5);
    EXPECT_FALSE(notes->isDirectory);
    EXPECT_TRUE(Trash::parseDeletionDate(notes->deletionDate).has_value());
    const auto* photos = find(items, folder);
    ASSERT_NE(photos, nullptr);
    EXPECT_TRUE(photos->isDirectory);
    // The folder's size is its files' contents: 100 bytes of a.jpg plus 20 of b.jpg, found by
    // walking into deeper/.
    EXPECT_EQ(photos->size, 120);
    ASSERT_NE(find(items, odd), nullptr);
    // The name that is not valid UTF-8 keeps its bytes in the trashed location.
    EXPECT_EQ(find(items, odd)->location.filename(), odd.filename());
}

TEST_F(TrashContentsTest, ItemsTrashedByAnotherToolAreListed)
{
    // `command -v` exits non-zero when trash-put is not on the PATH, so the test is skipped rather
    // than failed.
    if (std::system("command -v trash-put >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "trash-cli is not installed";
    const Path item = m_tree.file("from elsewhere.txt", "abc");
    // Single quotes keep the space in the file name from splitting the shell argument.
    const std::string command = "trash-put '" + item.native() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto items = Trash::list(Trash::userTrashFolders());
    const auto* listed = find(items, item);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->size, 3);
}

TEST_F(TrashContentsTest, EraseRemovesFileThenEntryAndStopsConsistentlyWhenCancelled)
{
    m_tree.folder("big");
    test::makeFiles(m_tree / "big", 1000);
    m_tree.folder("big/locked");
    m_tree.file("big/locked/inside", "x");
    ::chmod((m_tree / "big/locked").c_str(), 0555);
    m_tree.file("small.txt", "x");
    Trash::moveToTrash(m_tree / "big");
    Trash::moveToTrash(m_tree / "small.txt");
    auto items = Trash::list({home()});
    ASSERT_EQ(items.size(), 2u);

    // Cancelled before it starts: nothing goes.
    const std::atomic<bool> cancelled{true};
    // The flag is set before the call, so every erase returns false and both items keep their file
    // and entry.
    for (const auto& item : items)
        EXPECT_FALSE(Trash::erase(item, &cancelled));
    EXPECT_EQ(Trash::list({home()}).size(), 2u);

    // Cancelled part-way: whatever remains still has its entry, and the reverse.
    const auto* big = find(items, m_tree / "big");
    std::atomic<bool> cancel{false};
    // The cancel lands after about 2 ms, so the erase may have finished, stopped part-way or not
    // begun; the check below holds in each case.
    std::thread eraser([&] { Trash::erase(*big, &cancel); });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cancel = true;
    eraser.join();
    // The file and its entry either both remain or are both gone.
    EXPECT_EQ(fs::exists(big->location), fs::exists(big->infoFile));

    for (const auto& item : Trash::list({home()}))
        EXPECT_TRUE(Trash::erase(item));
    EXPECT_TRUE(Trash::list({home()}).empty());
    EXPECT_TRUE(fs::is_empty(home() / "files"));
    EXPECT_TRUE(fs::is_empty(home() / "info"));
}

// A trashed folder's size is walked once: a later listing takes it from the
// earlier one while the folder is the same, and walks a new one again.
TEST_F(TrashContentsTest, FolderSizesAreReusedOnlyForTheSameFolder)
{
    m_tree.file("docs/a.txt", "12345");
    Trash::moveToTrash(m_tree / "docs");
    const auto first = Trash::list({home()});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].size, 5);

    // The sizes are keyed by the item's info file path, which the check further down relies on.
    Trash::KnownFolderSizes known = Trash::folderSizesOf(first);
    known.begin()->second.second = 999;  // a walk would find 5, not this
    EXPECT_EQ(Trash::list({home()}, &known)[0].size, 999) << "the same folder is not walked again";

    // Another folder under the same entry name is walked.
    fs::remove_all(first[0].location);
    fs::create_directory(first[0].location);
    std::ofstream(first[0].location / "b.txt") << "123";
    EXPECT_EQ(Trash::list({home()}, &known)[0].size, 3);
}

// A listing can leave folder sizes for later, so that the items show before
// a large folder has been walked; measuring then fills in just those, and a
// folder whose size is known from before is not left unknown.
TEST_F(TrashContentsTest, FolderSizesCanBeMeasuredAfterTheListing)
{
    m_tree.file("old/a.txt", "12345");
    m_tree.file("new/deeper/b.txt", "123");
    m_tree.file("plain.txt", "1234567");
    Trash::moveToTrash(m_tree / "old");
    const Trash::KnownFolderSizes known = Trash::folderSizesOf(Trash::list({home()}));
    Trash::moveToTrash(m_tree / "new");
    Trash::moveToTrash(m_tree / "plain.txt");

    // With sizes left for later, "old" takes 5 from the earlier listing, the new folder stays
    // unknown with size 0, and the plain file's 7 bytes are known at once.
    auto items = Trash::list({home()}, &known, Trash::FolderSizes::later);
    const auto state = [&](const Path& original) {
        const auto* item = find(items, original);
        return item ? std::pair(item->sizeKnown, item->size) : std::pair(false, std::int64_t(-1));
    };
    EXPECT_EQ(state(m_tree / "old"), std::pair(true, std::int64_t(5)));
    EXPECT_EQ(state(m_tree / "new"), std::pair(false, std::int64_t(0)));
    EXPECT_EQ(state(m_tree / "plain.txt"), std::pair(true, std::int64_t(7)));
    EXPECT_TRUE(Trash::folderSizesOf(items).count(find(items, m_tree / "new")->infoFile.native()) == 0)
        << "an unknown size is not remembered as known";

    // Fills in the unknown sizes in place in `items`, which is the vector the `state` lambda
    // reads.
    Trash::measureFolders(items);
    EXPECT_EQ(state(m_tree / "old"), std::pair(true, std::int64_t(5)));
    EXPECT_EQ(state(m_tree / "new"), std::pair(true, std::int64_t(3)));
    EXPECT_EQ(state(m_tree / "plain.txt"), std::pair(true, std::int64_t(7)));
}

// A folder deeper than the descriptors a process may hold is deleted whole;
// deleting it never holds one descriptor per level.
TEST_F(TrashContentsTest, EraseDeletesATreeDeeperThanTheDescriptorLimit)
{
    // 1500 levels, well above the 256 descriptors allowed during the erase below; each level holds
    // a file "f" and a folder "d".
    constexpr int depth = 1500;
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const Path deep = m_tree.folder("deep");
    int fd = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        ::mkdirat(fd, "d", 0755);
        ::close(::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        // The next level is opened before the current one is closed, so building the tree holds at
        // most two descriptors at once.
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    Trash::moveToTrash(deep);
    const auto items = Trash::list({home()});
    ASSERT_EQ(items.size(), 1u);

    struct rlimit low = saved;
    // Only the soft limit is lowered, and never above what it already was.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    bool erased = false;
    std::string failure;
    try {
        erased = Trash::erase(items[0]);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(erased) << failure;
    EXPECT_FALSE(fs::exists(items[0].location));
    EXPECT_FALSE(fs::exists(items[0].infoFile));
}

TEST(TrashDeletionDateTest, ParsesOnlyRealDates)
{
    // mktime reads local time: tm_year counts from 1900, tm_mon 11 is December, and tm_isdst -1
    // lets it decide daylight saving.
    std::tm expected{};
    expected.tm_year = 2026 - 1900;
    expected.tm_mon = 11;
    expected.tm_mday = 13;
    expected.tm_hour = 2;
    expected.tm_min = 15;
    expected.tm_isdst = -1;
    EXPECT_EQ(Trash::parseDeletionDate("2026-12-13T02:15:00"), std::int64_t(std::mktime(&expected)));
    // Rejected: words, empty text, month 13, February 30, day 32, a year as early as 1823, all
    // zeros, hour 24, minute 61, trailing text, unpadded fields, a sign, a leading space and a
    // space in place of the T.
    for (const char* bad : {"yesterday", "", "2026-13-01T00:00:00", "2024-02-30T10:00:00", "2024-01-32T10:00:00",
                            "1823-01-02T03:04:05", "0000-00-00T00:00:00", "2024-01-02T24:00:00",
                            "2024-01-02T03:04:05junk", "2024-01-02T03:61:00", "2024-1-2T3:4:5", "2024-01-02T03:04:+5",
                            " 2024-01-02T03:04:5", "2024-01-02 03:04:05"})
        EXPECT_EQ(Trash::parseDeletionDate(bad), std::nullopt) << bad;
}

}  // namespace corvane
