/*
 * Tests how LocationRequests shows folders, items and item properties in the window's first pane.
 * It holds requests back while a dialog is open, and the last two location-only requests wait as
 * one. When a request reaches the new-tab cap, it reports the rest in the current language. It
 * also keeps the UI thread running while it checks a location on a stalled mount. The fixture
 * shows a real window over a temporary tree and reads back the tab folders, the info sheet and the
 * open alert. Results come back asynchronously, so each test polls the event loop with waitUntil
 * instead of checking at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "app/models/actions/pane_actions.h"
#include "app/models/desktop/open_locations.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/pane/pane_view.h"
#include "app/views/sheets/common/error_alert.h"
#include "app/views/sheets/question_presenter.h"
#include "app/views/sheets/common/sheet.h"
#include "app/views/sheets/sheet_host.h"
#include "app/views/shell/location_requests.h"
#include "app/views/shell/main_window.h"
#include "support/blocking_mount.h"
#include "support/temp_tree.h"
#include "support/window_parts.h"

namespace corvane {

using test::waitUntil;
using Kind = LocationRequests::Kind;

namespace {

class LocationRequestsTest : public ::testing::Test, protected test::WindowParts {
protected:
    LocationRequestsTest() : WindowParts({"a/", "b/", "b/file.txt"}) {}
    void SetUp() override { window.show(); }

    // Lists the current folder of every tab in the first pane, in tab order, so a test can compare
    // the whole tab strip with one vector.
    std::vector<Path> folders() const
    {
        std::vector<Path> out;
        for (const TabModel* tab : pane()->tabs())
            out.push_back(tab->currentDirectory());
        return out;
    }
    PaneModel* pane() const { return workspace.panes().front(); }
    // Info sheets open on the left pane view's sheet host, so this is where a test looks for them.
    SheetHost* sheets() const { return window.leftPane()->sheetHost(); }
    // The alert open on the window's questions; null when none.
    Sheet* alert() const { return qobject_cast<ErrorAlert*>(window.questions()->openSheet()); }

    // This member is initialized after the WindowParts base, so the window and workspace it is
    // given already exist.
    LocationRequests requests{&window, &workspace};
};

}  // namespace

// A request under an open dialog must neither change the tabs under it nor
// stack a second dialog on it; it is shown once the dialog is answered.
TEST_F(LocationRequestsTest, RequestsWaitUntilTheOpenDialogCloses)
{
    // Setting an error message opens an alert on the window's questions; that alert is the dialog
    // the requests below must queue behind.
    window.leftPane()->actions()->setErrorMessage(QStringLiteral("Something failed"));
    Sheet* alert = this->alert();
    ASSERT_NE(alert, nullptr);
    // The starting folder is kept so the check below can show that no request changed the tabs
    // while the alert was open.
    const Path home = pane()->activeTab()->currentDirectory();

    requests.request(Kind::folders, {tree / "a"});
    requests.request(Kind::itemProperties, {tree / "b/file.txt"});
    requests.request(Kind::items, {tree / "b/file.txt"});
    requests.request(Kind::folders, {tree / "a"});
    EXPECT_EQ(folders(), std::vector<Path>{home});
    EXPECT_EQ(sheets()->sheet(SheetHost::Kind::info), nullptr) << "a second dialog over the first";
    EXPECT_EQ(QApplication::activeModalWidget(), alert);
    EXPECT_EQ(requests.waitingCount(), 3u) << "the last two only show locations: they wait as one";

    // Closing the alert releases the queue, and the waiting requests then run in the order they
    // were made.
    alert->reject();
    // The first shows "a"; the second "b" with its info sheet, under which
    // the last waits in turn.
    ASSERT_TRUE(waitUntil([&] { return sheets()->sheet(SheetHost::Kind::info) != nullptr; }));
    EXPECT_EQ(folders(), (std::vector<Path>{home, tree / "a", tree / "b"}));
    EXPECT_EQ(pane()->activeTab(), pane()->tabs()[2]);
    EXPECT_EQ(window.leftPane()->actions()->infoTarget()->url, tree / "b/file.txt");
    // Only the merged pair of location requests is left, and it waits behind the info sheet that
    // the properties request opened.
    EXPECT_EQ(requests.waitingCount(), 1u);

    sheets()->sheet(SheetHost::Kind::info)->reject();
    // The merged request runs once the info sheet closes.
    ASSERT_TRUE(waitUntil([&] { return requests.idle(); }));
    EXPECT_EQ(folders(), (std::vector<Path>{home, tree / "a", tree / "b"})) << "tabs showing them are reused";
    // The tab already showing "a" is reused and activated rather than a fourth tab being opened,
    // so the active tab is index 1.
    EXPECT_EQ(pane()->activeTab(), pane()->tabs()[1]);
}

TEST_F(LocationRequestsTest, WhatARequestLeavesOutIsSaidInTheLanguageShown)
{
    // There are three folders beyond the cap: the first case overshoots by three, and the trimmed
    // cases drop two so they overshoot by one, which the singular wording checks.
    std::vector<Path> many;
    for (std::size_t i = 0; i < OpenLocations::maxNewTabs + 3; ++i)
        many.push_back(tree.folder("many/" + std::to_string(i)));
    struct Case {
        AppLanguage language;
        std::vector<Path> asked;
        QString expected;
    };
    const Case cases[] = {
        {AppLanguage::english, many,
         "3 more locations were not opened: one request opens at most 20 new tabs."},
        {AppLanguage::japanese, {many.begin(), many.end() - 2},
         "1 か所は開きませんでした。一度に開く新しいタブは 20 個までです。"},
        {AppLanguage::english, {many.begin(), many.end() - 2},
         "1 more location was not opened: one request opens at most 20 new tabs."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Each case starts again from one tab, so the count of one plus the cap at the check below
        // holds for every case.
        while (pane()->tabs().size() > 1)
            pane()->closeTab(pane()->tabs().back()->id());
        language.set(c.language);
        requests.request(Kind::folders, c.asked);
        // What the locations are is asked off the UI thread first.
        ASSERT_TRUE(waitUntil([&] { return window.leftPane()->actions()->errorMessage().has_value(); }));
        // The tab that was already open plus exactly the cap of new tabs; the rest appear only in
        // the message.
        EXPECT_EQ(pane()->tabs().size(), 1 + OpenLocations::maxNewTabs);
        EXPECT_EQ(*window.leftPane()->actions()->errorMessage(), c.expected);
        ASSERT_NE(alert(), nullptr);
        // Rejecting the alert must also clear the error message, so the next case waits only for
        // its own message.
        alert()->reject();
        EXPECT_FALSE(window.leftPane()->actions()->errorMessage().has_value());
    }
}

// Telling a file from a folder asks the disk; for a location on a mount
// whose server stopped answering, the window must keep running meanwhile.
TEST_F(LocationRequestsTest, ARequestOnAStalledMountLeavesTheWindowWorking)
{
    // The blocking mount cannot be set up on every machine; when it cannot, the test is skipped
    // rather than failed.
    test::BlockingMount mount;
    if (!mount.skipReason().empty())
        GTEST_SKIP() << mount.skipReason();
    // Heartbeat ticks are counted while the mount is blocked; five of them show the event loop
    // kept turning during the request.
    test::Heartbeat heartbeat;

    mount.block();
    // An items request asks the disk whether note.txt is a file or a folder, and that check is
    // what the blocked mount holds up.
    requests.request(Kind::items, {mount.root() / "note.txt"});
    EXPECT_TRUE(waitUntil([&] { return heartbeat.ticks() >= 5; }));
    EXPECT_FALSE(requests.idle()) << "still waiting for the mount";
    mount.unblock();
    ASSERT_TRUE(waitUntil([&] { return requests.idle(); }));
    // Once the mount answers, the file is shown through its folder, the mount root.
    EXPECT_EQ(pane()->activeTab()->currentDirectory(), mount.root());
    EXPECT_FALSE(mount.guardFired()) << "the UI thread waited for the stalled mount";
}

}  // namespace corvane
