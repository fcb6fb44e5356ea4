#include <gtest/gtest.h>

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

TEST(OpenLocationsTest, BusRequestsKeepOnlyLocalFiles)
{
    const auto paths = FileManagerService::localPaths(
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("file:///tmp/caf%E9"), QStringLiteral("sftp://h/x"),
         QStringLiteral("/plain/path")});
    EXPECT_EQ(paths, (std::vector<Path>{"/etc/passwd", "/tmp/caf\xe9", "/plain/path"}));
}

}  // namespace corvane
