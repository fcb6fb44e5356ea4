/*
 * Tests the single-item file operations of the filesystem service through the TransferTest
 * fixture's m_fs, errorOf, snapshot and fileExists. The tests cover how a free copy name is
 * chosen, which sources collide with a folder's contents, creating files and folders, refusing
 * names that are not one plain entry, and renaming without replacing. Each check builds its own
 * TempTree, and snapshot comparisons prove that refused calls left the folder untouched.
 */
#include "core/transfers/transfer_test_support.h"

namespace corvane::transfer_test {

using FileChangesTest = TransferTest;

TEST_F(FileChangesTest, UniqueDestinationNameNumbersCopies)
{
    struct Case {
        const char* label;
        std::vector<std::string> existing;
        std::string name;
        std::string expected;
    };
    // A free name comes back unchanged; a taken one gets " copy" before its last extension, then "
    // copy 2", " copy 3" and so on, taking the lowest free number, so with "report copy.pdf" and
    // "report copy 3.pdf" taken the answer is "report copy 2.pdf"; neither a leading nor a
    // trailing dot starts an extension.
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
    // "a copy.txt" is a dangling link yet still counts as taken, so numbering moves on to 2; a
    // folder that does not exist holds nothing, so the name comes back as is.
    EXPECT_EQ(m_fs.uniqueDestinationName("a.txt", tree.root()), "a copy 2.txt");
    EXPECT_EQ(m_fs.uniqueDestinationName("x", tree / "no-such-folder"), "x");
}

TEST_F(FileChangesTest, CollisionsListTakenSourcesInOrder)
{
    TempTree source({"one.txt", "two.txt", "three/"});
    TempTree folder({"two.txt", "three/"});
    const std::vector<Path> sources = {source / "one.txt", source / "two.txt", source / "three"};
    // Only sources whose names already exist in the folder are listed, in the order given; one.txt
    // is still free here.
    EXPECT_EQ(m_fs.collisions(sources, folder.root()), (std::vector<Path>{source / "two.txt", source / "three"}));
    folder.symlink("one.txt", folder / "missing");
    // A dangling link named one.txt now makes all three sources collide.
    EXPECT_EQ(m_fs.collisions(sources, folder.root()).size(), 3u);
    EXPECT_TRUE(m_fs.collisions(sources, folder / "no-such-folder").empty());
}

TEST_F(FileChangesTest, CreateFileAndFolder)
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

    EXPECT_EQ(errorOf([&] { m_fs.createFile("taken.txt", tree.root()); }),
              std::error_code(Error::fileWriteFileExists));
    EXPECT_EQ(errorOf([&] { m_fs.createFile("folder", tree.root()); }), std::error_code(Error::fileWriteFileExists));
    EXPECT_EQ(readFile(tree / "taken.txt"), "keep");
    // A missing parent folder is not a name clash and maps to the generic write error instead.
    EXPECT_EQ(errorOf([&] { m_fs.createFile("x", tree / "missing"); }), std::error_code(Error::fileWriteUnknown));

    const auto before = snapshot(tree.root());
    // createDirectory reports a clash with the fixture's fileExists code whether the name is held
    // by a folder or by a file.
    EXPECT_EQ(errorOf([&] { m_fs.createDirectory("folder", tree.root()); }), fileExists);
    EXPECT_EQ(errorOf([&] { m_fs.createDirectory("taken.txt", tree.root()); }), fileExists);
    EXPECT_EQ(snapshot(tree.root()), before);  // no " copy" name was tried
}

TEST_F(FileChangesTest, NamesThatCannotNameAnItemAreRefused)
{
    TempTree tree({"a.txt", "sub/"});
    const auto before = snapshot(tree.root());
    const Path escape = tree / "sub" / "escaped";
    // Each of these names nothing, the folder itself, its parent, or an entry in another folder
    // (an absolute path into sub included), so all three operations must refuse it before touching
    // the disk.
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

TEST_F(FileChangesTest, RenameNeverReplaces)
{
    TempTree tree;
    tree.file("a.txt", "a");
    tree.file("b.txt", "b");
    EXPECT_EQ(m_fs.rename(tree / "a.txt", "c.txt"), tree / "c.txt");
    EXPECT_EQ(readFile(tree / "c.txt"), "a");
    EXPECT_FALSE(fs::exists(tree / "a.txt"));

    EXPECT_EQ(errorOf([&] { m_fs.rename(tree / "c.txt", "b.txt"); }), fileExists);
    EXPECT_EQ(readFile(tree / "b.txt"), "b");
    EXPECT_EQ(readFile(tree / "c.txt"), "a");
    // Renaming an item to its current name is not a clash and returns the same path.
    EXPECT_EQ(m_fs.rename(tree / "c.txt", "c.txt"), tree / "c.txt");
}

// Undo outlives the app through the journal a rename leaves when asked for
// one; undo's own renames ask for none.
TEST_F(FileChangesTest, ARenameAskedForItsJournalLeavesItEnded)
{
    TempTree tree;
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
    ASSERT_EQ(::lstat((tree / "b.txt").c_str(), &st), 0);
    // A rename keeps the inode, so the recorded source inode must match the item under its new
    // name.
    EXPECT_EQ(record.items[0].sourceInode, st.st_ino);

    m_fs.rename(tree / "b.txt", "a.txt");
    // The journal folder still holds exactly one file: this second rename asked for no journal and
    // wrote none.
    EXPECT_EQ(std::distance(fs::directory_iterator(journal.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace corvane::transfer_test
