/*
 * Tests the sidebar view. Its places list and bookmarks list navigate the active tab of whichever
 * pane is active. The add button bookmarks the current folder only once, and bookmarks are
 * reordered and removed through the FavoritesStore. The pin button and the float-on-top setting
 * follow each other, and the labels change with the language. The fixture keeps the settings and
 * favorites in one INI file inside a temporary tree holding a, b and c.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/sidebar/sidebar_view.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::TempTree;

namespace {
struct Fixture {
    TempTree tree{"a/", "b/", "c/"};
    // The settings and favorites share one INI store, so a second FavoritesStore on it can check
    // what was saved.
    QSettings store{QString::fromStdString((tree / "s.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    FavoritesStore favorites{store};
    test::TestLanguage language{settings};
    WorkspaceModel workspace{false};
    SidebarView view{&workspace, &favorites, &settings};

    TabModel* activeTab() { return workspace.activePane()->activeTab(); }
    std::vector<QString> bookmarkNames()
    {
        std::vector<QString> names;
        for (const Favorite& f : favorites.items())
            names.push_back(f.name);
        return names;
    }
};
}  // namespace

TEST(SidebarViewTest, PlacesAndBookmarksNavigateTheActiveTabOfTheActivePane)
{
    Fixture f;
    // There are five places, with Home first in English.
    ASSERT_EQ(f.view.places()->count(), 5);
    EXPECT_EQ(f.view.places()->item(0)->text(), "Home");
    // Pane 1 is made active first, so a click on a place must move that pane's tab, not the first
    // pane's.
    f.workspace.setActivePaneID(f.workspace.panes()[1]->id());
    f.view.places()->itemClicked(f.view.places()->item(0));
    // Places mirror the workspace's sidebar items, so clicking row 0 goes to the first item's URL.
    EXPECT_EQ(f.workspace.panes()[1]->activeTab()->currentDirectory(), f.workspace.sidebarItems()[0].url);

    f.activeTab()->navigate(f.tree / "b");
    f.view.addButton()->click();
    f.view.addButton()->click();  // the same folder again changes nothing
    ASSERT_EQ(f.view.bookmarks()->count(), 1);
    EXPECT_EQ(f.view.bookmarks()->item(0)->text(), "b");
    f.activeTab()->navigate(f.tree / "a");
    f.view.bookmarks()->itemActivated(f.view.bookmarks()->item(0));
    EXPECT_EQ(f.activeTab()->currentDirectory(), f.tree / "b");

    // A bookmark whose folder is gone still navigates: the tab shows the error.
    std::filesystem::remove(f.tree / "b");
    f.activeTab()->navigate(f.tree / "a");
    f.view.bookmarks()->itemActivated(f.view.bookmarks()->item(0));
    EXPECT_EQ(f.activeTab()->currentDirectory(), f.tree / "b");
}

TEST(SidebarViewTest, BookmarksReorderAndRemoveThroughTheStore)
{
    Fixture f;
    for (const char* name : {"a", "b", "c"})
        f.favorites.add(f.tree / name);
    ASSERT_EQ(f.view.bookmarks()->count(), 3);
    // Row 0 is moved to position 3, the end of three rows, so a goes last and b, c, a remains.
    emit f.view.bookmarks()->moveRequested({0}, 3);
    EXPECT_EQ(f.bookmarkNames(), (std::vector<QString>{"b", "c", "a"}));
    EXPECT_EQ(f.view.bookmarks()->item(2)->text(), "a");

    // After the reorder, row 1 is c, which Remove drops.
    std::unique_ptr<QMenu> menu(f.view.bookmarkMenu(1));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Remove");
    menu->actions()[0]->trigger();
    EXPECT_EQ(f.bookmarkNames(), (std::vector<QString>{"b", "a"}));
    EXPECT_EQ(f.view.bookmarks()->count(), 2);
    // A fresh store read from the same INI file shows that the removal was written back.
    FavoritesStore reread(f.store);
    EXPECT_EQ(reread.items().size(), 2u);
}

TEST(SidebarViewTest, PinTogglesFloatOnTopAndLabelsFollowTheLanguage)
{
    Fixture f;
    f.view.pinButton()->click();
    EXPECT_TRUE(f.settings.floatOnTop());
    EXPECT_TRUE(f.view.pinButton()->isChecked());
    // A change made to the setting elsewhere also unchecks the pin button.
    f.settings.setFloatOnTop(false);
    EXPECT_FALSE(f.view.pinButton()->isChecked());

    EXPECT_EQ(f.view.addButton()->accessibleName(), "Add Current Location");
    f.language.set(AppLanguage::japanese);
    EXPECT_EQ(f.view.places()->item(0)->text(), QStringLiteral("ホーム"));
    EXPECT_EQ(f.view.addButton()->accessibleName(), QStringLiteral("現在の場所を追加"));
}

}  // namespace corvane
