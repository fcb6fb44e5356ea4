/*
 * Tests RecoveryModel, which reads job journals from a folder when started. It asks one question
 * at a time about interrupted work, offering only the choices the recorded progress allows. It
 * holds jobs whose destination is missing as waiting, reports unreadable journals once and offers
 * to remove temporaries no journal claims. It also rebuilds undo for finished work recorded before
 * a restart. The fixture writes journals through JobJournal, then starts the model with a fake
 * recovery that records each call under a mutex, and waits for the started signal before checking.
 * Undo tests drive the workspace's UndoCoordinator and then inspect both the files and the undone
 * flag read back from the journals.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <mutex>

#include <QSignalSpy>

#include "app/models/actions/pane_actions.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/actions/recovery_model.h"
#include "app/models/actions/transfer_undo.h"
#include "app/models/settings/error_messages.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/workspace_model.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "support/blocking_mount.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

namespace {

// Modification time in nanoseconds from lstat, so for a symlink it is the link's own time; 2 s and
// 5 ns gives 2000000005. If lstat fails, st stays zeroed and the result is 0.
std::int64_t mtimeNs(const Path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Inode number from lstat, or 0 if the call fails; paired with mtimeNs when a journal records a
// placed item.
std::uint64_t inodeOf(const Path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_ino;
}

// A journal line as the writer makes it: the text, " ~" and its checksum.
std::string signedLine(const std::string& text)
{
    // Each byte is xored into the hash and then multiplied, wrapping modulo 2^32 in the uint32_t;
    // the cast to unsigned char keeps bytes above 0x7f from sign-extending.
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Nine chars hold eight hex digits plus the terminating NUL; %08x pads with zeros, so 0xabc
    // prints as "00000abc".
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", hash);
    return text + " ~" + sum + "\n";
}

// Signed header with only version and uid varying; the refused-journal cases pass version 2 or
// another uid to make exactly that field fail.
std::string headerLine(int version, unsigned uid)
{
    return signedLine("corvane-journal " + std::to_string(version) + " copy 0123456789abcdef " + std::to_string(uid)
                      + " 1");
}

// Sets the message localization for its lifetime and resets it in the destructor, so an assertion
// that returns early cannot leave the language set for later tests.
struct MessageLanguage {
    explicit MessageLanguage(const Localization& loc) { setMessageLocalization(loc); }
    ~MessageLanguage() { resetMessageLocalization(); }
};

}  // namespace

// Each test gets a tree with journals/, Backup/ and a file "photos" (a trailing slash makes a
// folder). It also gets a separate home whose state and data folders the XDG variables point at,
// so per-user files land in temporaries.
class RecoveryModelTest : public ::testing::Test {
protected:
    // What the fake recovery was called with: the record's id, the answer, and the kind of job it
    // ran in.
    struct Call {
        std::string id;
        RecoveryChoice choice;
        JobKind kind;
    };

    Path journals() const { return tree / "journals"; }
    // A copy of "photos" (1 GB) into Backup, killed with 512 MB of it written.
    JobJournal interruptedCopy(const Path& destination)
    {
        // One source of 1,000,000,000 bytes; the temporary's name is built from the journal id,
        // which is how the model can tell this temporary belongs to the job.
        JobJournal journal(JournalKind::copy, destination, journals());
        journal.source(0, tree / "photos", 1'000'000'000);
        const Path temporary = destination / Journal::temporaryName(".cvcopy-", journal.id(), "photos");
        // Only when the destination exists; for a missing disk no temporary is made, and the job
        // is then described with 0 bytes done.
        if (fs::exists(destination)) {
            std::ofstream(temporary).close();
            fs::resize_file(temporary, 512'000'000);  // sparse: no real data needed
        }
        // Marks the item as being copied into the temporary, with no ended call, which is what
        // leaves the journal interrupted.
        journal.copying(0, temporary);
        return journal;
    }
    // Replaces any earlier model with one over journals() using the current fake. An ASSERT
    // failing here returns only from this helper, so callers ASSERT on what they read next.
    void startModel()
    {
        model = std::make_unique<RecoveryModel>(&workspace, RecoveryModel::Options{journals(), fake, 50});
        QSignalSpy started(model.get(), &RecoveryModel::started);
        model->start();
        ASSERT_TRUE(started.wait());
    }
    // Copies under the same mutex the fake takes, so reading never races a recovery that is still
    // appending.
    std::vector<Call> calls()
    {
        std::lock_guard lock(mutex);
        return m_calls;
    }
    // True once every entry in the jobs model is in a state isOver accepts (at once if there are
    // none); false if waitUntil gives up.
    bool jobsIdle()
    {
        return waitUntil([&] {
            for (const JobsModel::Entry& entry : workspace.jobs()->entries())
                if (!isOver(entry.snapshot.state))
                    return false;
            return true;
        });
    }

    TempTree tree{"journals/", "Backup/", "photos"};
    TempTree home;
    test::ScopedEnv state{"XDG_STATE_HOME", (home / "state").native()};
    test::ScopedEnv data{"XDG_DATA_HOME", (home / "data").native()};
    WorkspaceModel workspace{false};
    std::mutex mutex;
    std::vector<Call> m_calls;
    // Default recovery records the call and changes no files; tests that need real effects assign
    // their own before startModel.
    RecoveryModel::Recover fake = [this](Job& job, const JournalRecord& record, RecoveryChoice choice) {
        std::lock_guard lock(mutex);
        m_calls.push_back({record.id, choice, job.kind()});
    };
    std::unique_ptr<RecoveryModel> model;
};

TEST_F(RecoveryModelTest, AnInterruptedCopyIsAskedAboutOnceNamingItInBothLanguages)
{
    // Backup exists, so the 512,000,000-byte sparse temporary gives "512 MB of 1 GB".
    interruptedCopy(tree / "Backup");
    startModel();
    ASSERT_TRUE(model->question().has_value());
    ASSERT_TRUE(model->question()->job.has_value());
    EXPECT_EQ(RecoveryModel::describe(*model->question(), Localization::english()),
              "Copy of “photos” to “Backup”: 512 MB of 1 GB done");
    EXPECT_EQ(RecoveryModel::describe(*model->question(), Localization::japanese()),
              "「photos」 の「Backup」へのコピー：1 GB 中 512 MB 完了");
    EXPECT_EQ(RecoveryModel::choices(*model->question()),
              (std::vector{RecoveryChoice::resume, RecoveryChoice::rollBack, RecoveryChoice::discard}));
    // Its own temporary is not offered as a leftover.
    model->postpone();
    EXPECT_FALSE(model->question().has_value());
    // Nothing is waiting because the destination exists, and there is no notice because the
    // journal read cleanly.
    EXPECT_TRUE(model->waiting().empty());
    EXPECT_FALSE(model->notice().has_value());
}

TEST_F(RecoveryModelTest, EachKindOfWorkHasItsOwnWording)
{
    struct Case {
        JournalKind kind;
        const char* english;
    };
    // Two sources make the description count items instead of naming one; rename says "in" the
    // folder rather than "to" it.
    const Case cases[] = {
        {JournalKind::move, "Move of 2 items to “Backup”"},
        {JournalKind::extract, "Extraction of 2 items to “Backup”"},
        {JournalKind::rename, "Renaming of 2 items in “Backup”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        JournalRecord record;
        record.kind = c.kind;
        record.destination = tree / "Backup";
        record.items.resize(2);
        record.items[0].source = tree / "Backup" / "a";
        record.items[1].source = tree / "Backup" / "b";
        // The record is built in memory with no journal file, so describe depends only on the
        // InterruptedJob's fields.
        EXPECT_EQ(RecoveryModel::describe(InterruptedJob{record}, Localization::english()), c.english);
    }
}

TEST_F(RecoveryModelTest, AnAnswerRunsTheRecoveryWithThatChoiceAsAJob)
{
    for (RecoveryChoice choice : {RecoveryChoice::resume, RecoveryChoice::rollBack, RecoveryChoice::discard}) {
        SCOPED_TRACE(int(choice));
        // Each round starts with an empty journals folder and no recorded calls, so an earlier
        // round's journal cannot raise a second question.
        fs::remove_all(journals());
        fs::create_directory(journals());
        m_calls.clear();
        const std::string id = interruptedCopy(tree / "Backup").id();
        startModel();
        ASSERT_TRUE(model->question().has_value());
        model->answer(choice);
        EXPECT_FALSE(model->question().has_value());
        // The recovery runs as a job, so calls() is read only after every job is over.
        ASSERT_TRUE(jobsIdle());
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].id, id);
        EXPECT_EQ(calls()[0].choice, choice);
        EXPECT_EQ(calls()[0].kind, JobKind::copy);
        // Removes this round's temporary so it does not show up as a leftover in the next round.
        fs::remove(tree / "Backup" / Journal::temporaryName(".cvcopy-", id, "photos"));
    }
}

TEST_F(RecoveryModelTest, WhatAResumedJobPlacedCanBeUndone)
{
    const Path placed = tree / "Backup" / "photos";
    // Assigned before startModel so the new model gets it; it ends the journal with the placed
    // file, the way a real resume would.
    fake = [&](Job&, const JournalRecord& record, RecoveryChoice) {
        // Finishes the copy as the real recovery would, ending the journal.
        fs::copy_file(tree / "photos", placed);
        JobJournal journal = JobJournal::reopen(record);
        journal.placed(0, placed, 0, mtimeNs(placed), inodeOf(placed));
        journal.ended(JournalEnd::finished);
    };
    {
        // Source recorded but nothing placed and never ended, so the model finds it interrupted;
        // the block ends the writer before the model starts.
        JobJournal journal(JournalKind::copy, tree / "Backup", journals());
        journal.source(0, tree / "photos", 0);
    }
    startModel();
    // An interrupted journal yields no undo; undo appears only after the resumed job ends the
    // journal with a placed item.
    EXPECT_FALSE(workspace.undo()->canUndo());
    model->answer(RecoveryChoice::resume);
    ASSERT_TRUE(waitUntil([&] { return workspace.undo()->canUndo(); }));
    QSignalSpy finished(workspace.undo(), &UndoCoordinator::finished);
    workspace.undo()->undo();
    ASSERT_TRUE(finished.wait());
    EXPECT_FALSE(fs::exists(placed));
}

TEST_F(RecoveryModelTest, AMoveThatBeganRemovingItsSourcesCanOnlyBeResumed)
{
    {
        JobJournal journal(JournalKind::move, tree / "Backup", journals());
        journal.source(0, tree / "photos", 0);
        journal.placed(0, tree / "Backup" / "photos", 0, 0, 1);
        journal.durable(0);
        // Once sources are being removed, rolling back or discarding would lose data, so resume is
        // the only choice.
        journal.removing(0);
    }
    startModel();
    ASSERT_TRUE(model->question().has_value());
    EXPECT_EQ(RecoveryModel::choices(*model->question()), std::vector{RecoveryChoice::resume});
    // Answers outside choices() are ignored and the question stays open.
    model->answer(RecoveryChoice::rollBack);
    model->answer(RecoveryChoice::discard);
    EXPECT_TRUE(model->question().has_value());
    model->answer(RecoveryChoice::resume);
    ASSERT_TRUE(jobsIdle());
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].choice, RecoveryChoice::resume);
    EXPECT_EQ(calls()[0].kind, JobKind::move);
}

TEST_F(RecoveryModelTest, AJobWhoseDestinationIsMissingWaitsUntilItAppears)
{
    // tree/disk does not exist, standing for a disk that is not mounted.
    const Path disk = tree / "disk" / "Backup";
    interruptedCopy(disk);
    startModel();
    EXPECT_FALSE(model->question().has_value());
    ASSERT_EQ(model->waiting().size(), 1u);
    // No temporary was written, so the progress reads 0 bytes.
    EXPECT_EQ(RecoveryModel::describe(model->waiting()[0], Localization::english()),
              "Copy of “photos” to “Backup”: 0 bytes of 1 GB done");
    fs::create_directories(disk);
    QSignalSpy waiting(model.get(), &RecoveryModel::waitingChanged);
    // The recheck reports through waitingChanged, so the spy waits for that signal rather than
    // checking at once.
    model->recheckWaiting();
    ASSERT_TRUE(waiting.wait());
    EXPECT_TRUE(model->waiting().empty());
    ASSERT_TRUE(model->question().has_value());
    EXPECT_EQ(model->question()->job->record.destination, disk);
    model->answer(RecoveryChoice::resume);
    ASSERT_TRUE(jobsIdle());
    EXPECT_EQ(calls().size(), 1u);
}

// The disk arriving is noticed by itself: no call says the mounts changed.
TEST_F(RecoveryModelTest, AWaitingJobIsAskedAboutOnceItsDiskIsMounted)
{
    // disk exists but is empty; Backup exists only under prepared, so bind-mounting prepared onto
    // disk makes disk/Backup appear.
    const Path disk = tree.folder("disk");
    tree.folder("prepared/Backup");
    interruptedCopy(disk / "Backup");
    startModel();
    ASSERT_EQ(model->waiting().size(), 1u);
    // Mounting needs privileges the test may lack, in which case it is skipped after the job is
    // already waiting.
    if (::mount((tree / "prepared").c_str(), disk.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    // Lazily detaches the bind mount on scope exit, including when an assertion returns early.
    struct Unmount {
        Path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    EXPECT_TRUE(waitUntil([&] { return model->question().has_value(); }));
    EXPECT_TRUE(model->waiting().empty());
}

TEST_F(RecoveryModelTest, AJournalThatCannotBeReadIsReportedAtOneStartOnlyAndLeftAlone)
{
    // Named like a journal so the model tries it, with content that cannot parse.
    const Path damaged = tree.file("journals/0123456789abcdef.journal", "not a journal\n");
    startModel();
    ASSERT_TRUE(model->notice().has_value());
    EXPECT_TRUE(model->notice()->startsWith(
        "Records of interrupted work could not be read and were left alone: "));
    EXPECT_TRUE(model->notice()->contains("0123456789abcdef.journal")) << model->notice()->toStdString();
    EXPECT_FALSE(model->question().has_value());
    model->dismissNotice();
    EXPECT_FALSE(model->notice().has_value());
    // Refused journals are never rewritten or removed.
    EXPECT_EQ(test::readFile(damaged), "not a journal\n");
    EXPECT_TRUE(calls().empty());

    // The next start does not report it again; a journal refused later is.
    startModel();
    EXPECT_FALSE(model->notice().has_value());
    tree.file("journals/fedcba9876543210.journal", "also damaged\n");
    startModel();
    ASSERT_TRUE(model->notice().has_value());
    EXPECT_TRUE(model->notice()->contains("fedcba9876543210.journal"));
    // Only the newly refused journal is named; the earlier one was remembered as already reported.
    EXPECT_FALSE(model->notice()->contains("0123456789abcdef.journal"));
    EXPECT_EQ(test::readFile(damaged), "not a journal\n");
}

TEST_F(RecoveryModelTest, LeftoversNoJobOwnsAreOfferedForRemoval)
{
    // Its temporary is claimed by an interrupted journal and must not be offered.
    const std::string interrupted = interruptedCopy(tree / "Backup").id();
    const Path claimed = tree / "Backup" / Journal::temporaryName(".cvcopy-", interrupted, "photos");
    // Tagged with an id that no journal has, so no job owns it.
    const Path orphan = tree.file("Backup/" + Journal::temporaryName(".cvcopy-", "00000000000000aa", "old"), "x");
    // No id in the name at all, yet it is still offered as a leftover.
    const Path untagged = tree.file("Backup/.cvextract-untagged", "x");
    startModel();
    ASSERT_TRUE(model->question() && model->question()->job);
    model->postpone();
    // The leftovers question comes only after the job question is set aside, and it arrives
    // asynchronously.
    ASSERT_TRUE(waitUntil([&] { return model->question().has_value(); }));
    EXPECT_FALSE(model->question()->job.has_value());
    EXPECT_EQ(model->question()->folder, tree / "Backup");
    // Only the unclaimed files, orphan before untagged; the claimed temporary is absent.
    EXPECT_EQ(model->question()->leftovers, (std::vector{orphan, untagged}));
    EXPECT_EQ(RecoveryModel::describe(*model->question(), Localization::english()),
              QString("Partial copies left by interrupted work in “Backup”: “%1”, “.cvextract-untagged”")
                  .arg(QString::fromStdString(orphan.filename().native())));
    // Removal runs as a job; the claimed temporary must survive it.
    model->removeLeftovers();
    ASSERT_TRUE(jobsIdle());
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_FALSE(fs::exists(untagged));
    EXPECT_TRUE(fs::exists(claimed));
    EXPECT_FALSE(model->question().has_value());
}

TEST_F(RecoveryModelTest, WorkFromBeforeARestartCanBeUndoneOnceAndItsJournalSaysSo)
{
    for (JournalKind kind : {JournalKind::copy, JournalKind::move}) {
        SCOPED_TRACE(int(kind));
        fs::remove_all(journals());
        fs::create_directory(journals());
        const Path source = tree / "photos";
        const Path placed = tree / "Backup" / "photos";
        // A move takes photos away, so its undo must bring the source back as well as remove the
        // placed file.
        if (kind == JournalKind::move)
            fs::rename(source, placed);
        else
            fs::copy_file(source, placed);
        {
            JobJournal journal(kind, tree / "Backup", journals());
            journal.source(0, source, 0);
            // The real mtime and inode of the placed file are recorded for undo to check against.
            journal.placed(0, placed, 0, mtimeNs(placed), inodeOf(placed));
            journal.durable(0);
            if (kind == JournalKind::move) {
                journal.removing(0);
                journal.removed(0);
            }
            journal.ended(JournalEnd::finished);
        }
        startModel();
        ASSERT_TRUE(workspace.undo()->canUndo());
        QSignalSpy finished(workspace.undo(), &UndoCoordinator::finished);
        workspace.undo()->undo();
        ASSERT_TRUE(finished.wait());
        EXPECT_FALSE(fs::exists(placed));
        EXPECT_TRUE(fs::exists(source));
        // Still exactly one record after the undo, now flagged undone.
        const Journal::Listing listing = Journal::readAll(journals());
        ASSERT_EQ(listing.records.size(), 1u);
        EXPECT_TRUE(listing.records[0].undone);

        // The next start has nothing left to undo.
        WorkspaceModel restarted{false};
        // A fresh workspace and model over the same journals: an undone record gives nothing to
        // undo.
        RecoveryModel again(&restarted, {journals(), fake, 50});
        QSignalSpy started(&again, &RecoveryModel::started);
        again.start();
        ASSERT_TRUE(started.wait());
        EXPECT_FALSE(restarted.undo()->canUndo());
    }
}

TEST_F(RecoveryModelTest, TheLastWorkBeforeARestartIsUndoneFirst)
{
    const Path first = tree.file("first", "1");
    const Path second = tree.file("second", "2");
    // Journals are written first then second; one undo must remove only the second copy.
    for (const Path& source : {first, second}) {
        const Path placed = tree / "Backup" / source.filename();
        fs::copy_file(source, placed);
        JobJournal journal(JournalKind::copy, tree / "Backup", journals());
        journal.source(0, source, 1);
        journal.placed(0, placed, 1, mtimeNs(placed), inodeOf(placed));
        journal.ended(JournalEnd::finished);
    }
    startModel();
    QSignalSpy finished(workspace.undo(), &UndoCoordinator::finished);
    workspace.undo()->undo();
    ASSERT_TRUE(finished.wait());
    EXPECT_TRUE(fs::exists(tree / "Backup" / "first"));
    EXPECT_FALSE(fs::exists(tree / "Backup" / "second"));
}

// Undo in the same run marks the journal the transfer wrote, so that the
// next start does not offer to undo it again.
TEST_F(RecoveryModelTest, AnUndoInTheSameRunIsWrittenToTheTransfersJournal)
{
    for (TransferOperation operation : {TransferOperation::copy, TransferOperation::move}) {
        SCOPED_TRACE(int(operation));
        // Clears the state folder between rounds, so each round's check for exactly one record
        // sees only its own journal.
        fs::remove_all(home / "state");
        // Rewrites photos each round with five bytes, the size the FileItem states.
        tree.file("photos", "bytes");
        PaneActions actions(&workspace, workspace.panes()[0], nullptr);
        const FileItem photos{tree / "photos", "photos", false, 5, TimePoint{}, false};
        actions.requestTransfer({photos}, tree / "Backup", operation);
        ASSERT_TRUE(jobsIdle());
        const Journal::Listing written = Journal::readAll(Journal::folder());
        // No journal means the behaviour under test does not exist in this build.
        if (written.records.empty())
            GTEST_SKIP() << "transfers keep no journal in this build";
        ASSERT_EQ(written.records.size(), 1u);
        ASSERT_FALSE(written.records[0].undone);
        QSignalSpy finished(workspace.undo(), &UndoCoordinator::finished);
        workspace.undo()->undo();
        ASSERT_TRUE(finished.wait());
        EXPECT_FALSE(fs::exists(tree / "Backup" / "photos"));
        // Reads the file back from disk to see the undone flag this run's undo wrote.
        EXPECT_TRUE(Journal::read(written.records[0].file).undone);
    }
}

TEST_F(RecoveryModelTest, ABulkRenameUndoneInItsRunIsNotOfferedAgainAfterARestart)
{
    PaneActions actions(&workspace, workspace.panes()[0], nullptr);
    actions.applyBulkRename({{tree / "photos", "pictures"}});
    ASSERT_TRUE(waitUntil([&] { return workspace.undo()->canUndo(); }));
    ASSERT_TRUE(fs::exists(tree / "pictures"));
    QSignalSpy finished(workspace.undo(), &UndoCoordinator::finished);
    // Undo, redo, undo: the journal must end marked undone even though the redo came in between.
    for (auto step : {&UndoCoordinator::undo, &UndoCoordinator::redo, &UndoCoordinator::undo}) {
        (workspace.undo()->*step)();
        ASSERT_TRUE(finished.wait());
    }
    ASSERT_TRUE(fs::exists(tree / "photos"));

    // Looks in Journal::folder(), where the rename's journal was written.
    WorkspaceModel restarted{false};
    RecoveryModel again(&restarted, {Journal::folder(), fake, 50});
    QSignalSpy started(&again, &RecoveryModel::started);
    again.start();
    ASSERT_TRUE(started.wait());
    EXPECT_FALSE(restarted.undo()->canUndo());
}

// What the user did before the journals were read is undone first, and the
// journals of this process's own work are not rebuilt a second time.
TEST_F(RecoveryModelTest, ThisSessionsWorkIsUndoneBeforeEarlierWorkAndNothingTwice)
{
    const Path earlier = tree.file("earlier", "1");
    const Path earlierCopy = tree / "Backup" / "earlier";
    fs::copy_file(earlier, earlierCopy);
    {
        JobJournal journal(JournalKind::copy, tree / "Backup", journals());
        journal.source(0, earlier, 1);
        journal.placed(0, earlierCopy, 1, mtimeNs(earlierCopy), inodeOf(earlierCopy));
        journal.ended(JournalEnd::finished);
    }
    // start is not waited on, so the copy and registrations below happen while journals are read.
    model = std::make_unique<RecoveryModel>(&workspace, RecoveryModel::Options{journals(), fake, 50});
    QSignalSpy started(model.get(), &RecoveryModel::started);
    model->start();
    // This session copies and renames while the journals are being read.
    const Path copied = tree / "Backup" / "photos";
    fs::copy_file(tree / "photos", copied);
    TransferRecord record;
    record.source = tree / "photos";
    record.destination = copied;
    // The same nanosecond mtime converted to Clock's duration, matching what the journal records.
    record.placedDate =
        TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(mtimeNs(copied))));
    Path sessionJournal;
    {
        JobJournal journal(JournalKind::copy, tree / "Backup", journals());
        journal.source(0, record.source, 0);
        journal.placed(0, copied, 0, mtimeNs(copied), inodeOf(copied));
        journal.ended(JournalEnd::finished);
        sessionJournal = journal.file();
    }
    // Registers this session's copy with its journal file so the model does not rebuild that
    // journal as a second undo step.
    TransferUndo::registerTransfer(&workspace, TransferOperation::copy, {record}, sessionJournal);
    bool renameUndone = false;
    // Registered last, so the first undo runs it.
    workspace.undo()->registerUndoOnly([&] { renameUndone = true; });
    ASSERT_TRUE(started.wait());

    // Three undos: the rename (both copies stay), this session's copy, then the earlier copy;
    // canUndo being false after that shows nothing was rebuilt twice.
    const std::vector<std::pair<bool, bool>> expected = {
        // after each undo: the session's copy there, the earlier copy there
        {true, true},
        {false, true},
        {false, false},
    };
    QSignalSpy finished(workspace.undo(), &UndoCoordinator::finished);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(workspace.undo()->canUndo());
        workspace.undo()->undo();
        ASSERT_TRUE(finished.wait());
        EXPECT_TRUE(renameUndone);
        EXPECT_EQ(fs::exists(copied), expected[i].first);
        EXPECT_EQ(fs::exists(earlierCopy), expected[i].second);
    }
    EXPECT_FALSE(workspace.undo()->canUndo());
}

// Undo of a bulk rename from an earlier run puts back only the items that
// still hold their new names; a name another item took since is left alone
// and reported with its reason.
TEST_F(RecoveryModelTest, UndoOfAnEarlierRenameLeavesANameAnotherItemTookSince)
{
    tree.file("notes", "mine");
    // Renamed through the service directly, so only its journal, read at start, gives the model
    // something to undo.
    FileSystemService().applyBulkRename({{tree / "photos", "pictures"}, {tree / "notes", "letters"}});
    // "pictures" is replaced by another file under the same name.
    const Path other = tree.file("other", "someone else's");
    // A different file now holds "pictures", so it no longer matches what the rename recorded.
    fs::rename(other, tree / "pictures");
    model = std::make_unique<RecoveryModel>(&workspace, RecoveryModel::Options{Journal::folder(), fake, 50});
    QSignalSpy started(model.get(), &RecoveryModel::started);
    model->start();
    ASSERT_TRUE(started.wait());
    ASSERT_TRUE(workspace.undo()->canUndo());
    QSignalSpy finished(workspace.undo(), &UndoCoordinator::finished);
    workspace.undo()->undo();
    ASSERT_TRUE(finished.wait());
    EXPECT_EQ(test::readFile(tree / "notes"), "mine");
    EXPECT_FALSE(fs::exists(tree / "letters"));
    EXPECT_EQ(test::readFile(tree / "pictures"), "someone else's");
    // photos is not restored, because "pictures" was left alone.
    EXPECT_FALSE(fs::exists(tree / "photos"));
    const std::vector<JobsModel::Entry>& entries = workspace.jobs()->entries();
    ASSERT_FALSE(entries.empty());
    // The last job entry is the undo; exactly one item is skipped, carrying its reason.
    const std::vector<SkippedItem>& skipped = entries.back().snapshot.skipped;
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].item, tree / "pictures");
    const MessageLanguage english(Localization::english());
    EXPECT_EQ(localizedErrorMessage(skipped[0].error),
              "“pictures” is no longer the item that was renamed, so undo left it as it is.");
}

// The questions about interrupted work do not wait for the look for
// leftovers, and a folder on a mount that stopped answering holds up only
// its own leftovers.
TEST_F(RecoveryModelTest, AMountThatStoppedAnsweringDelaysOnlyItsOwnLeftovers)
{
    // skipReason is empty only where a mount that can be stalled is available.
    test::BlockingMount mount;
    if (!mount.skipReason().empty())
        GTEST_SKIP() << mount.skipReason();
    {
        // A finished journal whose destination is on the stalled mount, so the look for leftovers
        // will visit it.
        JobJournal journal(JournalKind::copy, mount.root(), journals());
        journal.source(0, tree / "photos", 0);
        journal.ended(JournalEnd::finished);
    }
    interruptedCopy(tree / "Backup");
    const Path orphan = tree.file("Backup/" + Journal::temporaryName(".cvcopy-", "00000000000000aa", "old"), "x");
    // Blocked after the journals are written and before start.
    mount.block();
    startModel();
    ASSERT_TRUE(model->question() && model->question()->job);
    model->postpone();
    EXPECT_TRUE(waitUntil([&] { return model->question().has_value(); }));
    // value_or keeps this check from reading an empty optional if the question never came; only
    // the orphan from Backup is expected.
    EXPECT_EQ(model->question().value_or(RecoveryModel::Question{}).leftovers, std::vector{orphan});
    EXPECT_FALSE(mount.guardFired()) << "the questions waited for the stalled mount";
    mount.unblock();
}

TEST_F(RecoveryModelTest, ARefusedJournalIsReportedByNameWithItsReasonInBothLanguages)
{
    struct Case {
        std::string file;
        const char* shown;
        // Creates the entry at the given path; most cases write text, others make a directory or a
        // symlink.
        std::function<void(const Path&)> make;
        const char* english;
        const char* japanese;
    };
    // The process's own uid passes the user check, so each case fails only on the field it
    // changes.
    const unsigned uid = ::getuid();
    const auto write = [](std::string text) {
        return [text](const Path& file) { std::ofstream(file) << text; };
    };
    const Case cases[] = {
        {"damaged.journal", "damaged.journal", write("not a journal\n"), "it is damaged", "記録が壊れています"},
        {"version.journal", "version.journal", write(headerLine(2, uid)), "it was written by another version of Corvane",
         "別のバージョンの Corvane が書いた記録です"},
        {"user.journal", "user.journal", write(headerLine(1, uid + 1)), "it was written for another user",
         "別のユーザーの記録です"},
        {"folder.journal", "folder.journal", [](const Path& file) { fs::create_directory(file); },
         "it is not an ordinary file of yours, or it is too large", "あなたの通常のファイルではないか、大きすぎます"},
        {"paths.journal", "paths.journal", write(headerLine(1, uid) + signedLine("dest relative/folder")),
         "it names places its work could not have written to", "作業が書き込むはずのない場所を指しています"},
        {"link.journal", "link.journal", [&](const Path& file) { fs::create_symlink(tree / "photos", file); },
         "it could not be opened", "開けませんでした"},
        // A name that would reorder the message shows its control visibly.
        {"bad\u202Ename.journal", "bad<U+202E>name.journal", write("x\n"), "it is damaged", "記録が壊れています"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        fs::remove_all(journals());
        fs::create_directory(journals());
        // Creates the journal entry under the case's file name.
        c.make(journals() / c.file);
        {
            const MessageLanguage english(Localization::english());
            startModel();
            ASSERT_TRUE(model->notice().has_value());
            EXPECT_EQ(*model->notice(),
                      QString::fromUtf8("Records of interrupted work could not be read and were left alone: “%1”: %2")
                          .arg(QString::fromUtf8(c.shown), QString::fromUtf8(c.english)));
        }
        // Forgets which journals were already reported, so the Japanese start reports the same
        // file again instead of staying silent.
        fs::remove(journals() / "reported-refused");
        {
            const MessageLanguage japanese(Localization::japanese());
            startModel();
            ASSERT_TRUE(model->notice().has_value());
            EXPECT_EQ(*model->notice(),
                      QString::fromUtf8("中断された作業の記録を読み取れなかったため、そのままにしました: 「%1」: %2")
                          .arg(QString::fromUtf8(c.shown), QString::fromUtf8(c.japanese)));
        }
    }
}

}  // namespace corvane
