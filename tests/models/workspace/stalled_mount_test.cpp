#include <gtest/gtest.h>

#include <QTimer>

#include "app/models/actions/new_item_controller.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/questions/question_board.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/workspace_model.h"
#include "support/blocking_mount.h"
#include "support/temp_tree.h"

namespace corvane {

using test::BlockingMount;
using test::names;
using test::TempTree;
using test::waitUntil;

// A folder on a mount whose server stopped answering: opening it must leave
// the window working. Each step below would block the UI thread (this test's
// thread) if it touched the mount, until the mount's guard gave up on it.
TEST(StalledMountTest, OpeningAFolderThereLeavesTheWindowWorking)
{
    BlockingMount mount;
    if (!mount.skipReason().empty())
        GTEST_SKIP() << mount.skipReason();
    TempTree tree({"local/", "local/a.txt", "other/", "other/b.txt"});
    PaneModel pane(tree / "local", false);
    TabModel* tab = pane.activeTab();
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    TabModel other(tree / "other", false);
    ASSERT_TRUE(waitUntil([&] { return !other.isLoading(); }));

    test::Heartbeat heartbeat;

    mount.block();
    tab->navigate(mount.root() / "sub");
    tab->reload();
    EXPECT_TRUE(tab->isLoading());
    EXPECT_EQ(tab->currentDirectory(), mount.root() / "sub");
    // The UI thread keeps running while the listing waits.
    EXPECT_TRUE(waitUntil([&] { return heartbeat.ticks() >= 5; }));

    // Other tabs keep working, and so does Back.
    tree.file("other/c.txt");
    other.reload();
    EXPECT_TRUE(waitUntil([&] { return names(other.items()) == std::vector<std::string>{"b.txt", "c.txt"}; }));
    tab->goBack();
    EXPECT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    EXPECT_EQ(names(tab->items()), std::vector<std::string>{"a.txt"});
    tab->goForward();
    EXPECT_TRUE(tab->isLoading());
    EXPECT_GE(heartbeat.ticks(), 5);
    EXPECT_FALSE(mount.guardFired()) << "the UI thread waited for the stalled mount";

    // Once the server answers again, the folder is listed, and polled
    // rather than watched.
    mount.unblock();
    EXPECT_FALSE(mount.guardFired()) << "the UI thread waited for the stalled mount";
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }, std::chrono::seconds(10)));
    EXPECT_EQ(names(tab->items()), std::vector<std::string>{"inside.txt"});
    EXPECT_TRUE(tab->isPolled());
    const int loads = tab->reloadCount();
    EXPECT_TRUE(waitUntil([&] { return tab->reloadCount() > loads; }, 3 * TabModel::pollInterval));
}

// Item commands on a stalled mount wait on the pool, not on the window: trash,
// rename, a new folder, undo, and the restore question about a name there.
TEST(StalledMountTest, ItemCommandsThereLeaveTheWindowWorking)
{
    BlockingMount mount;
    if (!mount.skipReason().empty())
        GTEST_SKIP() << mount.skipReason();
    WorkspaceModel workspace(false);
    PaneModel* pane = workspace.panes()[0];
    TabModel* tab = pane->activeTab();
    tab->navigate(mount.root());
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading() && !tab->items().empty(); }));
    PaneActions actions(&workspace, pane, nullptr);
    NewItemController newItems(pane, workspace.undo());
    const FileItem note = tab->items().front();
    workspace.undo()->registerUndoOnly([root = mount.root()] { (void)std::filesystem::exists(root / "note.txt"); });

    test::Heartbeat heartbeat;
    mount.block();
    actions.trash({note}, tab);
    actions.startRename(note);
    actions.setRenameText(QStringLiteral("renamed.txt"));
    actions.performRename(note, tab);
    newItems.setNewFolderName(QStringLiteral("made"));
    newItems.createFolder();
    workspace.undo()->undo();
    // A restore looks at the taken names on its job's thread; any question
    // it asks is answered Skip.
    bool answered = false;
    TrashModel trash(nullptr, workspace.jobs(), workspace.questions());
    QObject::connect(workspace.questions(), &QuestionBoard::asked, &trash, [&](const Question& question) {
        QuestionAnswer skip;
        skip.conflict = ConflictAnswer{ConflictResolution::skip, true};
        QTimer::singleShot(0, &trash, [&, id = question.id, skip] { workspace.questions()->answer(id, skip); });
    });
    QObject::connect(&trash, &TrashModel::finished, [&] { answered = true; });
    TrashModel::Item trashed;
    trashed.originalPath = mount.root() / "note.txt";
    trashed.location = mount.root() / "not-in-a-trash";
    trash.restoreAsking({trashed});
    EXPECT_TRUE(actions.commandsRunning());
    EXPECT_TRUE(newItems.isCreating());
    EXPECT_TRUE(workspace.undo()->isRunning());
    EXPECT_TRUE(waitUntil([&] { return heartbeat.ticks() >= 5; }));
    EXPECT_FALSE(answered);
    EXPECT_FALSE(mount.guardFired()) << "the UI thread waited for the stalled mount";

    mount.unblock();
    EXPECT_FALSE(mount.guardFired()) << "the UI thread waited for the stalled mount";
    EXPECT_TRUE(waitUntil([&] {
        return answered && !actions.commandsRunning() && !newItems.isCreating() && !workspace.undo()->isRunning();
    }, std::chrono::seconds(10)));
}

}  // namespace corvane
