/*
 * Exercises PaneActions transfers between the two panes of a WorkspaceModel, driven through the
 * same calls the user interface makes: requestTransfer, paste, drops, cancel and undo or redo.
 * Each test starts from a fresh temporary tree with a left and a right folder, one pane showing
 * each. The jobs run asynchronously, so tests poll with waitUntil until the transfers list empties
 * or a question opens. Conflict and item-error questions are read from and answered through
 * workspace.questions(), and job rows are checked through workspace.jobs().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>

#include "app/models/actions/pane_actions.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "support/questions.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

// Members are built in declaration order, so the tree, the trash home and the XDG_DATA_HOME
// override all exist before the workspace and actions are constructed. Anything trashed during
// undo therefore lands under trashHome/Trash, where the tests look for it.
class PaneActionsTransferTest : public ::testing::Test {
protected:
    // The clipboard is cleared first, so a paste in one test cannot pick up paths left by another.
    // The wait matters because leftItems reads only what the pane has already listed.
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        left()->navigate(tree / "left");
        right()->navigate(tree / "right");
        ASSERT_TRUE(waitUntil([&] { return !left()->isLoading() && !right()->isLoading(); }));
    }
    // The fixture's actions are bound to pane 0, so "left" is the acting pane.
    TabModel* left() { return workspace.panes()[0]->activeTab(); }
    TabModel* right() { return workspace.panes()[1]->activeTab(); }
    // The result follows the order of names, not the listing order. Names that are not listed are
    // silently dropped, so a later [0] relies on the item being present.
    FileItemList leftItems(std::initializer_list<const char*> names)
    {
        FileItemList out;
        for (const char* name : names)
            for (const FileItem& item : left()->items())
                if (item.name == name)
                    out.push_back(item);
        return out;
    }
    // True once the actions hold no transfer, meaning every job has finished or been cancelled;
    // callers assert on the result.
    bool idle() { return waitUntil([&] { return actions.transfers().empty(); }); }
    bool asked() { return waitUntil([&] { return conflictAsked(); }); }
    // Checks without waiting, so it can assert that no conflict question is open at this moment.
    bool conflictAsked() const { return test::openQuestion(*workspace.questions(), QuestionKind::conflict).has_value(); }
    void answer(ConflictResolution resolution) { test::answerConflict(*workspace.questions(), resolution); }
    // Returns nullptr once the job's row is gone; later tests use that to tell that a job has
    // finished.
    const JobsModel::Entry* entry(std::uint64_t id) { return workspace.jobs()->find(id); }
    // left/big: 256 MiB of real data, so that no file system shortcut finishes
    // a copy of it at once; listed in the left pane when this returns.
    void addBigFile()
    {
        {
            std::ofstream out(tree / "left" / "big", std::ios::binary);
            // 256 chunks of 1 << 20 = 1,048,576 bytes make 268,435,456 bytes, the same figure as
            // 256 << 20 checked after the double paste. The inner scope closes the stream, so the
            // data is written before the reload.
            const std::string chunk(1 << 20, 'x');
            for (int i = 0; i < 256; ++i)
                out << chunk;
        }
        left()->reload();
        ASSERT_TRUE(waitUntil([&] { return !leftItems({"big"}).empty(); }));
    }

    // Paths ending in a slash name folders. Left starts with a, b, c and dir/inner, and right
    // starts empty.
    TempTree tree{"left/", "left/a", "left/b", "left/c", "left/dir/", "left/dir/inner", "right/"};
    TempTree trashHome;
    test::ScopedEnv env{"XDG_DATA_HOME", trashHome.root().native()};
    WorkspaceModel workspace{false};
    // No AppSettings is given here; the last test builds its own PaneActions with settings.
    PaneActions actions{&workspace, workspace.panes()[0], nullptr};
};

TEST_F(PaneActionsTransferTest, WithoutCollisionsItStartsAtOnceAndReloadsBothPanes)
{
    // Reload counts are taken before the request, so each pane must reload exactly once when the
    // job ends, not while it runs.
    const int leftLoads = left()->reloadCount(), rightLoads = right()->reloadCount();
    // Right is empty, so nothing collides: the job starts at once, with no question and a progress
    // value.
    actions.requestTransfer(leftItems({"a", "b", "c"}), tree / "right", TransferOperation::copy);
    EXPECT_FALSE(conflictAsked());
    EXPECT_TRUE(actions.transferProgress().has_value());
    ASSERT_EQ(actions.transfers().size(), 1u);
    EXPECT_EQ(entry(actions.transfers().front())->job->kind(), JobKind::copy);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(actions.transferProgress().has_value());
    EXPECT_EQ(left()->reloadCount(), leftLoads + 1);
    EXPECT_EQ(right()->reloadCount(), rightLoads + 1);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(fs::exists(tree / "right" / name)) << name;
}

TEST_F(PaneActionsTransferTest, ACollisionIsAskedWhenMetWithBothVersions)
{
    // Each case gives the answer, the content right/b must hold afterwards, and whether "b copy"
    // must exist.
    struct Case { ConflictResolution answer; std::string expectedB; bool copyNamed; };
    const Case cases[] = {
        {ConflictResolution::skip, "old", false},
        {ConflictResolution::keepBoth, "old", true},
        {ConflictResolution::replace, "new", false},
    };
    // Each pass removes what the previous pass made and rewrites both b files. Traced: skip leaves
    // "old" and no copy; keepBoth leaves "old" and puts "new" in "b copy"; replace leaves "new".
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        fs::remove(tree / "right" / "a");
        fs::remove(tree / "right" / "b copy");
        tree.file("right/b", "old");
        tree.file("left/b", "new");
        actions.requestTransfer(leftItems({"a", "b"}), tree / "right", TransferOperation::copy);
        ASSERT_TRUE(asked());
        const Question pending = *test::openQuestion(*workspace.questions(), QuestionKind::conflict);
        ASSERT_TRUE(pending.conflict.has_value());
        EXPECT_EQ(pending.conflict->source.url, tree / "left" / "b");
        EXPECT_EQ(pending.conflict->existing.url, tree / "right" / "b");
        // Of a and b, only b is taken on the right, so one clash remains while the question is
        // open.
        EXPECT_EQ(pending.conflict->clashesLeft, 1);
        // Three bytes each, but not the same three.
        EXPECT_EQ(pending.conflict->identical, std::optional<bool>(false));
        // The job sits in the asking state for as long as the question is open.
        EXPECT_EQ(entry(pending.jobId)->snapshot.state, JobState::asking);
        answer(c.answer);
        // Answering closes the question at once, before the job finishes.
        EXPECT_FALSE(conflictAsked());
        ASSERT_TRUE(idle());
        EXPECT_TRUE(fs::exists(tree / "right" / "a"));
        EXPECT_EQ(test::readFile(tree / "right" / "b"), c.expectedB);
        EXPECT_EQ(fs::exists(tree / "right" / "b copy"), c.copyNamed);
    }
    EXPECT_FALSE(actions.errorMessage().has_value());
}

TEST_F(PaneActionsTransferTest, AFailedItemAsksAndTheAnswerDecidesTheRest)
{
    // Each case gives the answer to the item error, whether the missing file is recreated first,
    // the names expected on the right, and the job rows left afterwards.
    struct Case { ErrorAnswer answer; bool fixFirst; std::set<std::string> copied; std::size_t rowsLeft; };
    const Case cases[] = {
        {ErrorAnswer::skip, false, {"a", "c"}, 1},
        {ErrorAnswer::retry, true, {"a", "vanished", "c"}, 0},
        {ErrorAnswer::cancel, false, {"a"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        for (const char* name : {"a", "vanished", "c"})
            fs::remove(tree / "right" / name);
        fs::remove(tree / "left" / "vanished");
        FileItemList items = leftItems({"a"});
        // A hand-built record for a path that does not exist, placed between a and c, makes the
        // job fail mid-way with work still after it.
        items.push_back(FileItem{tree / "left" / "vanished", "vanished", false, 0, TimePoint{}, false});
        items.push_back(leftItems({"c"})[0]);
        actions.requestTransfer(items, tree / "right", TransferOperation::copy);
        const auto failed = [&] { return test::openQuestion(*workspace.questions(), QuestionKind::itemError); };
        ASSERT_TRUE(waitUntil([&] { return failed().has_value(); }));
        EXPECT_TRUE(failed()->message.contains("vanished"));
        // Only retry recreates the file, so the retried item succeeds and all three arrive. Cancel
        // stops before c; skip copies c and keeps one row.
        if (c.fixFirst)
            tree.file("left/vanished", "back");
        // The job id is read before answering, since answering closes the question it comes from.
        const std::uint64_t job = failed()->jobId;
        test::answerItemError(*workspace.questions(), c.answer);
        ASSERT_TRUE(idle());
        std::set<std::string> copied;
        for (const auto& e : fs::directory_iterator(tree / "right"))
            copied.insert(e.path().filename());
        EXPECT_EQ(copied, c.copied);
        EXPECT_FALSE(actions.errorMessage().has_value());
        // A job that skipped items keeps its row, listing them, until dismissed.
        EXPECT_EQ(workspace.jobs()->entries().size(), c.rowsLeft);
        // Only the skip case leaves a row. Its skipped list names the missing source, and dismiss
        // removes the row.
        if (c.rowsLeft > 0) {
            ASSERT_EQ(entry(job)->snapshot.skipped.size(), 1u);
            EXPECT_EQ(entry(job)->snapshot.skipped.front().item, tree / "left" / "vanished");
            workspace.jobs()->dismiss(job);
            EXPECT_TRUE(workspace.jobs()->entries().empty());
        }
    }
}

TEST_F(PaneActionsTransferTest, CancelInsideALargeFileLeavesNoPartialFile)
{
    ASSERT_NO_FATAL_FAILURE(addBigFile());
    actions.requestTransfer(leftItems({"big", "a"}), tree / "right", TransferOperation::copy);
    // Cancel once the big file is part-way through.
    ASSERT_TRUE(waitUntil([&] {
        // Waits for either the job to be gone or some bytes of the first item to be written.
        return actions.transfers().empty() || (actions.transferProgress() && actions.transferProgress()->bytesDone > 0);
    }));
    // If the job already ended or moved past its first item, the cancel would not land inside the
    // big file, so the test is skipped rather than failed.
    if (actions.transfers().empty() || actions.transferProgress()->itemsDone > 0)
        GTEST_SKIP() << "the copy finished before it could be cancelled";
    actions.cancelTransfer();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(actions.errorMessage().has_value());
    // a comes after big in the request, so cancelling during big means a is never started.
    EXPECT_FALSE(fs::exists(tree / "right" / "a"));
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(tree / "right"))
        leftovers.push_back(entry.path().filename());
    // The message after << is built only when the expectation fails, so front() is reached only
    // when there is a leftover.
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
}

TEST_F(PaneActionsTransferTest, ASecondTransferOntoTheSameDiskWaitsUntilRunNow)
{
    // Both destinations are inside the one temporary tree, so both jobs target the same disk.
    ASSERT_NO_FATAL_FAILURE(addBigFile());
    actions.requestTransfer(leftItems({"big"}), tree / "right", TransferOperation::copy);
    const std::uint64_t slow = actions.transfers().front();
    workspace.jobs()->pause(slow);
    actions.requestTransfer(leftItems({"a"}), tree / "left" / "dir", TransferOperation::copy);
    ASSERT_EQ(actions.transfers().size(), 2u);
    const std::uint64_t quick = actions.transfers().back();
    // Either the slow job finished before the pause took hold, or the quick job is now held back
    // for the disk.
    ASSERT_TRUE(waitUntil([&] { return entry(slow) == nullptr || entry(quick)->waitingForDisk; }));
    if (entry(slow) == nullptr)
        GTEST_SKIP() << "the large copy finished before it was paused";
    EXPECT_EQ(entry(quick)->snapshot.state, JobState::queued);
    // runNow starts the quick job even though the slow one still holds the disk.
    workspace.jobs()->runNow(quick);
    ASSERT_TRUE(waitUntil([&] { return entry(quick) == nullptr; }));
    EXPECT_TRUE(fs::exists(tree / "left" / "dir" / "a"));
    // The paused one kept its own progress and still stops on Cancel.
    EXPECT_EQ(actions.transfers(), std::vector<std::uint64_t>{slow});
    EXPECT_EQ(entry(slow)->snapshot.state, JobState::paused);
    actions.cancelTransfer();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(fs::exists(tree / "right" / "big"));
}

// Two pastes of one large file onto one disk run one after the other; the
// second finds the name taken by the first and asks.
TEST_F(PaneActionsTransferTest, TwoPastesOfOneNameQueueAndTheSecondAsks)
{
    // The second paste queues behind the first on the same disk, so it only meets the name once
    // the first has written "big". keepBoth then yields "big copy", and both copies must be full
    // size.
    ASSERT_NO_FATAL_FAILURE(addBigFile());
    workspace.writeClipboard({tree / "left" / "big"}, ClipboardOperation::copy);
    actions.paste(tree / "right");
    actions.paste(tree / "right");
    ASSERT_TRUE(asked());
    answer(ConflictResolution::keepBoth);
    ASSERT_TRUE(idle());
    // errorMessage() is dereferenced only when the expectation fails, which is exactly when it
    // holds a value.
    EXPECT_FALSE(actions.errorMessage().has_value()) << actions.errorMessage()->toStdString();
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tree / "right")) {
        names.insert(entry.path().filename());
        EXPECT_EQ(entry.file_size(), std::uintmax_t(256) << 20) << entry.path();
    }
    EXPECT_EQ(names, (std::set<std::string>{"big", "big copy"}));
}

TEST_F(PaneActionsTransferTest, UndoTrashesUnchangedCopiesAndMovesBack)
{
    UndoCoordinator* undo = workspace.undo();
    actions.requestTransfer(leftItems({"a", "b"}), tree / "right", TransferOperation::copy);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(undo->canUndo());
    // The copy of b changes after it was made: undo keeps it.
    tree.file("right/b", "changed");
    tree.setModified("right/b", std::chrono::system_clock::now() + std::chrono::hours(1));
    undo->undo();
    ASSERT_TRUE(waitUntil([&] { return !undo->isRunning(); }));
    EXPECT_FALSE(fs::exists(tree / "right" / "a"));
    EXPECT_EQ(test::readFile(tree / "right" / "b"), "changed");
    // Undo of a copy trashes the unchanged copy into the redirected trash and leaves the source in
    // place.
    EXPECT_TRUE(fs::exists(trashHome / "Trash" / "files" / "a"));
    EXPECT_TRUE(fs::exists(tree / "left" / "a"));
    // The undo ran as a job of the panel, whose row names the copy it kept.
    const auto& rows = workspace.jobs()->entries();
    // The undo shows up as a trash job whose single skipped item is the changed copy it kept.
    const auto kept = std::find_if(rows.begin(), rows.end(), [](const JobsModel::Entry& row) {
        return row.job->kind() == JobKind::trash && row.snapshot.skipped.size() == 1;
    });
    ASSERT_NE(kept, rows.end());
    EXPECT_EQ(kept->snapshot.skipped.front().item, tree / "right" / "b");

    // A move of a file and a folder; undo must bring both back, including the folder's contents,
    // and redo must move them again.
    actions.requestTransfer(leftItems({"c", "dir"}), tree / "right", TransferOperation::move);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(fs::exists(tree / "right" / "dir" / "inner"));
    undo->undo();
    ASSERT_TRUE(waitUntil([&] { return !undo->isRunning(); }));
    EXPECT_TRUE(fs::exists(tree / "left" / "c"));
    EXPECT_TRUE(fs::exists(tree / "left" / "dir" / "inner"));
    EXPECT_FALSE(fs::exists(tree / "right" / "c"));
    // Redo moves them again.
    ASSERT_TRUE(undo->canRedo());
    undo->redo();
    ASSERT_TRUE(waitUntil([&] { return !undo->isRunning(); }));
    EXPECT_TRUE(fs::exists(tree / "right" / "c"));
    EXPECT_TRUE(fs::exists(tree / "right" / "dir" / "inner"));
    EXPECT_FALSE(fs::exists(tree / "left" / "c"));
}

// Undo of a transfer that replaced an item puts the item it replaced back in
// its place, out of the trash, once the transferred item is gone from there;
// redo of a move sends it to the trash again.
TEST_F(PaneActionsTransferTest, UndoOfAReplacingTransferPutsTheReplacedItemBack)
{
    UndoCoordinator* undo = workspace.undo();
    const Path trashFiles = trashHome / "Trash" / "files";
    // The trash is compared by file contents, not names, so "old" and "new" can be told apart.
    auto trashed = [&] {
        std::vector<std::string> contents;
        if (fs::exists(trashFiles))
            for (const auto& item : fs::directory_iterator(trashFiles))
                contents.push_back(test::readFile(item.path()));
        return contents;
    };
    auto settle = [&] { return waitUntil([&] { return !undo->isRunning(); }); };
    for (const TransferOperation operation : {TransferOperation::copy, TransferOperation::move}) {
        SCOPED_TRACE(operation == TransferOperation::copy ? "copy" : "move");
        // Each pass empties the trash and rewrites both b files. Left is reloaded because the move
        // pass needs b listed again.
        fs::remove_all(trashHome / "Trash");
        tree.file("left/b", "new");
        tree.file("right/b", "old");
        left()->reload();
        ASSERT_TRUE(waitUntil([&] { return !left()->isLoading() && leftItems({"b"}).size() == 1; }));
        actions.requestTransfer(leftItems({"b"}), tree / "right", operation);
        ASSERT_TRUE(asked());
        answer(ConflictResolution::replace);
        ASSERT_TRUE(idle());
        ASSERT_EQ(test::readFile(tree / "right" / "b"), "new");
        // Replace sends the old right/b to the trash.
        ASSERT_EQ(trashed(), std::vector<std::string>{"old"});

        undo->undo();
        ASSERT_TRUE(settle());
        EXPECT_EQ(test::readFile(tree / "right" / "b"), "old");
        EXPECT_EQ(test::readFile(tree / "left" / "b"), "new");
        // Traced: undoing a copy trashes the new copy and restores "old", so the trash holds
        // "new". Undoing a move carries "new" back to the left and restores "old" out of the
        // trash, so the trash ends empty.
        EXPECT_EQ(trashed(), operation == TransferOperation::copy ? std::vector<std::string>{"new"}
                                                                  : std::vector<std::string>{});
        if (operation == TransferOperation::move) {
            ASSERT_TRUE(undo->canRedo());
            // Redoing the move sends "old" back to the trash, puts "new" on the right and removes
            // it from the left.
            undo->redo();
            ASSERT_TRUE(settle());
            EXPECT_EQ(test::readFile(tree / "right" / "b"), "new");
            EXPECT_FALSE(fs::exists(tree / "left" / "b"));
            EXPECT_EQ(trashed(), std::vector<std::string>{"old"});
        }
    }
}

TEST_F(PaneActionsTransferTest, PasteAfterCutMovesOnceAndAfterCopyRepeats)
{
    // A copy on the clipboard survives a paste, so a second paste collides with the first result
    // and asks.
    workspace.writeClipboard({tree / "left" / "a"}, ClipboardOperation::copy);
    actions.paste(tree / "right");
    ASSERT_TRUE(idle());
    actions.paste(tree / "right");
    // The second paste collides with the first copy and asks.
    ASSERT_TRUE(asked());
    answer(ConflictResolution::keepBoth);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(tree / "right" / "a copy"));
    EXPECT_TRUE(workspace.clipboard().has_value());

    // A cut is pasted once: the clipboard is emptied afterwards, so a further paste starts nothing
    // and asks nothing.
    workspace.writeClipboard({tree / "left" / "b"}, ClipboardOperation::move);
    actions.paste(tree / "right");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(fs::exists(tree / "left" / "b"));
    EXPECT_TRUE(fs::exists(tree / "right" / "b"));
    EXPECT_FALSE(workspace.clipboard().has_value());
    actions.paste(tree / "right");  // nothing left to paste
    EXPECT_TRUE(actions.transfers().empty());
    EXPECT_FALSE(conflictAsked());
    EXPECT_FALSE(actions.errorMessage().has_value());
}

TEST_F(PaneActionsTransferTest, DropsCarryTheDraggedSelectionAndSkipTheirOwnFolder)
{
    // Only a is dropped, but because it is part of the dragged selection, b is copied too. The
    // drop clears the dragged list.
    workspace.setDraggingURLs({tree / "left" / "a", tree / "left" / "b"});
    actions.handleDrop({tree / "left" / "a"}, tree / "right", Qt::CopyAction);
    EXPECT_TRUE(workspace.draggingURLs().empty());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(tree / "right" / "b"));
    EXPECT_TRUE(fs::exists(tree / "left" / "b")) << "a copy";

    // Onto the folder that holds them, or a folder onto its own row: nothing.
    actions.handleDrop({tree / "left" / "c"}, tree / "left", Qt::MoveAction);
    const FileItem dir = leftItems({"dir"})[0];
    actions.handleDropIntoFolder({dir.url()}, dir, left(), Qt::MoveAction);
    EXPECT_TRUE(actions.transfers().empty());
    EXPECT_FALSE(conflictAsked());

    // From another program: exactly the dropped items, moved.
    actions.handleDropIntoFolder({tree / "left" / "c"}, dir, left(), Qt::MoveAction);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(tree / "left" / "dir" / "c"));
    EXPECT_FALSE(fs::exists(tree / "left" / "c"));
}

// Unlisted items are not looked at on the UI thread: the folder "right" is
// only a name until a job handles it.
TEST_F(PaneActionsTransferTest, FileItemsPreferListedRecords)
{
    // dir is listed in the left pane, so its record is reused. right is listed by no pane as an
    // item, so its record is made from the path alone and is not marked as a folder. nowhere gets
    // zero size and a default time.
    const FileItemList records = actions.fileItems({tree / "left" / "dir", tree / "right", tree / "nowhere"});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], leftItems({"dir"})[0]);
    EXPECT_FALSE(records[1].isDirectory);
    EXPECT_EQ(records[1].name, "right");
    EXPECT_EQ(records[2].size, 0);
    EXPECT_EQ(records[2].modificationDate, TimePoint{});
    EXPECT_FALSE(records[2].isDirectory);
}

// The Verify Copies setting reaches each copy and move as it starts, on
// the job, where the transfers panel can change it while the job waits or runs.
TEST_F(PaneActionsTransferTest, TheVerifySettingIsTheChoiceOfEachNewJob)
{
    TempTree settingsDir;
    // An INI file in a temporary folder keeps the test off the real settings store.
    QSettings store{QString::fromStdString((settingsDir / "settings.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    PaneActions withSettings{&workspace, workspace.panes()[0], &settings};
    for (const auto& [operation, verify] : {std::pair{TransferOperation::copy, true},
                                            std::pair{TransferOperation::copy, false},
                                            std::pair{TransferOperation::move, true}}) {
        SCOPED_TRACE(std::string(operation == TransferOperation::copy ? "copy " : "move ") + (verify ? "on" : "off"));
        // The setting changes before each request, and the new job must carry that value. Each
        // pass waits for the job and removes right/a, so the next pass meets no conflict.
        settings.setVerifyCopies(verify);
        withSettings.requestTransfer(leftItems({"a"}), tree / "right", operation);
        ASSERT_EQ(withSettings.transfers().size(), 1u);
        EXPECT_EQ(entry(withSettings.transfers().front())->job->verifyCopies(), verify);
        ASSERT_TRUE(waitUntil([&] { return withSettings.transfers().empty(); }));
        fs::remove(tree / "right" / "a");
    }
}

}  // namespace corvane
