#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/journal/job_journal.h"
#include "support/killed_child.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::readFile;
using test::TempTree;

namespace {

// Names in the folder (hidden ones included), sorted, to see what moved and
// that no temporary name was left behind.
std::vector<std::string> namesIn(const Path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

std::error_code codeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::filesystem::filesystem_error& e) {
        return e.code();
    }
    return {};
}

}  // namespace

TEST(BulkRenameApplyTest, SwapAndRotationWithinTheBatch)
{
    TempTree tree;
    tree.file("a", "A");
    tree.file("b", "B");
    const FileSystemService fs;
    fs.applyBulkRename({{tree / "a", "b"}, {tree / "b", "a"}});
    EXPECT_EQ(readFile(tree / "a"), "B");
    EXPECT_EQ(readFile(tree / "b"), "A");

    tree.file("c", "C");
    // a -> b, b -> c, c -> a
    fs.applyBulkRename({{tree / "a", "b"}, {tree / "b", "c"}, {tree / "c", "a"}});
    EXPECT_EQ(readFile(tree / "b"), "B");
    EXPECT_EQ(readFile(tree / "c"), "A");
    EXPECT_EQ(readFile(tree / "a"), "C");
    EXPECT_EQ(namesIn(tree.root()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(BulkRenameApplyTest, UnchangedAndEmptyNamesAreLeftAlone)
{
    TempTree tree({"keep.txt", "blank.txt", "docs/"});
    FileSystemService().applyBulkRename(
        {{tree / "keep.txt", "keep.txt"}, {tree / "blank.txt", ""}, {tree / "docs/", "Docs"}});
    // A folder given with a trailing slash is renamed in its own folder.
    EXPECT_EQ(namesIn(tree.root()), (std::vector<std::string>{"Docs", "blank.txt", "keep.txt"}));
}

TEST(BulkRenameApplyTest, CollisionOutsideTheBatchStopsAfterTheFirstEntry)
{
    TempTree tree;
    tree.file("one", "1");
    tree.file("two", "2");
    tree.file("three", "3");
    tree.file("taken", "outsider");
    const std::error_code code = codeOf([&] {
        FileSystemService().applyBulkRename(
            {{tree / "one", "uno"}, {tree / "two", "taken"}, {tree / "three", "tres"}});
    });
    EXPECT_EQ(code, std::errc::file_exists);
    // The first entry has its new name; the failing one and the one after it
    // are back under their old names, not stranded under hidden names.
    EXPECT_EQ(namesIn(tree.root()), (std::vector<std::string>{"taken", "three", "two", "uno"}));
    EXPECT_EQ(readFile(tree / "taken"), "outsider");
    EXPECT_EQ(readFile(tree / "two"), "2");
}

TEST(BulkRenameApplyTest, AfterAFailureParkedItemsGoBackOrOnButReplaceNothing)
{
    TempTree tree;
    tree.file("a", "A");
    tree.file("b", "B");
    tree.file("c", "C");
    tree.file("x", "outsider");
    // a -> b succeeds; c -> x fails. c goes back to "c"; b's old name is now
    // a's, so b's item goes on to its new name "d".
    EXPECT_EQ(codeOf([&] {
                  FileSystemService().applyBulkRename({{tree / "a", "b"}, {tree / "c", "x"}, {tree / "b", "d"}});
              }),
              std::errc::file_exists);
    EXPECT_EQ(namesIn(tree.root()), (std::vector<std::string>{"b", "c", "d", "x"}));
    EXPECT_EQ(readFile(tree / "b"), "A");
    EXPECT_EQ(readFile(tree / "d"), "B");
    EXPECT_EQ(readFile(tree / "x"), "outsider");

    // When both names are taken the item stays under its hidden name rather
    // than replace anything: d -> b succeeds, b -> x fails, and b's item can
    // take neither "b" (now d's) nor "x".
    EXPECT_EQ(codeOf([&] { FileSystemService().applyBulkRename({{tree / "d", "b"}, {tree / "b", "x"}}); }),
              std::errc::file_exists);
    EXPECT_EQ(readFile(tree / "b"), "B");
    const auto names = namesIn(tree.root());
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].rfind(".cvrename-", 0), 0u);
    EXPECT_FALSE(Journal::idOfTemporary(names[0]).empty());
    EXPECT_EQ(readFile(tree / "x"), "outsider");
}

// The plan is on the disk before the first rename (the kill tests show it is
// enough to finish or undo the batch); here, what it holds and how it ends.
TEST(BulkRenameApplyTest, TheJournalHoldsThePlanAndHowItEnded)
{
    TempTree tree;
    const test::ScopedEnv state("XDG_STATE_HOME", (tree / "state").native());
    tree.file("work/a", "A");
    tree.file("work/b", "B");
    tree.file("work/taken", "outsider");
    struct stat st;
    ASSERT_EQ(::lstat((tree / "work/a").c_str(), &st), 0);
    const Path journal = FileSystemService().applyBulkRename({{tree / "work/a", "b"}, {tree / "work/b", "a"}});
    const JournalRecord record = Journal::read(journal);
    EXPECT_EQ(record.kind, JournalKind::rename);
    EXPECT_TRUE(record.parked);
    EXPECT_EQ(record.end, JournalEnd::finished);
    ASSERT_EQ(record.items.size(), 2u);
    EXPECT_EQ(record.items[0].source, tree / "work/a");
    EXPECT_EQ(record.items[0].newName, "b");
    EXPECT_EQ(record.items[0].sourceInode, st.st_ino);
    EXPECT_EQ(record.items[0].temporary, tree / "work" / Journal::temporaryName(".cvrename-", record.id, "0"));

    // A failure ends it as failed once every item has a name again; an item
    // left hidden keeps it open, for the next start to offer.
    const Path jobs = Journal::folder();
    std::filesystem::remove_all(jobs);
    EXPECT_THROW(FileSystemService().applyBulkRename({{tree / "work/a", "c"}, {tree / "work/b", "taken"}}),
                 std::filesystem::filesystem_error);
    std::vector<JournalRecord> records = Journal::readAll(jobs).records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].end, JournalEnd::failed);

    std::filesystem::remove_all(jobs);
    // c -> b succeeds, b -> taken fails, and b's item can take neither name.
    EXPECT_THROW(FileSystemService().applyBulkRename({{tree / "work/c", "b"}, {tree / "work/b", "taken"}}),
                 std::filesystem::filesystem_error);
    records = Journal::readAll(jobs).records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].interrupted());
}

