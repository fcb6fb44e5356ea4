/*
 * Tests the main window as it connects to the workspace, the settings, the undo coordinator and
 * the language. It checks that the two pane views map onto the workspace panes, that menu actions
 * follow undo state, settings and language, and that pane shortcuts move the active pane and the
 * title with it. It also checks that the summary line uses the free toolbar width, that a stalled
 * mount leaves the window responsive, and that Reload and Ctrl+L act on the active pane. The
 * fixture is a WindowParts window over a tree holding left/, right/ and right/file.txt, with
 * English as its language. Asynchronous results are polled with waitUntil.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTableView>
#include <QToolButton>

#include "app/models/settings/app_settings.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/pane/pane_header.h"
#include "app/views/pane/pane_view.h"
#include "app/views/list/file_list_view.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/views/shell/main_window.h"
#include "app/views/shell/menu_bar.h"
#include <QLineEdit>
#include <QMenu>
#include "app/views/list/list_state_view.h"
#include "app/views/path_bar/path_bar_view.h"
#include "core/text/display_name.h"
#include "support/blocking_mount.h"
#include "support/temp_tree.h"
#include "support/window_parts.h"

namespace corvane {

namespace {
// The window on its own preferences store and data folder, in English.
class MainWindowTest : public ::testing::Test, protected test::WindowParts {
protected:
    MainWindowTest() : WindowParts({"left/", "right/", "right/file.txt"}) {}
};
}  // namespace

TEST_F(MainWindowTest, ShowsTheWorkspacePanesAndRelabelsOnLanguageChange)
{

    EXPECT_EQ(window.leftPane()->pane(), workspace.panes()[0]);
    EXPECT_EQ(window.rightPane()->pane(), workspace.panes()[1]);
    // Column 0 of the left list's header is read straight from the model, so a language change
    // must relabel the model, not only the widgets.
    auto header = [&] {
        return window.leftPane()->listContent()->table()->model()->headerData(0, Qt::Horizontal).toString();
    };
    auto backName = [&] { return window.rightPane()->header()->backButton()->accessibleName(); };
    EXPECT_EQ(header(), "Name");
    EXPECT_EQ(backName(), "Back");
    // Switching the language relabels labels that already exist, without the window being rebuilt
    // or shown again.
    language.set(AppLanguage::japanese);
    EXPECT_EQ(header(), QStringLiteral("名前"));
    EXPECT_EQ(backName(), QStringLiteral("戻る"));

    window.show();
    // The preference is changed after the window is shown and must still reach the right pane's
    // active tab.
    settings.setShowHidden(true);
    EXPECT_TRUE(workspace.panes()[1]->activeTab()->showHidden());
}

TEST_F(MainWindowTest, MenusFollowUndoStateSettingsAndLanguage)
{
    MenuBar* menus = window.menus();

    QAction* undo = menus->action(CommandId::undo);
    QAction* redo = menus->action(CommandId::redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    std::atomic<int> value = 0;
    // Registering one action enables Undo; undoing it runs the second callback, so the value ends
    // at 0.
    workspace.undo()->registerAction([&] { value = 1; }, [&] { value = 0; });
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_FALSE(undo->isEnabled());
    // Redo becomes enabled only some time after the trigger, so it is polled rather than checked
    // at once.
    ASSERT_TRUE(test::waitUntil([&] { return redo->isEnabled(); }));
    EXPECT_EQ(value, 0);

    QAction* hidden = menus->action(CommandId::toggleHidden);
    QAction* rightPane = menus->action(CommandId::toggleRightPane);
    // Both menu texts name what the action will do next, so each flips whenever its setting
    // changes.
    EXPECT_EQ(hidden->text(), "Show Hidden Files");
    hidden->trigger();
    EXPECT_TRUE(settings.showHidden());
    EXPECT_EQ(hidden->text(), "Hide Hidden Files");
    EXPECT_EQ(rightPane->text(), "Hide Right Pane");
    // The toolbar button and the menu action share the same setting, so clicking the button
    // relabels the menu item and the button's own tooltip.
    window.rightPaneButton()->click();
    EXPECT_TRUE(settings.rightPaneHidden());
    EXPECT_EQ(rightPane->text(), "Show Right Pane");
    EXPECT_EQ(window.rightPaneButton()->toolTip(), "Show Right Pane");
    QAction* pin = menus->action(CommandId::floatOnTop);
    EXPECT_TRUE(pin->isCheckable());
    // Float on top is stored in the settings, shown as a check mark and applied to the window
    // flags together.
    pin->trigger();
    EXPECT_TRUE(settings.floatOnTop());
    EXPECT_TRUE(pin->isChecked());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The & marks the mnemonic letter; the Japanese title carries it in parentheses after the
    // text.
    EXPECT_EQ(menus->menu(L10nKey::menuEdit)->title(), "&Edit");
    language.set(AppLanguage::japanese);
    EXPECT_EQ(menus->menu(L10nKey::menuEdit)->title(), QStringLiteral("編集(&E)"));
    EXPECT_EQ(undo->text(), QStringLiteral("取り消す"));
}

TEST_F(MainWindowTest, PaneShortcutsMoveTheActivePaneAndTheTitleFollowsIt)
{
    // Each pane shows a different folder, so the window title shows which pane is active.
    workspace.panes()[0]->activeTab()->navigate(tree / "left");
    workspace.panes()[1]->activeTab()->navigate(tree / "right");
    window.menus()->action(CommandId::focusRightPane)->trigger();
    EXPECT_EQ(workspace.activePane(), workspace.panes()[1]);
    EXPECT_EQ(window.activePaneView(), window.rightPane());
    window.menus()->action(CommandId::focusLeftPane)->trigger();
    EXPECT_EQ(workspace.activePane(), workspace.panes()[0]);
    // The title's details are read off the UI thread.
    EXPECT_TRUE(test::waitUntil([&] { return window.windowTitle().startsWith("left"); }))
        << window.windowTitle().toStdString();

    // Swap navigates each active tab to the other pane's folder, so the tab gains a Back entry
    // instead of losing its history.
    window.menus()->action(CommandId::swapPanes)->trigger();
    EXPECT_EQ(workspace.panes()[0]->activeTab()->currentDirectory(), tree / "right");
    EXPECT_EQ(workspace.panes()[1]->activeTab()->currentDirectory(), tree / "left");
    EXPECT_TRUE(workspace.panes()[0]->activeTab()->history().canGoBack());
}

// The summary line takes the toolbar's free width: a text wider than a fixed
// cap but narrower than the window shows whole.
TEST_F(MainWindowTest, TheSummaryLineUsesTheWidthItHas)
{
    const Path folder = tree.folder("summary-line-folder");
    workspace.panes()[0]->activeTab()->navigate(folder);
    window.resize(1280, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLabel* line = nullptr;
    // The summary line is found as the label whose tooltip equals the window title.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (!label->toolTip().isEmpty() && label->toolTip() == window.windowTitle())
            line = label;
    ASSERT_NE(line, nullptr);
    const QString full = window.windowTitle();
    const int needed = line->fontMetrics().horizontalAdvance(full);
    ASSERT_GT(needed, 520) << "the text must be wider than the old cap of 480";
    // The text must also fit within the 1280-point window, so the check tests the free width and
    // not clipping at the window's edge.
    ASSERT_LT(needed, 1100);
    EXPECT_TRUE(test::waitUntil([&] { return line->text() == full; })) << line->text().toStdString();
    // A label at least as wide as its text shows it whole rather than elided.
    EXPECT_GE(line->width(), needed);
}

// A folder on a mount whose server stopped answering, opened in the real
// window: the title, status bar, path bar and list all follow the tab without
// touching the mount on the UI thread (this test's thread), which otherwise
// waits until the mount's guard gives up on it.
TEST_F(MainWindowTest, AFolderOnAStalledMountLeavesTheWindowWorking)
{
    test::BlockingMount mount;
    if (!mount.skipReason().empty())
        GTEST_SKIP() << mount.skipReason();
    window.show();
    TabModel* tab = workspace.panes()[0]->activeTab();
    tab->navigate(tree / "left");
    // The first load finishes before the mount is blocked, so any loading state seen later comes
    // from the mount.
    ASSERT_TRUE(test::waitUntil([&] { return !tab->isLoading(); }));
    test::Heartbeat heartbeat;

    mount.block();
    // Navigating, reloading and submitting a file path in the path bar each point the tab at the
    // blocked mount.
    tab->navigate(mount.root() / "sub");
    window.menus()->action(CommandId::reload)->trigger();
    PathBarView* bar = window.leftPane()->pathBar();
    bar->field()->setText(QString::fromStdString((mount.root() / "note.txt").native()));
    bar->submit();
    // The pane says it is loading once the previous folder's rows have stood
    // for a moment; the UI thread runs on meanwhile.
    ListStateView* state = window.leftPane()->listContent()->stateView();
    EXPECT_TRUE(test::waitUntil([&] { return state->state() == ListState::loading; }));
    EXPECT_TRUE(test::waitUntil([&] { return heartbeat.ticks() >= 5; }));

    // The other pane keeps working, and so does Back.
    TabModel* right = workspace.panes()[1]->activeTab();
    right->navigate(tree / "right");
    EXPECT_TRUE(test::waitUntil([&] { return !right->isLoading() && right->items().size() == 1; }));
    // Back returns to "left" without waiting for the blocked mount to answer.
    tab->goBack();
    EXPECT_TRUE(test::waitUntil([&] { return !tab->isLoading() && state->state() != ListState::loading; }));
    EXPECT_EQ(tab->currentDirectory(), tree / "left");
    // The guard fires only if the UI thread itself waited on the mount.
    EXPECT_FALSE(mount.guardFired()) << "the UI thread waited for the stalled mount";
    mount.unblock();
}

TEST_F(MainWindowTest, ReloadIsCtrlRInTheViewMenuInBothLanguages)
{
    QAction* reload = window.menus()->action(CommandId::reload);
    EXPECT_EQ(reload->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(reload->text(), "Reload");
    EXPECT_TRUE(window.menus()->menu(L10nKey::menuView)->actions().contains(reload));
    TabModel* tab = workspace.activePane()->activeTab();
    // The count is read first so the check below sees exactly one reload per trigger.
    const int loads = tab->reloadCount();
    reload->trigger();
    EXPECT_EQ(tab->reloadCount(), loads + 1);
    language.set(AppLanguage::japanese);
    EXPECT_EQ(reload->text(), QStringLiteral("再読み込み"));
}

TEST_F(MainWindowTest, CtrlLEditsThePathOfTheActivePane)
{
    window.show();
    // Key clicks reach the window's shortcuts only once it is the active window.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    PaneView* left = window.leftPane();
    PaneView* right = window.rightPane();
    const struct {
        PaneView* pane;
        PaneView* other;
    } cases[] = {{left, right}, {right, left}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane == left ? "left" : "right");
        TabModel* tab = c.pane->pane()->activeTab();
        // Both panes start in breadcrumb mode, so the last check shows that only the active pane
        // switched to text.
        tab->setPathBarMode(PathBarMode::breadcrumb);
        c.other->pane()->activeTab()->setPathBarMode(PathBarMode::breadcrumb);
        // The keyboard focus may stay in the other pane.
        workspace.setActivePaneID(c.pane->pane()->id());
        // Ctrl+L must replace any leftover text with the tab's current path and select all of it.
        c.pane->pathBar()->field()->setText("stale edit");
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(tab->pathBarMode(), PathBarMode::text);
        EXPECT_TRUE(c.pane->pathBar()->field()->hasFocus());
        EXPECT_EQ(c.pane->pathBar()->field()->text(), displayPath(tab->currentDirectory()));
        EXPECT_EQ(c.pane->pathBar()->field()->selectedText(), displayPath(tab->currentDirectory()));
        EXPECT_EQ(c.other->pane()->activeTab()->pathBarMode(), PathBarMode::breadcrumb);
    }
}

}  // namespace corvane
