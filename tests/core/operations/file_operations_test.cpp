/*
 * Integration tests of FileSystemService's item operations on real temporary trees. They cover
 * creating, renaming with an optional journal, copying, moving, duplicating and trashing, under
 * each conflict resolution, along with cancellation and progress through JobControl. Failures are
 * forced by a lowered file size limit. Most tests take a snapshot before an operation that must
 * fail or be skipped and compare it afterwards, so that a stray temporary, a partial copy or a
 * changed item shows up. errorOf turns a thrown filesystem_error into a code that can be compared
 * with the expected one.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <map>
#include <optional>
#include <fstream>
#include <cstring>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/journal/job_journal.h"
#include "core/trash/trash.h"
#include "support/other_file_system.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::invalidUtf8Name;
using test::readFile;
using test::TempTree;
namespace fs = std::filesystem;

namespace {

// Every entry below `root` by relative path, with its kind and content or
// link target: equal snapshots mean nothing changed.
std::map<std::string, std::string> snapshot(const Path& root)
{
    // Keyed by relative path, so two trees in different places compare equal when their contents
    // match.
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root).native();
        // The link test comes first because directory_entry::is_directory follows links: a link to
        // a folder would otherwise be recorded as a folder, and its target text would go
        // unchecked.
        if (it->is_symlink())
            entries[relative] = "link:" + fs::read_symlink(it->path()).native();
        else if (it->is_directory())
            entries[relative] = "folder";
        else
            entries[relative] = "file:" + readFile(it->path());
    }
    return entries;
}

template <typename F>
std::error_code errorOf(F&& operation)
{
    // Only filesystem_error is turned into a code, so any other exception still propagates. A call
    // that does not throw yields an empty code, which differs from every expected error.
    try {
        operation();
    } catch (const fs::filesystem_error& error) {
        return error.code();
    }
    return {};
}

// Runs `work` with files limited to 1 MiB, so that writing past it fails
// with EFBIG (the signal it would raise is ignored meanwhile), as a full
// disk does even for root. False when the limit could not be set.
template <typename Work>
bool withOneMiBFileLimit(Work work)
{
    struct rlimit old;
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0)
        return false;
    // Ignoring SIGXFSZ makes an oversized write return EFBIG instead of ending the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The soft limit drops to 1 << 20 = 1,048,576 bytes while the hard limit stays, so the old
    // value can be restored afterwards.
    const struct rlimit small = {rlim_t(1) << 20, old.rlim_max};
    const bool limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    // work runs only when the limit took effect. Callers ASSERT on the result, since without the
    // limit the copies would succeed and prove nothing.
    if (limited)
        work();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return limited;
}

// Uses lstat rather than stat, so a link's own mode, time and inode are read, not its target's.
struct stat lstatOf(const Path& path)
{
    // Zero-filled, so a failed lstat, already reported by EXPECT_EQ, still returns defined fields.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Whether some of the file's data still waits in the page cache for its
// place on disk (an extent the file system has not allocated yet); nothing
// when the file system does not tell.
std::optional<bool> awaitsWriteback(const Path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    constexpr unsigned maxExtents = 32;
    // Leaves room for 32 extents after the header. vector<char> zero-fills the buffer, so fm_start
    // and fm_flags are 0 and the query starts at the file's first byte.
    std::vector<char> buffer(sizeof(fiemap) + maxExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = maxExtents;
    const int result = ::ioctl(fd, FS_IOC_FIEMAP, map);  // no FIEMAP_FLAG_SYNC: look, don't flush
    ::close(fd);
    // Any ioctl error makes the answer unknown rather than false, so callers skip instead of
    // failing.
    if (result != 0)
        return std::nullopt;
    // Only the reported extents, at most 32, are inspected. One flagged as delayed-allocation or
    // unknown means data not yet placed on disk.
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
        if (map->fm_extents[i].fe_flags & (FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_UNKNOWN))
            return true;
    }
    return false;
}

// Generic codes, compared where the service reports a plain errno rather than a value of its own
// Error enum.
const std::error_code fileExists = std::make_error_code(std::errc::file_exists);
const std::error_code cancelled = std::make_error_code(std::errc::operation_canceled);

enum class Op { copy, move };
// All three resolutions, for tests whose outcome must not depend on which one is chosen.
const ConflictResolution allResolutions[] = {ConflictResolution::replace, ConflictResolution::keepBoth,
                                             ConflictResolution::skip};

}  // namespace

// Every test trashes into a temporary home trash, never the user's.
class FileOperationsTest : public ::testing::Test {
protected:
    // Names under the fixture's Trash/files. The list is empty when nothing was trashed, since the
    // folder then does not exist.
    std::vector<std::string> trashed() const
    {
        std::vector<std::string> names;
        if (fs::exists(m_data / "Trash/files"))
            for (const auto& entry : fs::directory_iterator(m_data / "Trash/files"))
                names.push_back(entry.path().filename().native());
        return names;
    }

    // Lets one table drive both copy and move with the same arguments.
    TransferOutcome run(Op op, const Path& item, const Path& folder, ConflictResolution resolution,
                        const JobControl* control = nullptr) const
    {
        return op == Op::copy ? m_fs.copy(item, folder, resolution, control)
                              : m_fs.move(item, folder, resolution, control);
    }

    // Member order matters. The temporary folder exists before XDG_DATA_HOME is pointed at it, and
    // m_fs is built after the variable is set. Destruction runs in reverse, so the variable is
    // restored before the folder is removed.
    TempTree m_data;
    test::ScopedEnv m_env{"XDG_DATA_HOME", m_data.root().native()};
    FileSystemService m_fs;
};

TEST_F(FileOperationsTest, UniqueDestinationNameNumbersCopies)
{
    struct Case {
        const char* label;
        std::vector<std::string> existing;
        std::string name;
        std::string expected;
    };
    // Names follow stem + " copy" + extension, then " copy N" counting from 2 and taking the first
    // free number. Only the last extension is split off, a leading dot belongs to the stem, and a
    // name ending in a dot keeps that dot in the stem.
    const std::vector<Case> cases = {
        {"free name stays, even beside its copy", {"report copy.pdf"}, "report.pdf", "report.pdf"},
        {"first copy", {"report.pdf"}, "report.pdf", "report copy.pdf"},
        {"numbering starts at 2", {"report.pdf", "report copy.pdf"}, "report.pdf", "report copy 2.pdf"},
        {"next number", {"report.pdf", "report copy.pdf", "report copy 2.pdf"}, "report.pdf", "report copy 3.pdf"},
        {"first gap", {"report.pdf", "report copy.pdf", "report copy 3.pdf"}, "report.pdf", "report copy 2.pdf"},
        {"folder", {"Photos/"}, "Photos", "Photos copy"},
        {"folder numbered", {"Photos/", "Photos copy/"}, "Photos", "Photos copy 2"},
        {"last extension only", {"archive.tar.gz"}, "archive.tar.gz", "archive.tar copy.gz"},
        {"dot-file", {".bashrc"}, ".bashrc", ".bashrc copy"},
        {"dot-file numbered", {".bashrc", ".bashrc copy"}, ".bashrc", ".bashrc copy 2"},
        {"dot-file with extension", {".config.json"}, ".config.json", ".config copy.json"},
        {"trailing dot", {"notes."}, "notes.", "notes. copy"},
        {"not UTF-8", {invalidUtf8Name()}, invalidUtf8Name(), invalidUtf8Name(" copy.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        for (const std::string& entry : c.existing)
            tree.add(entry);
        EXPECT_EQ(m_fs.uniqueDestinationName(c.name, tree.root()), c.expected);
    }

    // A dangling link holds its name as much as a file does: a copy could
    // not be written under it.
    TempTree tree;
    tree.file("a.txt");
    tree.symlink("a copy.txt", tree / "missing");
    EXPECT_EQ(m_fs.uniqueDestinationName("a.txt", tree.root()), "a copy 2.txt");
    // A folder that does not exist holds no names, so the name comes back unchanged.
    EXPECT_EQ(m_fs.uniqueDestinationName("x", tree / "no-such-folder"), "x");
}

TEST_F(FileOperationsTest, CollisionsListTakenSourcesInOrder)
{
    TempTree source({"one.txt", "two.txt", "three/"});
    TempTree folder({"two.txt", "three/"});
    const std::vector<Path> sources = {source / "one.txt", source / "two.txt", source / "three"};
    // Only the sources whose names the folder already holds are returned, in the order of sources:
    // two.txt, then three.
    EXPECT_EQ(m_fs.collisions(sources, folder.root()), (std::vector<Path>{source / "two.txt", source / "three"}));
    folder.symlink("one.txt", folder / "missing");
    // A dangling link sitting at one.txt counts as taken, which makes 3.
    EXPECT_EQ(m_fs.collisions(sources, folder.root()).size(), 3u);
    EXPECT_TRUE(m_fs.collisions(sources, folder / "no-such-folder").empty());
}

TEST_F(FileOperationsTest, CreateFileAndFolder)
{
    TempTree tree({"folder/"});
    tree.file("taken.txt", "keep");

    const Path file = m_fs.createFile("new.txt", tree.root());
    EXPECT_EQ(file, tree / "new.txt");
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    const Path folder = m_fs.createDirectory("made", tree.root());
    EXPECT_EQ(folder, tree / "made");
    EXPECT_TRUE(fs::is_directory(folder));

    // createFile reports the service's own Error codes. It gives fileWriteFileExists whether a
    // file or a folder holds the name, and fileWriteUnknown when the parent folder is missing.
    // createDirectory, below, reports the generic file_exists.
    EXPECT_EQ(errorOf([&] { m_fs.createFile("taken.txt", tree.root()); }),
              std::error_code(Error::fileWriteFileExists));
    EXPECT_EQ(errorOf([&] { m_fs.createFile("folder", tree.root()); }), std::error_code(Error::fileWriteFileExists));
    EXPECT_EQ(readFile(tree / "taken.txt"), "keep");
    EXPECT_EQ(errorOf([&] { m_fs.createFile("x", tree / "missing"); }), std::error_code(Error::fileWriteUnknown));

    const auto before = snapshot(tree.root());
    EXPECT_EQ(errorOf([&] { m_fs.createDirectory("folder", tree.root()); }), fileExists);
    EXPECT_EQ(errorOf([&] { m_fs.createDirectory("taken.txt", tree.root()); }), fileExists);
    EXPECT_EQ(snapshot(tree.root()), before);  // no " copy" name was tried
}

TEST_F(FileOperationsTest, NamesThatCannotNameAnItemAreRefused)
{
    TempTree tree({"a.txt", "sub/"});
    const auto before = snapshot(tree.root());
    const Path escape = tree / "sub" / "escaped";
    // The empty name, ".", "..", names containing a slash and an absolute path into sub are each
    // refused by all three calls, and the snapshot shows nothing changed.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("x/y"),
                                    std::string("x/"), escape.native()}) {
        SCOPED_TRACE(name);
        const std::error_code invalid(Error::fileWriteInvalidFileName);
        EXPECT_EQ(errorOf([&] { m_fs.createFile(name, tree.root()); }), invalid);
        EXPECT_EQ(errorOf([&] { m_fs.createDirectory(name, tree.root()); }), invalid);
        EXPECT_EQ(errorOf([&] { m_fs.rename(tree / "a.txt", name); }), invalid);
    }
    EXPECT_EQ(snapshot(tree.root()), before);
}

TEST_F(FileOperationsTest, RenameNeverReplaces)
{
    TempTree tree;
    tree.file("a.txt", "a");
    tree.file("b.txt", "b");
    EXPECT_EQ(m_fs.rename(tree / "a.txt", "c.txt"), tree / "c.txt");
    EXPECT_EQ(readFile(tree / "c.txt"), "a");
    EXPECT_FALSE(fs::exists(tree / "a.txt"));

    // A taken name fails with file_exists and both files keep their content. Renaming to the
    // current name returns the same path without error.
    EXPECT_EQ(errorOf([&] { m_fs.rename(tree / "c.txt", "b.txt"); }), fileExists);
    EXPECT_EQ(readFile(tree / "b.txt"), "b");
    EXPECT_EQ(readFile(tree / "c.txt"), "a");
    EXPECT_EQ(m_fs.rename(tree / "c.txt", "c.txt"), tree / "c.txt");
}

// Undo outlives the app through the journal a rename leaves when asked for
// one; undo's own renames ask for none.
TEST_F(FileOperationsTest, ARenameAskedForItsJournalLeavesItEnded)
{
    TempTree tree;
    // XDG_STATE_HOME is redirected into the tree for the length of this test only.
    const test::ScopedEnv state("XDG_STATE_HOME", (tree / "state").native());
    tree.file("a.txt", "a");
    Path journal;
    EXPECT_EQ(m_fs.rename(tree / "a.txt", "b.txt", &journal), tree / "b.txt");
    ASSERT_FALSE(journal.empty());
    const JournalRecord record = Journal::read(journal);
    EXPECT_EQ(record.kind, JournalKind::rename);
    EXPECT_EQ(record.end, JournalEnd::finished);
    ASSERT_EQ(record.items.size(), 1u);
    EXPECT_EQ(record.items[0].source, tree / "a.txt");
    EXPECT_EQ(record.items[0].newName, "b.txt");
    struct stat st;
    // The recorded inode is checked against b.txt because a rename keeps the inode: it is the same
    // file a.txt was.
    ASSERT_EQ(::lstat((tree / "b.txt").c_str(), &st), 0);
    EXPECT_EQ(record.items[0].sourceInode, st.st_ino);

    // Called without a journal pointer, this rename adds no file, so the journal's folder still
    // holds exactly one.
    m_fs.rename(tree / "b.txt", "a.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(journal.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(FileOperationsTest, CopyKeepsWhatCpAKeeps)
{
    TempTree tree({"dest/"});
    // Explicit modes on a file, and on sub below, give the mode comparison specific values to
    // match.
    const Path data = tree.file("src/data.txt", "payload");
    ::chmod(data.c_str(), 0640);
    tree.file("src/.hidden", "h");
    tree.symlink("src/link", "data.txt");
    tree.symlink("src/dangling", tree / "missing");
    tree.file("src/sub/deeper/f", "deep");
    tree.file("src/" + invalidUtf8Name(), "bytes");
    // Gives data.txt a second name inside the tree. The copy must link its two copies together as
    // well.
    ASSERT_EQ(::link(data.c_str(), (tree / "src/sub/hard").c_str()), 0);
    // 8 << 20 = 8,388,608 bytes, with one byte written at 4 << 20, so the file has holes where the
    // file system supports them.
    const Path sparse = tree.fileOfSize("src/sparse", 8 << 20);
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, "x", 1, 4 << 20), 1);
        ::close(fd);
    }
    ::chmod((tree / "src/sub").c_str(), 0750);
    const auto when = TimePoint(std::chrono::seconds(1'500'000'000));
    // Times are set only after every entry exists, because creating an entry inside a folder
    // changes that folder's modification time.
    for (const char* entry : {"src/data.txt", "src/link", "src/sub", "src/sub/deeper", "src"})
        tree.setModified(entry, when);

    EXPECT_EQ(m_fs.copy(tree / "src", tree / "dest"), tree / "dest/src");

    EXPECT_EQ(snapshot(tree / "dest/src"), snapshot(tree / "src"));
    EXPECT_EQ(m_fs.listDirectory(tree / "dest", true).size(), 1u);  // no temporary left over
    // "." compares the copied root folder itself. The links are read with lstat, so their own
    // modes and times must match.
    for (const char* entry : {"data.txt", "link", "sub", "sub/deeper", ".", "sub/hard", "dangling"}) {
        SCOPED_TRACE(entry);
        const struct stat original = lstatOf(tree / "src" / entry);
        const struct stat copy = lstatOf(tree / "dest/src" / entry);
        EXPECT_EQ(copy.st_mode, original.st_mode);
        EXPECT_EQ(copy.st_mtim.tv_sec, original.st_mtim.tv_sec);
        EXPECT_EQ(copy.st_mtim.tv_nsec, original.st_mtim.tv_nsec);
    }
    // Hard links stay linked within the copy but get an inode apart from the source's.
    EXPECT_EQ(lstatOf(tree / "dest/src/sub/hard").st_ino, lstatOf(tree / "dest/src/data.txt").st_ino);
    EXPECT_NE(lstatOf(tree / "dest/src/data.txt").st_ino, lstatOf(data).st_ino);
    // Only checked where the source really occupies fewer blocks than its size, and then the copy
    // must too.
    if (lstatOf(sparse).st_blocks * 512 < (8 << 20)) {
        EXPECT_LT(lstatOf(tree / "dest/src/sparse").st_blocks * 512, 8 << 20);
    }
}

TEST_F(FileOperationsTest, CopyAndMoveWithoutConflictHandlingFailOnATakenName)
{
    TempTree tree;
    tree.file("src/a.txt", "new");
    tree.file("dst/a.txt", "old");
    const auto before = snapshot(tree.root());
    // Without a resolution, a taken name fails with file_exists for both copy and move, and the
    // snapshot shows nothing written or removed. Into a free folder, the same move goes through.
    EXPECT_EQ(errorOf([&] { m_fs.copy(tree / "src/a.txt", tree / "dst"); }), fileExists);
    EXPECT_EQ(errorOf([&] { m_fs.move(tree / "src/a.txt", tree / "dst"); }), fileExists);
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_EQ(m_fs.move(tree / "src/a.txt", tree.root()), tree / "a.txt");
    EXPECT_EQ(readFile(tree / "a.txt"), "new");
}

TEST_F(FileOperationsTest, ConflictResolutions)
{
    struct Case {
        const char* label;
        Op op;
        ConflictResolution resolution;
        bool taken;
        const char* arrivesAs;  // nullptr: skipped
    };
    // A free name receives a.txt whatever the resolution. A taken name is overwritten by replace,
    // numbered by keepBoth and left alone by skip.
    const std::vector<Case> cases = {
        {"copy, free, replace", Op::copy, ConflictResolution::replace, false, "a.txt"},
        {"copy, free, keep both", Op::copy, ConflictResolution::keepBoth, false, "a.txt"},
        {"copy, free, skip", Op::copy, ConflictResolution::skip, false, "a.txt"},
        {"copy, taken, replace", Op::copy, ConflictResolution::replace, true, "a.txt"},
        {"copy, taken, keep both", Op::copy, ConflictResolution::keepBoth, true, "a copy.txt"},
        {"copy, taken, skip", Op::copy, ConflictResolution::skip, true, nullptr},
        {"move, free, replace", Op::move, ConflictResolution::replace, false, "a.txt"},
        {"move, free, keep both", Op::move, ConflictResolution::keepBoth, false, "a.txt"},
        {"move, free, skip", Op::move, ConflictResolution::skip, false, "a.txt"},
        {"move, taken, replace", Op::move, ConflictResolution::replace, true, "a.txt"},
        {"move, taken, keep both", Op::move, ConflictResolution::keepBoth, true, "a copy.txt"},
        {"move, taken, skip", Op::move, ConflictResolution::skip, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree data;
        // Each row gets a fresh trash home, overriding the fixture's, so inTrash starts absent and
        // its path is known.
        test::ScopedEnv trashHome("XDG_DATA_HOME", data.root().native());
        TempTree tree({"dst/"});
        const Path source = tree.file("src/a.txt", "new");
        if (c.taken)
            tree.file("dst/a.txt", "old");
        const bool replaced = c.taken && c.resolution == ConflictResolution::replace;

        const TransferOutcome outcome = run(c.op, source, tree / "dst", c.resolution);
        const Path inTrash = data / "Trash/files/a.txt";

        if (c.arrivesAs) {
            // What was replaced is named, for undo to put it back.
            EXPECT_EQ(outcome, TransferOutcome::completed(tree / "dst" / c.arrivesAs, replaced ? inTrash : Path()));
            EXPECT_EQ(readFile(tree / "dst" / c.arrivesAs), "new");
        } else {
            EXPECT_EQ(outcome, TransferOutcome::skipped());
        }
        // The source remains after every copy, and after a move only when the move was skipped.
        EXPECT_EQ(fs::exists(source), c.op == Op::copy || !c.arrivesAs);
        if (c.taken && !replaced) {
            EXPECT_EQ(readFile(tree / "dst/a.txt"), "old");
        }
        EXPECT_EQ(fs::exists(inTrash), replaced);
        if (replaced) {
            EXPECT_EQ(readFile(inTrash), "old");
            // The trash records where the old item stood, which is what undo restores it to.
            EXPECT_EQ(Trash::originalLocation(inTrash), tree / "dst/a.txt");
        }
    }
}

TEST_F(FileOperationsTest, MoveIntoTheFolderThatHoldsTheItemIsSkipped)
{
    TempTree tree({"dir/"});
    tree.file("dir/a.txt", "a");
    tree.symlink("via", tree / "dir");
    const auto before = snapshot(tree.root());
    for (const ConflictResolution resolution : allResolutions) {
        SCOPED_TRACE(int(resolution));
        // Moving an item into the folder that already holds it is skipped under every resolution
        // and trashes nothing. This holds directly and through the link "via" on either side.
        EXPECT_EQ(m_fs.move(tree / "dir/a.txt", tree / "dir", resolution), TransferOutcome::skipped());
        EXPECT_EQ(m_fs.move(tree / "dir/a.txt", tree / "via", resolution), TransferOutcome::skipped());
        EXPECT_EQ(m_fs.move(tree / "via/a.txt", tree / "dir", resolution), TransferOutcome::skipped());
    }
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_TRUE(trashed().empty());
}

TEST_F(FileOperationsTest, ReplacingAnItemWithItselfIsSkipped)
{
    TempTree tree({"dir/"});
    tree.file("dir/a.txt", "a");
    tree.symlink("via", tree / "dir");
    const auto before = snapshot(tree.root());
    // Under replace and skip, a copy onto itself is skipped, even through the link. keepBoth,
    // below, makes a numbered copy instead.
    EXPECT_EQ(m_fs.copy(tree / "dir/a.txt", tree / "dir", ConflictResolution::replace), TransferOutcome::skipped());
    EXPECT_EQ(m_fs.copy(tree / "dir/a.txt", tree / "via", ConflictResolution::replace), TransferOutcome::skipped());
    EXPECT_EQ(m_fs.copy(tree / "dir/a.txt", tree / "dir", ConflictResolution::skip), TransferOutcome::skipped());
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_TRUE(trashed().empty());
    EXPECT_EQ(m_fs.copy(tree / "dir/a.txt", tree / "dir", ConflictResolution::keepBoth),
              TransferOutcome::completed(tree / "dir/a copy.txt"));
}

TEST_F(FileOperationsTest, FolderIntoItselfFailsAndChangesNothing)
{
    TempTree tree({"dir/", "dir/sub/", "dir/f.txt"});
    tree.symlink("via", tree / "dir");
    const auto before = snapshot(tree.root());
    const std::error_code intoItself(Error::folderIntoItself);
    // The folder itself, a folder inside it, and that inner folder reached through the link all
    // count as inside it.
    for (const Path& folder : {tree / "dir", tree / "dir/sub", tree / "via/sub"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(errorOf([&] { m_fs.copy(tree / "dir", folder); }), intoItself);
        EXPECT_EQ(errorOf([&] { m_fs.move(tree / "dir", folder); }), intoItself);
        for (const ConflictResolution resolution : allResolutions) {
            EXPECT_EQ(errorOf([&] { m_fs.copy(tree / "dir", folder, resolution); }), intoItself);
            EXPECT_EQ(errorOf([&] { m_fs.move(tree / "dir", folder, resolution); }), intoItself);
        }
    }
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_TRUE(trashed().empty());
    // A link to the folder is copied as a link, which is fine.
    EXPECT_EQ(m_fs.copy(tree / "via", tree / "dir/sub"), tree / "dir/sub/via");
    EXPECT_TRUE(fs::is_symlink(tree / "dir/sub/via"));
}

TEST_F(FileOperationsTest, ReplaceNeverTrashesTheSource)
{
    // dir/dir goes up beside its parent, whose name it shares.
    TempTree tree({"dir/", "dir/dir/", "dir/dir/f.txt"});
    tree.file("other/f.txt", "keep");
    const auto before = snapshot(tree.root());
    for (const Op op : {Op::copy, Op::move}) {
        // Replacing tree/dir with tree/dir/dir would trash the folder that holds the source, so
        // the call fails with replaceContainingFolder.
        EXPECT_EQ(errorOf([&] { run(op, tree / "dir/dir", tree.root(), ConflictResolution::replace); }),
                  std::error_code(Error::replaceContainingFolder));
        // A source that has gone costs the destination nothing.
        EXPECT_EQ(errorOf([&] { run(op, tree / "gone/f.txt", tree / "other", ConflictResolution::replace); }),
                  std::make_error_code(std::errc::no_such_file_or_directory));
    }
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_TRUE(trashed().empty());
}

TEST_F(FileOperationsTest, CancelledCopyLeavesNothingAndAFailedReplaceRestoresTheOldItem)
{
    TempTree tree({"dst/"});
    // 33,554,532 bytes. The first report must come after at most 16 MiB, so cancelling inside it
    // stops the copy between chunks.
    const std::int64_t size = (32 << 20) + 100;
    tree.file("src/big.bin", std::string(std::size_t(size), 'x'));
    for (int i = 0; i < 5; ++i)
        tree.file("src/many/" + std::to_string(i), "small");

    struct Case {
        const char* label;
        Path item;
        std::int64_t firstReportAtMost;
    };
    // Each file in many holds 5 bytes, so a first report of at most 5 means the copy reported
    // before moving past the first file.
    for (const Case& c : {Case{"between chunks", tree / "src/big.bin", 16 << 20}, Case{"between files", tree / "src/many", 5}}) {
        SCOPED_TRACE(c.label);
        std::atomic<bool> cancel = false;
        std::vector<std::int64_t> reports;
        JobControl control;
        control.cancel = &cancel;
        // The report sets cancel, so the copy must stop at its next check. That leaves exactly one
        // report and dst empty.
        control.report = [&](std::int64_t done, std::int64_t) {
            reports.push_back(done);
            cancel = true;
        };
        EXPECT_EQ(errorOf([&] { m_fs.copy(c.item, tree / "dst", &control); }), cancelled);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_LE(reports[0], c.firstReportAtMost);
        EXPECT_TRUE(m_fs.listDirectory(tree / "dst", true).empty());
    }
    EXPECT_EQ(fs::file_size(tree / "src/big.bin"), std::uintmax_t(size));

    // A replace whose copy fails puts the old item back from the trash.
    tree.file("dst/big.bin", "old");
    std::atomic<bool> cancel = false;
    JobControl control;
    control.cancel = &cancel;
    control.report = [&](std::int64_t, std::int64_t) { cancel = true; };
    EXPECT_EQ(errorOf([&] { m_fs.copy(tree / "src/big.bin", tree / "dst", ConflictResolution::replace, &control); }),
              cancelled);
    EXPECT_EQ(readFile(tree / "dst/big.bin"), "old");
    // A move cancelled before it starts changes nothing either.
    EXPECT_EQ(errorOf([&] { m_fs.move(tree / "src/big.bin", tree / "dst", ConflictResolution::replace, &control); }),
              cancelled);
    // cancel is still true from the copy above, so the move stops before starting, and big.bin
    // stays whole in src.
    EXPECT_EQ(readFile(tree / "dst/big.bin"), "old");
    EXPECT_EQ(fs::file_size(tree / "src/big.bin"), std::uintmax_t(size));
    EXPECT_TRUE(trashed().empty());
    // The old item is trashed only once its replacement is complete: a
    // failed copy never touched the trash.
    EXPECT_FALSE(fs::exists(m_data / "Trash/info"));
}

// A file size limit makes writing fail even for root.
TEST_F(FileOperationsTest, FailedCopyLeavesNothingUnderTheName)
{
    TempTree tree;
    tree.file("src/folder/a.txt", "a");
    tree.file("src/folder/big.bin", std::string(std::size_t(2) << 20, 'x'));
    tree.file("dst/folder/old.txt", "old");
    tree.folder("empty");

    Path failedAt;
    std::error_code replaceError;
    // Fails the test outright if the limit could not be set, since the copies would then succeed.
    ASSERT_TRUE(withOneMiBFileLimit([&] {
        try {
            // big.bin's 2 MiB exceeds the limit, so copying folder fails partway through. path1
            // must name the destination entry, not a hidden temporary.
            m_fs.copy(tree / "src/folder", tree / "empty");
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(std::errc::file_too_large));
            failedAt = error.path1();
        }
        // The replace fails the same way. The old dst/folder must then survive untouched, with
        // nothing else beside it.
        replaceError = errorOf([&] { m_fs.copy(tree / "src/folder", tree / "dst", ConflictResolution::replace); });
    }));

    EXPECT_EQ(failedAt, tree / "empty/folder/big.bin");  // the name the user knows
    EXPECT_TRUE(m_fs.listDirectory(tree / "empty", true).empty());
    EXPECT_EQ(replaceError, std::make_error_code(std::errc::file_too_large));
    EXPECT_EQ(readFile(tree / "dst/folder/old.txt"), "old");
    EXPECT_EQ(m_fs.listDirectory(tree / "dst", true).size(), 1u);
    EXPECT_TRUE(trashed().empty());
}

// Entries the user may skip are the ones the copy may not read; a
// destination that cannot take more fails the whole item, or "skip all" on a
// full disk would leave a partial copy that looks done (and, replacing, the
// old item already in the trash).
TEST_F(FileOperationsTest, AFullDestinationFailsTheItemInsteadOfAskingPerEntry)
{
    TempTree tree;
    tree.file("src/folder/a.txt", "a");
    tree.file("src/folder/deep/big.bin", std::string(std::size_t(2) << 20, 'x'));
    tree.file("src/folder/deep/z.txt", "z");
    tree.file("dst/folder/old.txt", "old");
    tree.folder("empty");
    std::vector<Path> asked;
    JobControl control;
    // The callback would skip any entry it is asked about. The test expects it never to be asked,
    // because a write that exceeds the limit fails the whole item.
    control.entryFailed = [&](const Path& entry, std::exception_ptr) {
        asked.push_back(entry);
        return JobControl::EntryFailure::skip;
    };

    std::error_code copyError;
    std::error_code replaceError;
    ASSERT_TRUE(withOneMiBFileLimit([&] {
        copyError = errorOf(
            [&] { m_fs.copy(tree / "src/folder", tree / "empty", ConflictResolution::keepBoth, &control); });
        replaceError = errorOf(
            [&] { m_fs.copy(tree / "src/folder", tree / "dst", ConflictResolution::replace, &control); });
    }));

    // asked.front() is streamed only when the expectation fails, which is exactly when asked is
    // non-empty.
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_EQ(copyError, std::make_error_code(std::errc::file_too_large));
    EXPECT_EQ(replaceError, std::make_error_code(std::errc::file_too_large));
    EXPECT_TRUE(m_fs.listDirectory(tree / "empty", true).empty());
    EXPECT_EQ(readFile(tree / "dst/folder/old.txt"), "old");
    EXPECT_TRUE(trashed().empty());
}

TEST_F(FileOperationsTest, ProgressCountsUpToTheTransferByteCount)
{
    TempTree tree({"dst/"});
    tree.fileOfSize("src/ten", 10);
    tree.fileOfSize("src/.five", 5);
    tree.fileOfSize("src/sub/twenty", 20);
    tree.symlink("src/link", tree / "src/ten");
    // 10 + 5 + 20 = 35, because the hidden file counts and the link adds nothing. Below, 10 + 20 +
    // 0 + 0 = 30, since the link and the missing path add nothing.
    EXPECT_EQ(m_fs.transferByteCount({tree / "src"}), 35);
    EXPECT_EQ(m_fs.transferByteCount({tree / "src/ten", tree / "src/sub", tree / "src/link", tree / "gone"}), 30);

    std::vector<std::int64_t> reports;
    JobControl control;
    control.report = [&](std::int64_t done, std::int64_t) { reports.push_back(done); };
    m_fs.copy(tree / "src", tree / "dst", ConflictResolution::keepBoth, &control);
    ASSERT_FALSE(reports.empty());
    // Reports never go down, and they end at the total that transferByteCount gave.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 35);
}

// Needs a second file system; /dev/shm is one on most Linux machines.
TEST_F(FileOperationsTest, MoveAcrossFileSystemsCopiesThenRemoves)
{
    TempTree tree;
    const test::OtherFileSystemFolder otherFolder(tree.root());
    // An empty path means no second writable file system was found.
    if (otherFolder.path().empty())
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    const Path& other = otherFolder.path();

    tree.file("folder/a.txt", "a");
    tree.file("folder/" + invalidUtf8Name(), "b");
    tree.symlink("folder/link", "a.txt");
    tree.setModified("folder/a.txt", TimePoint(std::chrono::seconds(1'400'000'000)));
    tree.file("second/b.txt", "b");
    const auto before = snapshot(tree / "folder");

    // With a free name the folder arrives under its own name, with its link, its name that is not
    // UTF-8 and its time intact, and the source is gone.
    EXPECT_EQ(m_fs.move(tree / "folder", other, ConflictResolution::keepBoth),
              TransferOutcome::completed(other / "folder"));
    EXPECT_FALSE(fs::exists(tree / "folder"));
    EXPECT_EQ(snapshot(other / "folder"), before);
    EXPECT_EQ(lstatOf(other / "folder/a.txt").st_mtim.tv_sec, 1'400'000'000);

    // A cancelled move leaves the source whole and nothing at the destination.
    std::atomic<bool> cancel = true;
    JobControl control;
    control.cancel = &cancel;
    // cancel is true from the start, so second stays whole and other still holds only folder.
    EXPECT_EQ(errorOf([&] { m_fs.move(tree / "second", other, &control); }), cancelled);
    EXPECT_EQ(readFile(tree / "second/b.txt"), "b");
    EXPECT_EQ(m_fs.listDirectory(other, true).size(), 1u);

    // Moving back covers the cross-file-system path in the other direction.
    EXPECT_EQ(m_fs.move(other / "folder", tree.root()), tree / "folder");
    EXPECT_EQ(snapshot(tree / "folder"), before);
}

// A move to another file system removes the source only once the copy is on
// the disk: a power cut or a pulled drive right after the move must not take
// both. Seen through the file system's own account of unwritten data (ext4's
// delayed allocation); skipped where the file system gives none.
TEST_F(FileOperationsTest, MoveAcrossFileSystemsIsDurableBeforeTheSourceGoes)
{
    TempTree tree({"dst/"});
    const test::OtherFileSystemFolder otherFolder(tree.root());
    if (otherFolder.path().empty())
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    const std::string data(std::size_t(1) << 20, 'd');
    // A fresh 1 MiB write must show delayed extents here. When it does not, this file system
    // cannot reveal unwritten data, and the test is skipped.
    const Path probe = tree.file("probe.bin", data);
    if (awaitsWriteback(probe) != true)
        GTEST_SKIP() << "the file system does not report data waiting for writeback";

    const Path other = otherFolder.path();
    fs::create_directories(other / "folder/inner");
    for (const Path& file : {other / "file.bin", other / "folder/inner/deep.bin"})
        std::ofstream(file, std::ios::binary) << data;

    // A file and a folder with a nested file, each moved from the other file system onto the
    // tree's.
    for (const std::string name : {"file.bin", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_fs.move(other / name, tree / "dst", ConflictResolution::keepBoth),
                  TransferOutcome::completed(tree / "dst" / name));
        EXPECT_FALSE(fs::exists(other / name));
    }
    // No delayed extents right after the move means the data was flushed before the source was
    // removed.
    EXPECT_EQ(awaitsWriteback(tree / "dst/file.bin"), false);
    EXPECT_EQ(awaitsWriteback(tree / "dst/folder/inner/deep.bin"), false);
    EXPECT_EQ(readFile(tree / "dst/folder/inner/deep.bin"), data);

    // Within one file system a move stays a rename: the same file, nothing copied.
    const ino_t inode = lstatOf(tree / "dst/file.bin").st_ino;
    EXPECT_EQ(m_fs.move(tree / "dst/file.bin", tree.root()), tree / "file.bin");
    // The inode is unchanged after moving within one file system, so the move was a rename and not
    // a copy.
    EXPECT_EQ(lstatOf(tree / "file.bin").st_ino, inode);
}

// Two keep-both transfers into one folder, the second started while the
// first is still copying: the second places its item first, and the first,
// finding its chosen name taken, takes the next free one. Neither is lost.
TEST_F(FileOperationsTest, KeepBothTakesTheNextFreeNameWhenItsNameIsTakenOnTheWay)
{
    TempTree tree;
    const test::OtherFileSystemFolder otherFolder(tree.root());
    struct Case {
        const char* label;
        Op op;
        bool fromOtherFileSystem;  // so that the move copies
        bool folder;
        std::vector<std::string> taken;  // names the destination holds from the start
        std::string expected;            // where the first transfer's item ends up
    };
    const std::vector<Case> cases = {
        {"copy of a file", Op::copy, false, false, {}, "same copy.bin"},
        {"copy of a folder", Op::copy, false, true, {"same copy.bin"}, "same copy 2.bin"},
        {"move from another file system", Op::move, true, false, {}, "same copy.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Rows that need a second file system are passed over where there is none.
        if (c.fromOtherFileSystem && otherFolder.path().empty())
            continue;
        const Path from = c.fromOtherFileSystem ? otherFolder.path() / "first" : tree / "first";
        if (c.folder) {
            fs::create_directories(from / "same.bin");
            std::ofstream(from / "same.bin/inside.txt") << "first";
        } else {
            fs::create_directories(from);
            std::ofstream(from / "same.bin") << "first";
        }
        const Path second = tree.file("second/same.bin", "second");
        const Path dst = tree.folder("dst");
        for (const std::string& name : c.taken)
            tree.file("dst/" + name, "taken");

        std::optional<TransferOutcome> secondOutcome;
        JobControl control;
        // On the first transfer's first report, a second copy of same.bin into dst runs to
        // completion inside the callback. The optional keeps it to a single run.
        control.report = [&](std::int64_t, std::int64_t) {
            if (!secondOutcome)
                secondOutcome = m_fs.copy(second, dst, ConflictResolution::keepBoth);
        };
        const TransferOutcome first = run(c.op, from / "same.bin", dst, ConflictResolution::keepBoth, &control);

        ASSERT_TRUE(secondOutcome.has_value());
        EXPECT_EQ(*secondOutcome, TransferOutcome::completed(dst / "same.bin"));
        EXPECT_EQ(readFile(dst / "same.bin"), "second");
        // The first transfer then finds same.bin taken and takes the next free number. That is
        // "same copy.bin", or "same copy 2.bin" when the former was taken from the start.
        EXPECT_EQ(first, TransferOutcome::completed(dst / c.expected));
        EXPECT_EQ(readFile(c.folder ? dst / c.expected / "inside.txt" : dst / c.expected), "first");
        EXPECT_EQ(fs::exists(from / "same.bin"), c.op == Op::copy);
        EXPECT_EQ(m_fs.listDirectory(dst, true).size(), c.taken.size() + 2);  // no temporary copy left

        // Cleared so that the next row starts with an empty dst and a fresh source.
        fs::remove_all(dst);
        fs::remove_all(from);
    }
}

// A bare name may occur in many folders of a tree: a failure inside a copied
// item names the entry by its path from the item's folder.
TEST_F(FileOperationsTest, CopyErrorsNameTheEntryByItsPathWithinTheItem)
{
    TempTree tree({"empty/", "dst/"});
    for (const char* year : {"2017", "2018", "2019", "2020"}) {
        tree.file(std::string("src/project/docs/") + year + "/f5", "small");
        tree.file(std::string("src/project/notes/") + year + "/f5", "small");
    }
    // Only docs/2019/f5 is 2 MiB, past the limit. The failure therefore lands on one of eight
    // files named f5 while the rest copy.
    tree.file("src/project/docs/2019/f5", std::string(std::size_t(2) << 20, 'x'));
    tree.folder("dst/project");

    std::vector<std::pair<Path, std::string>> failures;
    ASSERT_TRUE(withOneMiBFileLimit([&] {
        // Into empty the item keeps its name. dst already holds project, so keepBoth makes
        // "project copy" there, and the message follows that name.
        for (const Path& folder : {tree / "empty", tree / "dst"}) {
            try {
                m_fs.copy(tree / "src/project", folder, ConflictResolution::keepBoth);
            } catch (const fs::filesystem_error& error) {
                failures.emplace_back(error.path1(), describeError(error).toStdString());
            }
        }
    }));

    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].first, tree / "empty/project/docs/2019/f5");  // the full path stays for the program
    // describeError gives the path from the item's folder in curly quotes, followed by the system
    // message for EFBIG.
    EXPECT_EQ(failures[0].second, "“project/docs/2019/f5”: " + std::string(std::strerror(EFBIG)));
    EXPECT_TRUE(failures[1].second.starts_with("“project copy/docs/2019/f5”: ")) << failures[1].second;
    // A failure on the item itself still names just the item.
    try {
        m_fs.copy(tree / "src/missing", tree / "empty");
    } catch (const fs::filesystem_error& error) {
        // A missing source fails on the item itself, so the message names only "missing".
        EXPECT_TRUE(describeError(error).startsWith(QString::fromUtf8("“missing”: "))) << describeError(error).toStdString();
    }
}

TEST_F(FileOperationsTest, DuplicateNumbersCopiesBesideTheItem)
{
    TempTree tree;
    tree.file("notes.txt", "n");
    tree.file("folder/inner.txt", "i");
    EXPECT_EQ(m_fs.duplicate(tree / "notes.txt"), tree / "notes copy.txt");
    EXPECT_EQ(m_fs.duplicate(tree / "notes.txt"), tree / "notes copy 2.txt");
    // A copy of a copy is numbered from its own name, which gives "notes copy copy.txt".
    EXPECT_EQ(m_fs.duplicate(tree / "notes copy.txt"), tree / "notes copy copy.txt");
    EXPECT_EQ(readFile(tree / "notes copy 2.txt"), "n");
    // A trailing slash on the folder path still yields "folder copy" beside it.
    EXPECT_EQ(m_fs.duplicate(tree / "folder/"), tree / "folder copy");
    EXPECT_EQ(readFile(tree / "folder copy/inner.txt"), "i");
}

// A 255-byte name has no room for " copy": the stem gives way, cut between
// characters, and the suffix and extension stay.
TEST_F(FileOperationsTest, CopiesOfNamesOfTheLongestLengthFitInAName)
{
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac";  // two 3-byte characters
    struct Case {
        std::string name;
        std::string stem;  // what the copies' names start with, before the cut
        std::string tail;  // what they end with after " copy" or " copy 2"
    };
    std::string longJapanese;
    // Repeats the 6-byte pair while it fits in 251 bytes, then pads with 'a' to exactly 251, so
    // that with ".txt" the name is 255 bytes.
    while (longJapanese.size() + japanese.size() <= 251)
        longJapanese += japanese;
    longJapanese += std::string(251 - longJapanese.size(), 'a');
    // Every row is NAME_MAX long. In the last row the part after the dot is 253 bytes, too long to
    // keep beside " copy", so it stays in the stem.
    const std::vector<Case> cases = {
        {std::string(251, 'n') + ".txt", std::string(251, 'n'), ".txt"},
        {longJapanese + ".txt", longJapanese, ".txt"},
        {"a" + japanese + std::string(248, 'b'), "a" + japanese + std::string(248, 'b'), ""},
        {"." + std::string(254, 'd'), "." + std::string(254, 'd'), ""},
        {"x." + std::string(253, 'e'), "x." + std::string(253, 'e'), ""},  // no room to keep the extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 12) + "... " + std::to_string(c.name.size()) + " bytes");
        ASSERT_EQ(c.name.size(), std::size_t(NAME_MAX));
        TempTree tree;
        const Path item = tree.file("folder/" + c.name, "long");
        tree.file("elsewhere/" + c.name, "other");

        const Path first = m_fs.duplicate(item);
        const Path second = m_fs.duplicate(item);
        // elsewhere holds only the original name, so keepBoth chooses the same name as the first
        // duplicate.
        const TransferOutcome kept = m_fs.copy(item, tree / "elsewhere", ConflictResolution::keepBoth);
        EXPECT_EQ(kept, TransferOutcome::completed(tree / "elsewhere" / first.filename()));
        // With the original and two copies in folder, the next name ends in " copy 3" plus the
        // tail and still fits NAME_MAX.
        const std::string third = m_fs.uniqueDestinationName(c.name, tree / "folder");
        EXPECT_LE(third.size(), std::size_t(NAME_MAX));
        EXPECT_TRUE(third.ends_with(" copy 3" + c.tail)) << third;
        for (const auto& [copy, suffix] :
             {std::pair{first, std::string(" copy")}, std::pair{second, std::string(" copy 2")}}) {
            const std::string name = copy.filename().native();
            EXPECT_LE(name.size(), std::size_t(NAME_MAX));
            EXPECT_TRUE(name.ends_with(suffix + c.tail)) << name;
            const std::string stem = name.substr(0, name.size() - suffix.size() - c.tail.size());
            // The cut takes at most 32 bytes from the stem. At least 223 of the 255 bytes remain,
            // and they are a prefix of the original stem.
            EXPECT_GE(stem.size(), std::size_t(NAME_MAX) - 32);
            EXPECT_TRUE(c.stem.starts_with(stem)) << name;
            // A round trip through QString leaves valid UTF-8 unchanged, so equality shows the cut
            // did not split a multibyte character.
            EXPECT_EQ(QString::fromUtf8(name).toUtf8().toStdString(), name);  // no character split
            EXPECT_EQ(readFile(copy), "long");
        }
        EXPECT_EQ(readFile(tree / "elsewhere" / c.name), "other");
    }
}

TEST_F(FileOperationsTest, EveryOperationKeepsNamesThatAreNotUtf8)
{
    TempTree tree({"a/", "b/"});
    const std::string name = invalidUtf8Name();
    const std::string folderName = invalidUtf8Name("-folder");
    const std::string renamed = invalidUtf8Name("-renamed.txt");

    EXPECT_EQ(m_fs.createFile(name, tree / "a").native(), (tree / "a" / name).native());
    EXPECT_EQ(m_fs.createDirectory(folderName, tree / "a"), tree / "a" / folderName);
    EXPECT_EQ(m_fs.rename(tree / "a" / name, renamed), tree / "a" / renamed);
    EXPECT_EQ(m_fs.copy(tree / "a" / renamed, tree / "b"), tree / "b" / renamed);
    EXPECT_EQ(m_fs.copy(tree / "a" / renamed, tree / "b", ConflictResolution::keepBoth),
              TransferOutcome::completed(tree / "b" / invalidUtf8Name("-renamed copy.txt")));
    EXPECT_EQ(m_fs.move(tree / "a" / folderName, tree / "b", ConflictResolution::keepBoth),
              TransferOutcome::completed(tree / "b" / folderName));
    EXPECT_EQ(m_fs.duplicate(tree / "b" / folderName), tree / "b" / invalidUtf8Name("-folder copy"));

    // The trash entry keeps the exact bytes of the name, and originalLocation gives back the path
    // it came from.
    const Path inTrash = m_fs.moveToTrash(tree / "a" / renamed);
    EXPECT_EQ(inTrash, m_data / "Trash/files" / renamed);
    EXPECT_EQ(Trash::originalLocation(inTrash), tree / "a" / renamed);
    // Restoring puts the file back, so the final listing has renamed in a again.
    m_fs.restoreFromTrash(inTrash, tree / "a" / renamed);

    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(tree.root()))
        names.push_back(entry.path().lexically_relative(tree.root()).native());
    std::vector<std::string> expected = {"a", "a/" + renamed, "b", "b/" + folderName,
                                         "b/" + invalidUtf8Name("-folder copy"), "b/" + renamed,
                                         "b/" + invalidUtf8Name("-renamed copy.txt")};
    // Both lists are sorted because recursive_directory_iterator guarantees no order.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

}  // namespace corvane
