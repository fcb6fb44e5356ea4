#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTableView>
#include <QToolButton>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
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
#include <QMenu>
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

namespace {
// The window on its own preferences store, in English.
class MainWindowTest : public ::testing::Test {
protected:
    TempTree settingsDir{"left/", "right/", "right/file.txt"};
    QSettings store{QString::fromStdString((settingsDir / "s.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    LocalizationProvider localization{settings, {QStringLiteral("en-US")}};
    WorkspaceModel workspace{false};
    FavoritesStore favorites{store};
    MainWindow window{&workspace, &settings, &favorites, &localization};
};
}  // namespace

TEST_F(MainWindowTest, ShowsTheWorkspacePanesAndRelabelsOnLanguageChange)
{

    EXPECT_EQ(window.leftPane()->pane(), workspace.panes()[0]);
    EXPECT_EQ(window.rightPane()->pane(), workspace.panes()[1]);
    auto header = [&] {
        return window.leftPane()->listContent()->table()->model()->headerData(0, Qt::Horizontal).toString();
    };
    auto backName = [&] { return window.rightPane()->header()->backButton()->accessibleName(); };
    EXPECT_EQ(header(), "Name");
    EXPECT_EQ(backName(), "Back");
    settings.setLanguage(AppLanguage::japanese);
    EXPECT_EQ(header(), QStringLiteral("名前"));
    EXPECT_EQ(backName(), QStringLiteral("戻る"));

    window.show();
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
    int value = 0;
    workspace.undo()->registerAction([&] { value = 1; }, [&] { value = 0; });
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());

    QAction* hidden = menus->action(CommandId::toggleHidden);
    QAction* rightPane = menus->action(CommandId::toggleRightPane);
    EXPECT_EQ(hidden->text(), "Show Hidden Files");
    hidden->trigger();
    EXPECT_TRUE(settings.showHidden());
    EXPECT_EQ(hidden->text(), "Hide Hidden Files");
    EXPECT_EQ(rightPane->text(), "Hide Right Pane");
    window.rightPaneButton()->click();
    EXPECT_TRUE(settings.rightPaneHidden());
    EXPECT_EQ(rightPane->text(), "Show Right Pane");
    EXPECT_EQ(window.rightPaneButton()->toolTip(), "Show Right Pane");
    QAction* pin = menus->action(CommandId::floatOnTop);
    EXPECT_TRUE(pin->isCheckable());
    pin->trigger();
    EXPECT_TRUE(settings.floatOnTop());
    EXPECT_TRUE(pin->isChecked());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    EXPECT_EQ(menus->menu(L10nKey::menuEdit)->title(), "&Edit");
    settings.setLanguage(AppLanguage::japanese);
    EXPECT_EQ(menus->menu(L10nKey::menuEdit)->title(), QStringLiteral("編集(&E)"));
    EXPECT_EQ(undo->text(), QStringLiteral("取り消す"));
}

TEST_F(MainWindowTest, PaneShortcutsMoveTheActivePaneAndTheTitleFollowsIt)
{
    workspace.panes()[0]->activeTab()->navigate(settingsDir / "left");
    workspace.panes()[1]->activeTab()->navigate(settingsDir / "right");
    window.menus()->action(CommandId::focusRightPane)->trigger();
    EXPECT_EQ(workspace.activePane(), workspace.panes()[1]);
    EXPECT_EQ(window.activePaneView(), window.rightPane());
    window.menus()->action(CommandId::focusLeftPane)->trigger();
    EXPECT_EQ(workspace.activePane(), workspace.panes()[0]);
    EXPECT_TRUE(window.windowTitle().startsWith("left")) << window.windowTitle().toStdString();

    window.menus()->action(CommandId::swapPanes)->trigger();
    EXPECT_EQ(workspace.panes()[0]->activeTab()->currentDirectory(), settingsDir / "right");
    EXPECT_EQ(workspace.panes()[1]->activeTab()->currentDirectory(), settingsDir / "left");
    EXPECT_TRUE(workspace.panes()[0]->activeTab()->history().canGoBack());
}

// The summary line takes the toolbar's free width: a text wider than a fixed
// cap but narrower than the window shows whole.
TEST_F(MainWindowTest, TheSummaryLineUsesTheWidthItHas)
{
    const Path folder = settingsDir.folder("summary-line-folder");
    workspace.panes()[0]->activeTab()->navigate(folder);
    window.resize(1280, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLabel* line = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (!label->toolTip().isEmpty() && label->toolTip() == window.windowTitle())
            line = label;
    ASSERT_NE(line, nullptr);
    const QString full = window.windowTitle();
    const int needed = line->fontMetrics().horizontalAdvance(full);
    ASSERT_GT(needed, 520) << "the text must be wider than the old cap of 480";
    ASSERT_LT(needed, 1100);
    EXPECT_TRUE(test::waitUntil([&] { return line->text() == full; })) << line->text().toStdString();
    EXPECT_GE(line->width(), needed);
}

}  // namespace corvane
