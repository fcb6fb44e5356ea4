#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/models/desktop/file_manager_service.h"
#include "app/models/desktop/open_locations.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

TEST(OpenLocationsTest, ArgumentsBecomeByteExactLocations)
{
    const Path cwd("/work dir");
    const struct {
        const char* argument;
        std::optional<Path> expected;
    } cases[] = {
        {"/etc", Path("/etc")},
        {"docs/../notes", Path("/work dir/notes")},
        {"file:///tmp/a%20b", Path("/tmp/a b")},
        {"file:///tmp/caf%E9", Path("/tmp/caf\xe9")},
        {"/tmp/raw\xff", Path("/tmp/raw\xff")},
        {"https://example.org/x", std::nullopt},
        {"file://otherhost/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(OpenLocations::fromArgument(c.argument, cwd), c.expected);
    }
}

TEST(OpenLocationsTest, FoldersOpenFilesAreSelectedAndMissingShowTheError)
{
    TempTree tree({"start/", "a/", "b/", "b/one.txt", "b/two.txt", "c/three.txt"});
    PaneModel pane(tree / "start", false);
    OpenLocations::show(pane, {tree / "a/", tree / "b/one.txt", tree / "b/two.txt", tree / "gone", tree / "c/three.txt"},
                        false, OpenLocations::Placement::firstInActiveTab);
    // The first location replaces the active tab's folder; files of one
    // folder share a tab; the last tab opened is active.
    ASSERT_TRUE(waitUntil([&] { return pane.tabs().size() == 4u; }));
    EXPECT_EQ(pane.tabs()[0]->currentDirectory(), tree / "a");
    EXPECT_EQ(pane.activeTab(), pane.tabs()[3]);
    for (TabModel* tab : pane.tabs())
        ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    EXPECT_EQ(pane.tabs()[1]->currentDirectory(), tree / "b");
    EXPECT_EQ(pane.tabs()[1]->selection(), (UrlSet{tree / "b/one.txt", tree / "b/two.txt"}));
    EXPECT_FALSE(pane.tabs()[1]->history().canGoBack());  // never opened on the file itself
    EXPECT_TRUE(pane.tabs()[2]->loadError().has_value());
    EXPECT_EQ(pane.tabs()[3]->selection(), UrlSet{tree / "c/three.txt"});

    OpenLocations::show(pane, {tree / "start"}, false, OpenLocations::Placement::newTabs);
    EXPECT_TRUE(waitUntil([&] { return pane.tabs().size() == 5u; }));
}

std::vector<Path> folders(const PaneModel& pane)
{
    std::vector<Path> out;
    for (const TabModel* tab : pane.tabs())
        out.push_back(tab->currentDirectory());
    return out;
}

TEST(OpenLocationsTest, ATabShowingTheFolderIsReused)
{
    TempTree tree({"start/", "a/", "a/one.txt", "a/two.txt", "b/"});
    PaneModel pane(tree / "start", false);
    // The same file asked for again and again: one tab, the file selected.
    for (int request = 0; request < 200; ++request)
        OpenLocations::show(pane, {tree / "a/one.txt"}, false, OpenLocations::Placement::newTabs);
    ASSERT_EQ(folders(pane), (std::vector<Path>{tree / "start", tree / "a"}));
    EXPECT_EQ(pane.activeTab(), pane.tabs()[1]);
    ASSERT_TRUE(waitUntil([&] { return !pane.tabs()[1]->isLoading(); }));
    EXPECT_EQ(pane.tabs()[1]->selection(), UrlSet{tree / "a/one.txt"});

    // The folder, however spelt, and another of its files go to that tab too;
    // the tab asked for last is the active one.
    pane.setActiveTabID(pane.tabs()[0]->id());
    const auto outcome = OpenLocations::show(
        pane, {tree / "b", Path(tree.root().native() + "/a/./"), tree / "a/two.txt", tree / "b/"}, false,
        OpenLocations::Placement::newTabs);
    EXPECT_EQ(outcome, OpenLocations::Outcome{});
    ASSERT_EQ(folders(pane), (std::vector<Path>{tree / "start", tree / "a", tree / "b"}));
    EXPECT_EQ(pane.activeTab(), pane.tabs()[1]);
    ASSERT_TRUE(waitUntil([&] { return !pane.tabs()[1]->isLoading(); }));
    EXPECT_EQ(pane.tabs()[1]->selection(), UrlSet{tree / "a/two.txt"});
}

TEST(OpenLocationsTest, ARequestAddsItsTabsAtOnceAndAtMostTheLimit)
{
    TempTree tree({"start/"});
    std::vector<Path> asked;
    for (int i = 0; i < 30; ++i)
        asked.push_back(tree.folder("d" + std::to_string(i)));
    asked.push_back(tree / "start");          // shown already: no new tab
    asked.push_back(tree / "d3");             // asked twice: one tab
    asked.push_back(tree.file("d29/x.txt"));  // in a folder left out: left out too
    PaneModel pane(tree / "start", false);
    QSignalSpy tabsChanged(&pane, &PaneModel::tabsChanged);
    const auto outcome = OpenLocations::show(pane, asked, false, OpenLocations::Placement::newTabs);
    EXPECT_EQ(tabsChanged.count(), 1) << "one change for the whole request, so the strip is built once";
    std::vector<Path> expected{tree / "start"};
    for (std::size_t i = 0; i < OpenLocations::maxNewTabs; ++i)
        expected.push_back(tree / ("d" + std::to_string(i)));
    EXPECT_EQ(folders(pane), expected);
    EXPECT_EQ(outcome.leftOut, 11u);  // d20 to d29, and the file in d29
    EXPECT_EQ(pane.activeTab(), pane.tabs()[0]) << "the last location asked for that was shown";
}

TEST(OpenLocationsTest, BusRequestsKeepOnlyLocalFiles)
{
    const auto paths = FileManagerService::localPaths(
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("file:///tmp/caf%E9"), QStringLiteral("sftp://h/x"),
         QStringLiteral("/plain/path")});
    EXPECT_EQ(paths, (std::vector<Path>{"/etc/passwd", "/tmp/caf\xe9", "/plain/path"}));
}

// A server's address on the bus is passed on to connect first, as an item or
// a folder as it was asked for; local ones go the usual way.
TEST(OpenLocationsTest, BusRequestsForServersConnectFirst)
{
    FileManagerService service;
    QSignalSpy servers(&service, &FileManagerService::serversRequested);
    QSignalSpy items(&service, &FileManagerService::itemsRequested);
    service.ShowItems({QStringLiteral("sftp://me@host/docs/a.txt"), QStringLiteral("file:///tmp/b"),
                       QStringLiteral("http://example.org/")},
                      QString());
    ASSERT_EQ(servers.count(), 1);
    EXPECT_EQ(servers[0][0].toStringList(), QStringList{QStringLiteral("sftp://me@host/docs/a.txt")});
    EXPECT_TRUE(servers[0][1].toBool());
    EXPECT_EQ(items.count(), 1);
    service.ShowFolders({QStringLiteral("smb://server/share")}, QString());
    ASSERT_EQ(servers.count(), 2);
    EXPECT_FALSE(servers[1][1].toBool());
}

}  // namespace corvane
