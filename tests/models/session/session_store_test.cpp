/*
 * Exercises the session store's round trip: capture turns a WorkspaceModel into a SessionState,
 * save writes it to QSettings, load reads it back and restore applies it to a fresh workspace. The
 * cases check that tab folders, view modes and the active pane and tab come back unchanged, that a
 * tab showing its search is stored as the folder searched, and that a folder that is gone opens
 * its nearest existing parent. They also check that load filters damaged values and reads only the
 * array entries actually stored, never a stored count.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QSettings>

#include "app/models/workspace/pane_model.h"
#include "app/models/search/search_model.h"
#include "app/models/session/session_store.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "core/filesystem/file_system_service.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

// A scratch settings file; dir is declared before settings so the temporary folder exists when
// QSettings is built on a path inside it, and it is destroyed after settings, since members go in
// reverse order.
struct Store {
    TempTree dir;
    QSettings settings{QString::fromStdString((dir / "s.ini").native()), QSettings::IniFormat};
};

// Lists each tab's current folder in tab order, so a pane's tabs can be compared as one vector.
std::vector<Path> folders(const PaneModel& pane)
{
    std::vector<Path> result;
    for (const TabModel* tab : pane.tabs())
        result.push_back(tab->currentDirectory());
    return result;
}

}  // namespace

TEST(SessionStoreTest, TabsViewModesAndActivePlacesSurviveARoundTripByteForByte)
{
    TempTree tree({"a/", "b/"});
    // A folder whose name is not valid UTF-8, so the round trip is checked on raw path bytes
    // rather than on decoded text.
    const Path odd = tree.folder(test::invalidUtf8Name("-dir"));
    WorkspaceModel workspace(false);
    PaneModel* left = workspace.panes()[0];
    PaneModel* right = workspace.panes()[1];
    left->activeTab()->navigate(tree / "a");
    TabModel* second = left->addTab(odd, false);
    second->setViewMode(ViewMode::column);
    right->activeTab()->navigate(tree / "b");
    right->addTab(tree / "a", false)->setViewMode(ViewMode::icons);
    // The right pane's first tab is made active while the left pane keeps its added tab active, so
    // the restored panes are checked at different indexes.
    right->setActiveTabID(right->tabs()[0]->id());
    workspace.setActivePaneID(right->id());

    Store store;
    // The geometry holds an embedded NUL; the explicit length of 14 keeps the bytes after it,
    // which the C-string constructor alone would cut off.
    SessionStore::save(store.settings, SessionStore::capture(workspace, QByteArray("geometry\0bytes", 14)));
    // A second QSettings object on the same file name does the reading, apart from the one that
    // wrote.
    QSettings reread(store.settings.fileName(), QSettings::IniFormat);
    const auto state = SessionStore::load(reread);
    ASSERT_TRUE(state);
    // Capturing again yields the expected state, so every field must compare equal after save and
    // load.
    EXPECT_EQ(*state, SessionStore::capture(workspace, QByteArray("geometry\0bytes", 14)));

    WorkspaceModel restored(false);
    SessionStore::restore(restored, *state);
    EXPECT_EQ(folders(*restored.panes()[0]), (std::vector<Path>{tree / "a", odd}));
    EXPECT_EQ(restored.panes()[0]->tabs()[1]->viewMode(), ViewMode::column);
    EXPECT_EQ(restored.panes()[0]->activeTab()->currentDirectory(), odd);
    EXPECT_EQ(folders(*restored.panes()[1]), (std::vector<Path>{tree / "b", tree / "a"}));
    EXPECT_EQ(restored.panes()[1]->tabs()[1]->viewMode(), ViewMode::icons);
    EXPECT_EQ(restored.panes()[1]->activeTab()->currentDirectory(), tree / "b");
    EXPECT_EQ(restored.activePane(), restored.panes()[1]);
}

TEST(SessionStoreTest, ATabShowingItsSearchIsKeptAsTheFolderSearched)
{
    TempTree tree({"a/"});
    WorkspaceModel workspace(false);
    TabModel* tab = workspace.panes()[0]->activeTab();
    SearchModel::of(tab)->setRoot(tree / "a");
    // The tab now shows the search's place rather than a folder; capture is expected to store the
    // search root in its place.
    tab->navigate(SearchModel::placeLocation());
    const SessionState state = SessionStore::capture(workspace, {});
    EXPECT_EQ(state.panes[0].tabs[0].folder, tree / "a");
}

TEST(SessionStoreTest, AGoneFolderOpensItsNearestExistingParent)
{
    TempTree tree({"kept/"});
    SessionState state;
    // One pane with two tabs and active index 0; the first tab's folder lies two levels below any
    // folder that exists.
    state.panes = {{{{tree / "kept/gone/deeper", ViewMode::list}, {tree / "kept", ViewMode::list}}, 0}};
    WorkspaceModel workspace(false);
    SessionStore::restore(workspace, state);
    PaneModel* left = workspace.panes()[0];
    // Waits, as the tab may reach its folder only after restore returns: kept/gone/deeper climbs
    // to kept, its nearest existing parent.
    EXPECT_TRUE(waitUntil([&] { return left->tabs()[0]->currentDirectory() == tree / "kept"; }));
    EXPECT_EQ(left->tabs()[1]->currentDirectory(), tree / "kept");
    // The right pane was not in the state and keeps its own tab.
    EXPECT_EQ(workspace.panes()[1]->tabs().size(), 1u);
    // When no level below the root exists, the climb ends at "/".
    EXPECT_EQ(FileSystemService().nearestExistingFolder("/no-such-root-folder/x"), Path("/"));
}

TEST(SessionStoreTest, DamagedOrHostileValuesAreCheckedOnLoad)
{
    Store store;
    QSettings& s = store.settings;
    s.beginGroup(QStringLiteral("session"));
    // An active pane index past the two panes stored; the expectation below is 1.
    s.setValue(QStringLiteral("activePane"), 7);
    // A geometry of 100000 bytes, which load is expected to drop, leaving it empty.
    s.setValue(QStringLiteral("windowGeometry"), QByteArray(100000, 'x'));
    s.beginGroup(QStringLiteral("pane0"));
    s.setValue(QStringLiteral("activeTab"), 3);
    s.beginWriteArray(QStringLiteral("tabs"));
    // Of these five tabs only the last two are expected to survive: a relative path, a path
    // holding a NUL and a text value instead of bytes are refused, "/tmp/../tmp/ok" comes back as
    // "/tmp/ok", and the unknown mode "sideways" becomes list.
    const QVariant values[] = {QByteArray("relative/path"), QByteArray("/with\0nul", 9), QStringLiteral("/a text, not bytes"),
                               QByteArray("/tmp/../tmp/ok"), QByteArray("/tmp/last")};
    const QString modes[] = {"list", "list", "list", "sideways", "column"};
    for (int i = 0; i < 5; ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("folder"), values[i]);
        s.setValue(QStringLiteral("viewMode"), modes[i]);
    }
    s.endArray();
    s.endGroup();
    s.beginGroup(QStringLiteral("pane1"));
    // 500 tabs, more than load is expected to keep; only maxTabsPerPane of them remain.
    s.beginWriteArray(QStringLiteral("tabs"), 500);
    for (int i = 0; i < 500; ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("folder"), QByteArray("/tmp"));
    }
    s.endArray();
    s.endGroup();
    s.endGroup();

    const auto state = SessionStore::load(s);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->panes.size(), 2u);
    const std::vector<SessionState::Tab> expected{{"/tmp/ok", ViewMode::list}, {"/tmp/last", ViewMode::column}};
    EXPECT_EQ(state->panes[0].tabs, expected);
    EXPECT_EQ(state->panes[0].activeTab, 0);  // the stored fourth tab is the first kept one
    EXPECT_EQ(state->panes[1].tabs.size(), static_cast<std::size_t>(SessionStore::maxTabsPerPane));
    EXPECT_EQ(state->activePane, 1);
    EXPECT_TRUE(state->windowGeometry.isEmpty());

    Store empty;
    // A file with no session group gives no state at all.
    EXPECT_FALSE(SessionStore::load(empty.settings));
}

// The file as a damaged or hostile one would be written: counts that lie,
// values of the wrong type, entries that are not array entries.
TEST(SessionStoreTest, TheStoredEntriesAreReadNeverTheStoredCount)
{
    TempTree dir;
    // Written by hand so the QSettings array layout can be broken: a size that is text or the
    // largest int, entries numbered 1 and 7 with a gap, keys "x" and "-4" that are no entry
    // numbers, activeTab as a list, and a view mode stored as bytes, which is expected to fall
    // back to list.
    std::ofstream(dir / "s.ini") << "[session]\n"
                                    "activePane=1\n"
                                    "pane0\\activeTab=a, b\n"
                                    "pane0\\tabs\\size=many\n"
                                    "pane0\\tabs\\1\\folder=@ByteArray(/tmp/one)\n"
                                    "pane0\\tabs\\1\\viewMode=icons\n"
                                    "pane0\\tabs\\2\\folder=@ByteArray(/tmp/two)\n"
                                    "pane0\\tabs\\2\\viewMode=@ByteArray(column)\n"
                                    "pane1\\activeTab=6\n"
                                    "pane1\\tabs\\size=2147483647\n"
                                    "pane1\\tabs\\1\\folder=@ByteArray(/tmp/three)\n"
                                    "pane1\\tabs\\x\\folder=@ByteArray(/tmp/not-an-entry)\n"
                                    "pane1\\tabs\\-4\\folder=@ByteArray(/tmp/not-an-entry)\n"
                                    "pane1\\tabs\\7\\folder=@ByteArray(/tmp/four)\n"
                                    "pane1\\tabs\\7\\viewMode=column\n";
    QSettings settings(QString::fromStdString((dir / "s.ini").native()), QSettings::IniFormat);
    const auto state = SessionStore::load(settings);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->panes.size(), 2u);
    EXPECT_EQ(state->panes[0].tabs,
              (std::vector<SessionState::Tab>{{"/tmp/one", ViewMode::icons}, {"/tmp/two", ViewMode::list}}));
    // "a, b" is no index, so the first kept tab is active.
    EXPECT_EQ(state->panes[0].activeTab, 0);
    EXPECT_EQ(state->panes[1].tabs,
              (std::vector<SessionState::Tab>{{"/tmp/three", ViewMode::list}, {"/tmp/four", ViewMode::column}}));
    // activeTab 6 names the array entry written under key 7, since QSettings numbers stored
    // entries from 1; that entry is the second one kept.
    EXPECT_EQ(state->panes[1].activeTab, 1);
    EXPECT_EQ(state->activePane, 1);
}

}  // namespace corvane
