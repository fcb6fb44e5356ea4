/*
 * Exercises the job journal: a JobJournal writer appends one line per step of a copy, move,
 * extract or rename job to a file in a jobs folder, and Journal::read, readAll and prune parse,
 * list and clean up those files. The tests write through the writer, then damage, truncate or
 * hand-edit the file with the contents and overwrite helpers, and check what read accepts and what
 * it throws. Liveness rests on a lock the writer holds: a record is live while a JobJournal of
 * this process has the file open, and an unended journal whose writers have closed reads as
 * interrupted.
 */
#include "core/journal/job_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace corvane {
namespace {

// Reads the whole file as raw bytes; if the file cannot be opened the iterator range is empty and
// so is the result.
std::string contents(const Path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void overwrite(const Path& file, const std::string& text)
{
    // Truncates and rewrites in binary so the file holds exactly text with no newline translation;
    // the temporary stream flushes and closes at the end of the statement.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(JobJournalTest, RecordsReadBackByteExact)
{
    test::TempTree tree;
    const Path folder = tree.root() / "jobs";
    const Path destination = tree.root() / "dest folder";
    // A name with a non-UTF-8 byte, a newline, spaces, a percent sign and a tilde, so the line
    // format must carry them through and read them back unchanged.
    const Path odd = tree.root() / std::string("na\xff\n me %~");
    JobJournal journal(JournalKind::copy, destination, folder);
    ASSERT_TRUE(journal.ok());
    journal.source(0, odd, 12, 34);
    // Item 1 gets -1 and 0 for its sizes; only item 0's fields are checked below.
    journal.source(1, tree.root() / "b", -1, 0);
    journal.resolution(0, JournalResolution::replace);
    // The temporary carries this journal's id and sits inside the destination, which read requires
    // of a copying path, as the temporary elsewhere and another job's temporary cases show.
    const Path temporary = destination / Journal::temporaryName(".cvcopy-", journal.id(), "0");
    journal.copying(0, temporary);
    journal.replacing(0, destination / std::string("na\xff\n me %~"));
    journal.replaced(0, tree.root() / "trash" / "files" / "x");
    journal.placed(0, destination / std::string("na\xff\n me %~"), 12, 56, 78);
    journal.durable(0);
    journal.removing(0);
    // Flushes before reading so the parser sees every line written above.
    journal.sync();

    const JournalRecord record = Journal::read(journal.file());
    EXPECT_EQ(record.id, journal.id());
    EXPECT_EQ(record.kind, JournalKind::copy);
    EXPECT_EQ(record.destination, destination);
    ASSERT_EQ(record.items.size(), 2u);
    const JournalItem& item = record.items[0];
    EXPECT_EQ(item.source, odd);
    EXPECT_EQ(item.sourceSize, 12);
    EXPECT_EQ(item.resolution, JournalResolution::replace);
    EXPECT_EQ(item.temporary, temporary);
    EXPECT_EQ(item.placed, destination / std::string("na\xff\n me %~"));
    EXPECT_EQ(item.placedInode, 78u);
    EXPECT_TRUE(item.durable && item.removing && !item.removed);
    EXPECT_TRUE(record.live) << "its writer still holds it";

    // Once the job has ended, a second writer reopened from the parsed record appends the undone
    // mark, and both the end and undone must survive a fresh read.
    journal.ended(JournalEnd::finished);
    JobJournal::reopen(record).undone();
    const JournalRecord again = Journal::read(journal.file());
    EXPECT_EQ(again.end, JournalEnd::finished);
    EXPECT_TRUE(again.undone);
}

// What tells the job's folders and items from later ones under the same
// names is read back; a journal that could not be made says its flush failed.
TEST(JobJournalTest, IdentitiesAndNameEncodingReadBack)
{
    test::TempTree tree;
    const Path destination = tree.folder("dest");
    JobJournal journal(JournalKind::extract, destination, tree.root() / "jobs");
    journal.source(0, tree.root() / "a.zip", 1, 2);
    journal.folder(destination);
    journal.legacyNames("cp932");
    journal.placed(0, destination / "a", 1, 2, 3, 4, 5);
    EXPECT_TRUE(journal.sync());

    const JournalRecord record = Journal::read(journal.file());
    struct stat st;
    ASSERT_EQ(::stat(destination.c_str(), &st), 0);
    ASSERT_EQ(record.folders.size(), 1u);
    EXPECT_EQ(record.folders[0].path, destination);
    EXPECT_EQ(record.folders[0].device, std::uint64_t(st.st_dev));
    EXPECT_EQ(record.folders[0].inode, std::uint64_t(st.st_ino));
    EXPECT_EQ(record.legacyNames, "cp932");
    const JournalItem& item = record.items[0];
    EXPECT_EQ(std::tuple(item.placedInode, item.placedDevice, item.placedBirthNs),
              std::tuple(std::uint64_t(3), std::uint64_t(4), std::int64_t(5)));

    tree.file("taken", "a file where the folder would be");
    // A plain file stands where the jobs folder should be, so the journal cannot be created and
    // sync reports false instead of throwing.
    JobJournal unwritable(JournalKind::rename, {}, tree.root() / "taken");
    EXPECT_FALSE(unwritable.sync());
}

TEST(JobJournalTest, ALineCutShortByACrashIsIgnored)
{
    test::TempTree tree;
    JobJournal journal(JournalKind::move, tree.root() / "d", tree.root() / "jobs");
    journal.source(0, tree.root() / "a");
    const std::string text = contents(journal.file());
    // The appended line has no trailing newline, as a crash mid-write leaves it, so read drops it
    // and the item keeps an empty placed path.
    overwrite(journal.file(), text + "placed 0 /x/y 1 2 3 ~0000");
    const JournalRecord record = Journal::read(journal.file());
    EXPECT_EQ(record.items.size(), 1u);
    EXPECT_TRUE(record.items[0].placed.empty());
}

TEST(JobJournalTest, RefusesWhatNoJobWrote)
{
    test::TempTree tree;
    const Path folder = tree.root() / "jobs";
    JobJournal journal(JournalKind::copy, tree.root() / "d", folder);
    journal.source(0, tree.root() / "a");
    const std::string good = contents(journal.file());
    const std::string header = good.substr(0, good.find('\n') + 1);

    std::string flipped = good;
    // Flips the low bit of one byte fifteen from the end, among the written lines, so read must
    // notice a change in content and not only a bad header.
    flipped[good.size() - 15] ^= 1;
    // The prefix "corvane-journal " is sixteen characters, so searching for a space from index 16
    // skips the version token; everything from that space on is kept behind a version 2 header.
    const std::string otherVersion = "corvane-journal 2" + good.substr(good.find(' ', 16));
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"damaged byte", flipped},
        {"other version", otherVersion},
        {"empty", ""},
        {"not a journal", "hello\n"},
    };
    for (const Case& c : cases) {
        overwrite(journal.file(), c.text);
        EXPECT_THROW(Journal::read(journal.file()), std::runtime_error) << c.what;
    }
    overwrite(journal.file(), good);
    EXPECT_NO_THROW(Journal::read(journal.file()));
    ::chmod(journal.file().c_str(), 0600);
    // A journal owned by another user is refused even though its bytes are the good ones that read
    // accepted just above.
    ASSERT_EQ(::lchown(journal.file().c_str(), 12345, 12345), 0);
    EXPECT_THROW(Journal::read(journal.file()), std::runtime_error) << "another user's";
}

TEST(JobJournalTest, RefusesPathsOutsideTheJob)
{
    test::TempTree tree;
    const Path destination = tree.root() / "d";
    const std::vector<std::pair<const char*, std::function<void(JobJournal&)>>> cases = {
        {"relative source", [](JobJournal& j) { j.source(0, "a/b"); }},
        {"dot-dot source", [&](JobJournal& j) { j.source(0, tree.root() / ".." / "etc"); }},
        {"temporary elsewhere",
         [&](JobJournal& j) {
             j.source(0, tree.root() / "a");
             j.copying(0, tree.root() / Journal::temporaryName(".cvcopy-", j.id(), "0"));
         }},
        {"another job's temporary",
         [&](JobJournal& j) {
             j.source(0, tree.root() / "a");
             j.copying(0, destination / Journal::temporaryName(".cvcopy-", Journal::newId(), "0"));
         }},
        {"placed outside", [&](JobJournal& j) {
             j.source(0, tree.root() / "a");
             j.placed(0, tree.root() / "elsewhere" / "a", 1, 1, 1);
         }},
        {"item never announced", [&](JobJournal& j) { j.durable(3); }},
    };
    // Each case gets a fresh journal so one bad line cannot mask another; the writer accepts every
    // call, and the refusal happens in read.
    for (const auto& [what, write] : cases) {
        JobJournal journal(JournalKind::copy, destination, tree.root() / "jobs");
        write(journal);
        EXPECT_THROW(Journal::read(journal.file()), std::runtime_error) << what;
    }
    JobJournal rename(JournalKind::rename, {}, tree.root() / "jobs");
    // The rename target "../b" would leave the source's folder, which read refuses like the copy
    // cases above.
    rename.plan(0, tree.root() / "a", Journal::temporaryName(".cvrename-", rename.id(), "0"), "../b", 1);
    EXPECT_THROW(Journal::read(rename.file()), std::runtime_error) << "rename out of its folder";
}

TEST(JobJournalTest, TemporaryNamesCarryTheJob)
{
    const std::string id = Journal::newId();
    // Ids are sixteen characters; idOfTemporary recovers the id whatever the prefix and index, and
    // yields an empty string for names that carry no job id.
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(Journal::idOfTemporary(Journal::temporaryName(".cvcopy-", id, "3")), id);
    EXPECT_EQ(Journal::idOfTemporary(Journal::temporaryName(".cvextract-", id, "x")), id);
    EXPECT_EQ(Journal::idOfTemporary(".cvcopy-6F9619FF-8B86-D011-B42D-00C04FC964FF"), "");
    EXPECT_EQ(Journal::idOfTemporary("photo.jpg"), "");
}

TEST(JobJournalTest, ReadAllListsRefusedAndPruneKeepsTheNewestEnded)
{
    test::TempTree tree;
    const Path folder = tree.root() / "jobs";
    std::vector<Path> ended;
    for (int i = 0; i < 4; ++i) {
        JobJournal journal(JournalKind::copy, tree.root() / "d", folder);
        journal.ended(JournalEnd::finished);
        ended.push_back(journal.file());
    }
    JobJournal open(JournalKind::copy, tree.root() / "d", folder);
    overwrite(folder / "bad.journal", "junk\n");
    // The four ended journals and the running one parse, while the junk file is listed as refused
    // with its path instead of making readAll throw.
    const Journal::Listing listing = Journal::readAll(folder);
    EXPECT_EQ(listing.records.size(), 5u);
    ASSERT_EQ(listing.refused.size(), 1u);
    EXPECT_EQ(listing.refused[0].file, folder / "bad.journal");

    // Keeping two ended journals removes the two oldest; the running journal is not counted among
    // them, so three remain.
    Journal::prune(folder, 2);
    const Journal::Listing after = Journal::readAll(folder);
    EXPECT_EQ(after.records.size(), 3u) << "two ended and the running one stay";
    EXPECT_TRUE(std::filesystem::exists(open.file()));
    EXPECT_TRUE(std::filesystem::exists(ended[3]));
    EXPECT_FALSE(std::filesystem::exists(ended[0]));
}

// A bulk rename renames nothing before its whole plan is written; one
// killed while writing it is no interrupted work (resuming a part of the
// plan would rename a part of the batch) and is let go.
TEST(JobJournalTest, ARenameKilledWhileWritingItsPlanIsNotInterruptedWork)
{
    test::TempTree tree;
    const Path folder = tree.root() / "jobs";
    // planned() marks the plan complete; without it the journal reads as not interrupted even
    // though it is unended and its writer is gone.
    const auto killedRename = [&](bool planned) {
        JobJournal rename(JournalKind::rename, {}, folder);
        rename.plan(0, tree.root() / "a", Journal::temporaryName(".cvrename-", rename.id(), "0"), "b", 1);
        if (planned)
            rename.planned();
        return rename.file();
    };
    const Path partial = killedRename(false);
    EXPECT_FALSE(Journal::read(partial).interrupted());
    // With zero ended journals kept, prune still deletes the unplanned one, treating it like
    // finished work.
    Journal::prune(folder, 0);
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_TRUE(Journal::read(killedRename(true)).interrupted());
}

// A journal still being written is a running job's, never interrupted work:
// neither a second window's start-up nor this process's own may act on it.
// Writers of one process share it; another process's reopen is locked out.
TEST(JobJournalTest, ARunningJobsJournalIsLiveUntilItsWriterCloses)
{
    test::TempTree tree;
    const Path folder = tree.root() / "jobs";
    JournalRecord record;
    {
        JobJournal running(JournalKind::copy, tree.root() / "d", folder);
        running.source(0, tree.root() / "a");
        record = Journal::read(running.file());
        EXPECT_TRUE(record.live);
        EXPECT_FALSE(record.interrupted());
        // A second writer in the same process reopens the live journal successfully.
        JobJournal shared = JobJournal::reopen(record);
        EXPECT_TRUE(shared.ok()) << "writers of one process share the journal";
        // The child opens the file anew and tries a non-blocking exclusive flock; it exits 0 only
        // when the lock is refused, so status 0 means the parent's writers still hold it.
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(record.file.c_str(), O_RDWR | O_CLOEXEC);
            ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process is locked out";
    }
    // Once both writers are destroyed the lock is released, and the journal, never ended, reads as
    // interrupted.
    EXPECT_TRUE(Journal::read(record.file).interrupted());
}

// A power cut can leave the last line half written; recovery appends its
// end after it, and the journal must stay readable.
TEST(JobJournalTest, ReopeningCutsOffALineCutShort)
{
    test::TempTree tree;
    Path file;
    {
        JobJournal journal(JournalKind::copy, tree.root() / "d", tree.root() / "jobs");
        journal.source(0, tree.root() / "a");
        file = journal.file();
    }
    // Appends a fragment with no newline; reopen has to drop it before ended writes, otherwise the
    // end line would be glued onto the fragment.
    std::ofstream(file, std::ios::binary | std::ios::app) << "placed 0 /d/a";
    JobJournal::reopen(Journal::read(file)).ended(JournalEnd::finished);
    const JournalRecord after = Journal::read(file);
    EXPECT_EQ(after.end, JournalEnd::finished);
    // The fragment adds no item, so only the one source remains.
    EXPECT_EQ(after.items.size(), 1u);
}

}  // namespace
}  // namespace corvane
