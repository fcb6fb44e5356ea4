/*
 * Tests how WorkspaceModel sets itself up against a fake home folder: two panes on home and
 * Documents with the left one active, and sidebar places taken from the user-dirs.dirs file under
 * XDG_CONFIG_HOME. The tests also check that focus moves between panes only within bounds and that
 * applying showHidden reloads every tab. FakeHome points HOME and XDG_CONFIG_HOME at a temporary
 * tree. allSettled polls until no tab is loading, so checks on listings run only after every
 * directory has been read.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::ScopedEnv;
using test::TempTree;
using test::waitUntil;

namespace {

// A home folder of the test's own, with no user folder settings unless the
// test writes them.
struct FakeHome {
    // Declared first so the folders exist before the environment variables point at them; members
    // are built in declaration order.
    TempTree tree{{"home/", "home/Documents/", "config/"}};
    ScopedEnv home{"HOME", (tree / "home").native()};
    ScopedEnv config{"XDG_CONFIG_HOME", (tree / "config").native()};
};

bool allSettled(const WorkspaceModel& workspace)
{
    // Returns waitUntil's result, so a tab that never stops loading shows up as a failed assertion
    // rather than a hang.
    return waitUntil([&] {
        for (const PaneModel* pane : workspace.panes())
            for (const TabModel* tab : pane->tabs())
                if (tab->isLoading())
                    return false;
        return true;
    });
}

}  // namespace

TEST(WorkspaceModelTest, OpensOnHomeAndDocumentsWithTheLeftPaneActive)
{
    FakeHome fake;
    WorkspaceModel workspace(true);
    ASSERT_EQ(workspace.panes().size(), 2u);
    PaneModel* left = workspace.panes()[0];
    PaneModel* right = workspace.panes()[1];
    EXPECT_NE(left->id(), right->id());
    EXPECT_EQ(left->activeTab()->currentDirectory(), fake.tree / "home");
    EXPECT_EQ(right->activeTab()->currentDirectory(), fake.tree / "home/Documents");
    EXPECT_EQ(workspace.activePaneID(), left->id());
    EXPECT_EQ(workspace.activePane(), left);
    EXPECT_TRUE(workspace.showHidden());
    EXPECT_TRUE(right->activeTab()->showHidden());
    // A fresh workspace takes its sidebar from the shared defaults.
    EXPECT_EQ(workspace.sidebarItems(), SidebarItem::defaults());
    EXPECT_TRUE(allSettled(workspace));
}

TEST(WorkspaceModelTest, FollowsTheUsersFolderSettingsAndOpensHomeWithoutADocumentsFolder)
{
    FakeHome fake;
    // Each $HOME in the file stands for the fake home folder, as the expected URLs below show.
    fake.tree.file("config/user-dirs.dirs",
                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    const Path home = fake.tree / "home";
    // Built fresh here, so the settings file written just above is read; the defaults() list is
    // shared and built only once.
    const std::vector<SidebarItem> places = SidebarItem::makeDefaults();
    const std::pair<SidebarLabel, const char*> expected[] = {
        {SidebarLabel::home, "house"},
        {SidebarLabel::desktop, "menubar.dock.rectangle"},
        {SidebarLabel::documents, "doc"},
        {SidebarLabel::downloads, "arrow.down.circle"},
        {SidebarLabel::applications, "app"},
    };
    ASSERT_EQ(places.size(), std::size(expected));
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].label, expected[i].first);
        EXPECT_EQ(places[i].systemImage, QString::fromLatin1(expected[i].second));
    }
    EXPECT_EQ(places[0].url, home);
    EXPECT_EQ(places[1].url, home / "Schreibtisch");
    EXPECT_EQ(places[2].url, home / "Dokumente");
    EXPECT_EQ(places[3].url, home / "Downloads");
    // The applications entry uses a fixed system path that does not depend on the settings file.
    EXPECT_EQ(places[4].url, Path("/usr/share/applications"));

    // No Dokumente folder exists: the right pane opens on the home folder
    // rather than on an error, with nothing to go back to.
    WorkspaceModel workspace(false);
    TabModel* right = workspace.panes()[1]->activeTab();
    ASSERT_TRUE(allSettled(workspace));
    // The history holds only home, so there is nothing to go back to.
    EXPECT_EQ(right->history(), NavigationHistory(home));
    EXPECT_FALSE(right->loadError().has_value());
    EXPECT_EQ(right->listedDirectory(), home);
}

TEST(WorkspaceModelTest, SidebarDefaultsAreBuiltOnce)
{
    const auto& first = SidebarItem::defaults();
    EXPECT_EQ(&first, &SidebarItem::defaults());
    std::set<QUuid> ids;
    for (const SidebarItem& item : first)
        ids.insert(item.id);
    // Each of the five default places has its own id.
    EXPECT_EQ(ids.size(), 5u);
}

TEST(WorkspaceModelTest, FocusMovesToAnAdjacentPaneWithoutWrapping)
{
    FakeHome fake;
    WorkspaceModel workspace(false);
    const QUuid left = workspace.panes()[0]->id();
    const QUuid right = workspace.panes()[1]->id();
    const QUuid nowhere = QUuid::createUuid();
    struct Case {
        QUuid from;
        int offset;
        QUuid to;
    };
    // Worked cases: from left, +1 reaches right, but -1 and +2 point outside the two panes, so
    // focus stays put; an unknown id never moves.
    const Case cases[] = {
        {left, 1, right}, {left, -1, left}, {left, 0, left}, {left, 2, left},
        {right, -1, left}, {right, 1, right}, {nowhere, 1, nowhere}, {nowhere, -1, nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset);
        workspace.setActivePaneID(c.from);
        QSignalSpy spy(&workspace, &WorkspaceModel::activePaneIDChanged);
        workspace.focusAdjacentPane(c.offset);
        EXPECT_EQ(workspace.activePaneID(), c.to);
        // activePaneIDChanged is raised only when the id actually changes.
        EXPECT_EQ(spy.count(), c.from == c.to ? 0 : 1);
    }
    workspace.setActivePaneID(nowhere);
    // With an unknown active id, activePane falls back to the first pane.
    EXPECT_EQ(workspace.activePane(), workspace.panes()[0]);
}

TEST(WorkspaceModelTest, ApplyingShowHiddenReloadsEveryTab)
{
    FakeHome fake;
    fake.tree.add("home/.dot");
    WorkspaceModel workspace(false);
    // A second tab in the left pane makes the reload check cover more than one tab per pane.
    workspace.panes()[0]->addTab(fake.tree / "home", false);
    ASSERT_TRUE(allSettled(workspace));
    std::vector<int> loads;
    for (const PaneModel* pane : workspace.panes())
        for (const TabModel* tab : pane->tabs())
            loads.push_back(tab->reloadCount());

    QSignalSpy spy(&workspace, &WorkspaceModel::showHiddenChanged);
    // The workspace was built with showHidden false, so setting false again changes nothing and
    // raises no signal.
    workspace.setShowHidden(false);
    EXPECT_EQ(spy.count(), 0);
    workspace.applyShowHidden(true);
    EXPECT_EQ(spy.count(), 1);
    workspace.applyShowHidden(true);  // still reloads every tab, without a notification
    EXPECT_EQ(spy.count(), 1);

    std::size_t i = 0;
    for (const PaneModel* pane : workspace.panes()) {
        for (const TabModel* tab : pane->tabs()) {
            EXPECT_TRUE(tab->showHidden());
            // Each of the two apply calls reloaded every tab, so every count rose by exactly 2.
            EXPECT_EQ(tab->reloadCount(), loads[i++] + 2);
        }
    }
    ASSERT_TRUE(allSettled(workspace));
    const FileItemList items = workspace.panes()[0]->activeTab()->items();
    // With hidden files shown, the reload lists the .dot file in the home folder.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const FileItem& item) { return item.name == ".dot"; }));
}

}  // namespace corvane