TEST(BulkRenameApplyTest, FailureInPhaseOneRestoresEveryName)
{
    TempTree tree({"a", "b"});
    const std::error_code code = codeOf([&] {
        FileSystemService().applyBulkRename({{tree / "a", "x"}, {tree / "missing", "y"}, {tree / "b", "z"}});
    });
    EXPECT_EQ(code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(namesIn(tree.root()), (std::vector<std::string>{"a", "b"}));
}

TEST(BulkRenameApplyTest, NamesThatWouldLeaveTheFolderAreRefusedBeforeAnythingMoves)
{
    TempTree tree({"a", "b", "sub/"});
    for (const std::string bad : {"sub/b", "..", "."}) {
        SCOPED_TRACE(bad);
        const std::error_code code = codeOf(
            [&] { FileSystemService().applyBulkRename({{tree / "a", "renamed"}, {tree / "b", bad}}); });
        EXPECT_EQ(code, std::errc::invalid_argument);
        EXPECT_EQ(namesIn(tree.root()), (std::vector<std::string>{"a", "b", "sub"}));
    }
}

// A journal that cannot be written (its folder taken by a file here; owned
// by root after one run under sudo, or a full disk) stops the batch before
// its first rename, naming the journal's folder: parked unrecorded and then
// killed, every item would stay under a hidden name nothing remembers.
TEST(BulkRenameApplyTest, WithoutAJournalNothingIsRenamed)
{
    if (test::isKilledChild()) {
        const Path folder = std::getenv("CORVANE_TEST_FOLDER");
        try {
            FileSystemService().applyBulkRename({{folder / "a", "b2"}, {folder / "b", "a2"}});
        } catch (const std::filesystem::filesystem_error& error) {
            // The parent reads what was refused from the folder's names.
            if (error.path1() == Journal::folder())
                std::ofstream(folder / "refused");
        }
        return;
    }
    TempTree tree;
    const Path folder = tree.folder("work");
    tree.file("work/a", "a");
    tree.file("work/b", "b");
    tree.file("state/corvane/jobs", "not a folder");
    // 1 and 2 would park the items, 3 give the first its new name.
    test::runKilledChild("renameat2:3", tree / "state", {{"CORVANE_TEST_FOLDER", folder.native()}});
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a", "b", "refused"}));
}

}  // namespace corvane
