/*
 * Tests PaneModel's list of tabs, from creation to closing. A new pane holds one active tab that
 * begins loading its folder at once, and each addTab appends a tab and makes it active. closeTab
 * hands the active role to a neighbour, leaves the last tab in place and ignores ids that match no
 * tab. setActiveTabID falls back to the first tab when given an unknown id. QSignalSpy counts
 * tabsChanged and activeTabIDChanged to prove each signal fires only on a real change, and
 * QPointer shows that a closed tab is deleted later, not at once.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

namespace {

// Lists the tab ids in display order, so the cases compare identity and order without touching
// TabModel pointers that a close may already have queued for deletion.
std::vector<QUuid> ids(const PaneModel& pane)
{
    std::vector<QUuid> out;
    for (const TabModel* tab : pane.tabs())
        out.push_back(tab->id());
    return out;
}

// Delivers only the pending DeferredDelete events, so an object given to deleteLater is destroyed
// here while other queued events stay unhandled.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(PaneModelTest, StartsWithOneActiveTabAndAppendsNewTabsActive)
{
    TempTree tree({"a/", "b/"});
    PaneModel pane(tree / "a", true);
    ASSERT_EQ(pane.tabs().size(), 1u);
    EXPECT_EQ(pane.activeTab(), pane.tabs()[0]);
    EXPECT_EQ(pane.activeTab()->currentDirectory(), tree / "a");
    EXPECT_TRUE(pane.activeTab()->showHidden());
    EXPECT_TRUE(pane.activeTab()->isLoading());

    // The spies are made after the pane is built, so the first tab's creation is not counted;
    // three addTab calls should then give exactly three of each signal.
    QSignalSpy tabsSpy(&pane, &PaneModel::tabsChanged);
    QSignalSpy activeSpy(&pane, &PaneModel::activeTabIDChanged);
    for (int i = 0; i < 3; ++i) {
        TabModel* tab = pane.addTab(tree / "b", false);
        EXPECT_EQ(pane.tabs().back(), tab);
        EXPECT_EQ(pane.activeTabID(), tab->id());
        EXPECT_EQ(tab->currentDirectory(), tree / "b");
        EXPECT_FALSE(tab->showHidden());
    }
    EXPECT_EQ(pane.tabs().size(), 4u);
    EXPECT_EQ(tabsSpy.count(), 3);
    EXPECT_EQ(activeSpy.count(), 3);
}

TEST(PaneModelTest, ClosingTabsKeepsAnActiveNeighbour)
{
    TempTree tree;
    struct Case {
        const char* name;
        // The table's indexes refer to A, B and C, the three tabs built in the loop, in their
        // display order.
        int active;            // index into [A, B, C]
        int closed;            // index, or -1 for an id of no tab
        std::vector<int> left; // remaining tabs
        int activeAfter;
    };
    // Worked case "active first goes to new first": A is active and is closed, which leaves [B, C]
    // with B active. Case "inactive closed right of active": A stays active when B is closed.
    const Case cases[] = {
        {"active middle goes left", 1, 1, {0, 2}, 0},
        {"active first goes to new first", 0, 0, {1, 2}, 1},
        {"active last goes left", 2, 2, {0, 1}, 1},
        {"inactive closed", 2, 0, {1, 2}, 2},
        {"inactive closed right of active", 0, 1, {0, 2}, 0},
        {"unknown id", 1, -1, {0, 1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pane for each case starts with one tab; the two addTab calls make three, and C,
        // the last one added, is active until setActiveTabID runs.
        PaneModel pane(tree.root(), false);
        pane.addTab(tree.root(), false);
        pane.addTab(tree.root(), false);
        const std::vector<QUuid> abc = ids(pane);
        pane.setActiveTabID(abc[c.active]);
        // Tracks the closed tab so the test can tell when it is really destroyed; it is null in
        // the unknown-id case, which closes nothing.
        QPointer<TabModel> closedTab = c.closed >= 0 ? pane.tabs()[c.closed] : nullptr;
        QSignalSpy tabsSpy(&pane, &PaneModel::tabsChanged);
        QSignalSpy activeSpy(&pane, &PaneModel::activeTabIDChanged);

        // A newly created random id matches no tab, so that case must change neither the tab list
        // nor the signals.
        pane.closeTab(c.closed >= 0 ? abc[c.closed] : QUuid::createUuid());

        std::vector<QUuid> expected;
        for (int i : c.left)
            expected.push_back(abc[i]);
        EXPECT_EQ(ids(pane), expected);
        EXPECT_EQ(pane.activeTabID(), abc[c.activeAfter]);
        EXPECT_EQ(pane.activeTab()->id(), abc[c.activeAfter]);
        EXPECT_EQ(tabsSpy.count(), c.closed >= 0 ? 1 : 0);
        // activeTabIDChanged is expected only when the tab being closed was the active one;
        // closing an inactive tab keeps the active id.
        EXPECT_EQ(activeSpy.count(), c.active == c.closed ? 1 : 0);
        if (closedTab) {
            EXPECT_FALSE(closedTab.isNull()) << "still readable until the event loop turns";
            flushDeletions();
            EXPECT_TRUE(closedTab.isNull());
        }
    }
}

TEST(PaneModelTest, TheLastTabCannotBeClosed)
{
    TempTree tree;
    PaneModel pane(tree.root(), false);
    TabModel* only = pane.tabs()[0];
    QSignalSpy tabsSpy(&pane, &PaneModel::tabsChanged);
    // Closing the only tab is a no-op: the same object stays, it stays active, and no signal is
    // sent.
    pane.closeTab(only->id());
    ASSERT_EQ(pane.tabs().size(), 1u);
    EXPECT_EQ(pane.tabs()[0], only);
    EXPECT_EQ(pane.activeTabID(), only->id());
    EXPECT_EQ(tabsSpy.count(), 0);
}

TEST(PaneModelTest, UnknownActiveIdFallsBackToTheFirstTabAndSettersNotifyOnChange)
{
    TempTree tree;
    PaneModel pane(tree.root(), false);
    TabModel* first = pane.tabs()[0];
    TabModel* second = pane.addTab(tree.root(), false);
    QSignalSpy activeSpy(&pane, &PaneModel::activeTabIDChanged);
    // second is already active because addTab activates the tab it adds, so setting it again sends
    // nothing.
    pane.setActiveTabID(second->id());
    EXPECT_EQ(activeSpy.count(), 0);
    // An unknown id counts as a change and emits once, and activeTab then resolves to the first
    // tab.
    pane.setActiveTabID(QUuid::createUuid());
    EXPECT_EQ(activeSpy.count(), 1);
    EXPECT_EQ(pane.activeTab(), first);
}

}  // namespace corvane
