/*
 * Checks FileSystemService's item queries against real entries built in a TempTree: info() for
 * folders, files, links and missing paths, setPermissions() and the error it raises,
 * directorySize() with its filters and cancellation, and volumeAvailableCapacity(). Each test
 * builds its own tree and its own service, so nothing carries over between tests. Expected values
 * come from what the test itself created, such as sizes written with fileOfSize and modes set with
 * chmod.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/filesystem/file_system_service.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

// A folder has no byteSize at all, while an empty file reports zero. An empty optional and zero
// are therefore distinct answers.
TEST(ItemInfoTest, DetailsOfFolderFileAndMissingItem)
{
    TempTree tree({"Docs/", "empty.txt"});
    tree.fileOfSize("data.bin", 1234);
    ::chmod((tree / "data.bin").c_str(), 0640);
    const auto when = TimePoint(std::chrono::seconds(1'600'000'000));
    // This is set after fileOfSize has written the file, so the write cannot move the modification
    // time afterwards.
    tree.setModified("data.bin", when);
    const FileSystemService fs;

    const FileInfo folder = fs.info(tree / "Docs");
    EXPECT_EQ(folder.name, "Docs");
    EXPECT_TRUE(folder.isDirectory);
    EXPECT_FALSE(folder.byteSize.has_value());

    EXPECT_EQ(fs.info(tree / "empty.txt").byteSize, 0);

    const FileInfo file = fs.info(tree / "data.bin");
    EXPECT_FALSE(file.isDirectory);
    EXPECT_EQ(file.byteSize, 1234);
    EXPECT_EQ(file.modified, when);
    // The value is compared as the bare 0640 set by chmod, so info() reports permission bits
    // without any file-type bits.
    EXPECT_EQ(file.posixPermissions, 0640);
    EXPECT_EQ(file.ownerID, ::geteuid());
    EXPECT_FALSE(file.isSymbolicLink);

    // A link to a file reports isSymbolicLink, unlike its target data.bin checked just above.
    tree.symlink("link", "data.bin");
    EXPECT_TRUE(fs.info(tree / "link").isSymbolicLink);

    // A missing path throws filesystem_error rather than returning an empty FileInfo.
    EXPECT_THROW(fs.info(tree / "missing"), std::filesystem::filesystem_error);
}

// A link is shown by what it points to: its target text as written, and
// for a file link the target's size; a dangling link keeps its own details.
TEST(ItemInfoTest, SymbolicLinksCarryTheirTargetAndItsSize)
{
    TempTree tree({"Docs/"});
    tree.fileOfSize("data.bin", 1234);
    ::chmod((tree / "data.bin").c_str(), 0640);
    const std::string odd = test::invalidUtf8Name();
    tree.fileOfSize(odd, 7);
    std::filesystem::create_symlink("data.bin", tree / "relative");
    std::filesystem::create_symlink(tree / "Docs", tree / "to-folder");
    std::filesystem::create_symlink(tree / odd, tree / "to-odd");
    // The dangling link expects size 4, the length of its own target text "gone", since there is
    // no target to measure.
    std::filesystem::create_symlink("gone", tree / "dangling");
    struct Case {
        const char* link;
        Path target;
        bool isDirectory;
        // This is empty for a link to a folder, matching how a folder itself reports no size.
        std::optional<std::int64_t> size;
    };
    const Case cases[] = {
        {"relative", "data.bin", false, 1234},
        {"to-folder", tree / "Docs", true, std::nullopt},
        {"to-odd", tree / odd, false, 7},
        {"dangling", "gone", false, 4},  // the link's own length
    };
    const FileSystemService fs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const FileInfo info = fs.info(tree / c.link);
        EXPECT_EQ(info.name, c.link);
        EXPECT_EQ(info.linkTarget, c.target);
        EXPECT_EQ(info.isDirectory, c.isDirectory);
        EXPECT_EQ(info.byteSize, c.size);
    }
    // Permissions come from the target too: 0640 was set on data.bin, not on the link.
    EXPECT_EQ(fs.info(tree / "relative").posixPermissions, 0640) << "the target's, which chmod would change";
    // A plain file has no linkTarget, so the field is filled only for links.
    EXPECT_FALSE(fs.info(tree / "data.bin").linkTarget.has_value());
}

// The cases run in turn on the same item, so each check shows the new bits replaced the previous
// ones. The mode 0004, with no owner bits, is written exactly too.
TEST(ItemInfoTest, SetPermissionsWritesTheBitsAndNamesTheItemWhenRefused)
{
    TempTree tree({"Docs/", "notes.txt"});
    const FileSystemService fs;
    struct Case {
        const char* item;
        int mode;
    };
    const Case cases[] = {{"notes.txt", 0600}, {"notes.txt", 0755}, {"notes.txt", 0004}, {"Docs", 0750},
                          {"Docs", 0700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        fs.setPermissions(tree / c.item, c.mode);
        EXPECT_EQ(fs.info(tree / c.item).posixPermissions, c.mode);
    }
    // The error must carry both the errno-style code and the refused path, so a caller can name
    // the item.
    try {
        fs.setPermissions(tree / "missing.txt", 0644);
        ADD_FAILURE() << "no error for a missing item";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.path1(), tree / "missing.txt");
    }
}

// The expected 30 is ten.bin plus sub/twenty.bin. .hidden and everything under .cache are skipped,
// and neither the link to the 4000-byte file nor the link back to the root adds anything.
TEST(ItemInfoTest, DirectorySizeCountsVisibleRegularFilesOnly)
{
    TempTree tree;
    tree.fileOfSize("top/ten.bin", 10);
    tree.fileOfSize("top/.hidden", 5);
    tree.fileOfSize("top/sub/twenty.bin", 20);
    tree.fileOfSize("top/.cache/inside-hidden-folder.bin", 1000);
    tree.fileOfSize("elsewhere.bin", 4000);
    tree.symlink("top/link", tree / "elsewhere.bin");
    tree.symlink("top/linked-folder", tree.root());
    const FileSystemService fs;
    EXPECT_EQ(fs.directorySize(tree / "top"), 30);
    // A missing folder yields 0 rather than an error.
    EXPECT_EQ(fs.directorySize(tree / "missing"), 0);

    // Cancellation is already requested before the call, and the result is 0 rather than a partial
    // total.
    std::atomic<bool> cancel = true;
    JobControl progress;
    progress.cancel = &cancel;
    EXPECT_EQ(fs.directorySize(tree / "top", &progress), 0);
}

TEST(ItemInfoTest, FreeSpace)
{
    TempTree tree;
    const FileSystemService fs;
    const auto free = fs.volumeAvailableCapacity(tree.root());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
    // A missing path gives an empty optional instead of throwing.
    EXPECT_FALSE(fs.volumeAvailableCapacity(tree / "missing").has_value());
}

}  // namespace corvane
