#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "app/models/listing/folder_listing.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "core/support/work_pool.h"
#include "support/temp_tree.h"

namespace corvane {

using test::names;
using test::TempTree;
using test::waitUntil;

namespace {

bool settled(const TabModel& tab) { return waitUntil([&] { return !tab.isLoading(); }); }

std::vector<std::string> visibleNames(const TabModel& tab) { return names(tab.visibleItems()); }

}  // namespace

// Two tabs on one folder read and watch it once; a change on disk reaches
// both, and each keeps its own order, filter and selection over it.
TEST(FolderListingTest, TabsOnOneFolderShareOneListingAndOneWatch)
{
    TempTree tree({"b.txt", "a.txt", "dir/"});
    tree.file("big.bin", std::string(100, 'x'));
    TabModel first(tree.root(), false);
    TabModel second(tree.root(), false);
    ASSERT_TRUE(settled(first));
    ASSERT_TRUE(settled(second));
    ASSERT_TRUE(first.listing());
    EXPECT_EQ(first.listing(), second.listing());
    EXPECT_TRUE(first.listing()->isWatched());
    EXPECT_EQ(first.itemsSnapshot(), second.itemsSnapshot()) << "each tab holds a copy of the listing";

    second.setSortOrder({SortComparator{SortComparator::Key::size, SortDirection::reverse}});
    second.setFilterQuery("b");
    first.setSelection({tree / "a.txt"});
    EXPECT_EQ(visibleNames(first), (std::vector<std::string>{"dir", "a.txt", "b.txt", "big.bin"}));
    EXPECT_EQ(visibleNames(second), (std::vector<std::string>{"big.bin", "b.txt"}));
    EXPECT_EQ(first.selection(), UrlSet{tree / "a.txt"});
    EXPECT_EQ(second.selection(), UrlSet{tree / "big.bin"});  // the filter's first row

    tree.file("bz.txt");
    ASSERT_TRUE(waitUntil([&] { return first.items().size() == 5 && second.items().size() == 5; }));
    EXPECT_EQ(visibleNames(first), (std::vector<std::string>{"dir", "a.txt", "b.txt", "big.bin", "bz.txt"}));
    EXPECT_EQ(visibleNames(second), (std::vector<std::string>{"big.bin", "b.txt", "bz.txt"}));
    EXPECT_EQ(first.selection(), UrlSet{tree / "a.txt"});
    EXPECT_EQ(second.selection(), UrlSet{tree / "big.bin"});
}

// One tab's Retry lists the folder again for every tab on it, and each says
// so: a view that follows the reload count looks again in all of them.
TEST(FolderListingTest, ATabsReloadReachesEveryTabOnTheFolder)
{
    TempTree tree({"a.txt"});
    TabModel first(tree.root(), false);
    TabModel second(tree.root(), false);
    ASSERT_TRUE(settled(first));
    ASSERT_TRUE(settled(second));
    const int firstLoads = first.reloadCount();
    const int secondLoads = second.reloadCount();
    QSignalSpy secondHeard(&second, &TabModel::reloadCountChanged);

    first.reload();
    ASSERT_TRUE(settled(first));
    EXPECT_EQ(first.reloadCount(), firstLoads + 1);
    EXPECT_EQ(second.reloadCount(), secondLoads + 1);
    EXPECT_EQ(secondHeard.count(), 1);
}

// A change the watcher queued just before the last tab left reaches the
// released listing before its deferred delete: it must be ignored, not
// looked at against the items the release gave away.
TEST(FolderListingTest, AChangeQueuedBeforeTheReleaseIsIgnored)
{
    TempTree tree({"watched/", "watched/x", "elsewhere/"});
    TabModel tab(tree / "watched", false);
    ASSERT_TRUE(settled(tab));
    const std::weak_ptr<FolderListing> released = tab.listing();
    tree.file("watched/y");
    // The watcher's quiet period passes with the UI thread busy, so its
    // change waits in the event queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    tab.navigate(tree / "elsewhere");
    EXPECT_TRUE(released.expired());
    ASSERT_TRUE(settled(tab));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WorkPool::shared().waitForIdle();
    EXPECT_TRUE(tab.items().empty());
}

// A tab that leaves a folder lets go of its listing; the last one to leave
// ends the listing and its watch.
TEST(FolderListingTest, TheListingIsReleasedWhenTheLastTabLeaves)
{
    TempTree tree({"shared/", "shared/x", "elsewhere/"});
    auto* first = new TabModel(tree / "shared", false);
    TabModel second(tree / "shared", false);
    ASSERT_TRUE(settled(*first));
    ASSERT_TRUE(settled(second));
    const std::weak_ptr<FolderListing> shared = second.listing();

    second.navigate(tree / "elsewhere");
    ASSERT_TRUE(settled(second));
    EXPECT_FALSE(shared.expired()) << "the first tab still shows the folder";
    EXPECT_EQ(names(first->items()), std::vector<std::string>{"x"});

    delete first;
    EXPECT_TRUE(shared.expired());
    // Opening the folder again makes a fresh listing that lists it.
    second.goBack();
    ASSERT_TRUE(settled(second));
    EXPECT_EQ(names(second.items()), std::vector<std::string>{"x"});
    EXPECT_TRUE(second.listing()->isWatched());
}

// Hidden entries are listed or not per listing, so tabs that differ there
// do not share.
TEST(FolderListingTest, TabsShowingHiddenEntriesHaveTheirOwnListing)
{
    TempTree tree({".dot", "seen"});
    TabModel plain(tree.root(), false);
    TabModel all(tree.root(), true);
    ASSERT_TRUE(settled(plain));
    ASSERT_TRUE(settled(all));
    EXPECT_NE(plain.listing(), all.listing());
    EXPECT_EQ(names(plain.items()), std::vector<std::string>{"seen"});
    EXPECT_EQ(names(all.items()), (std::vector<std::string>{".dot", "seen"}));
    plain.setShowHidden(true);
    ASSERT_TRUE(settled(plain));
    EXPECT_EQ(plain.listing(), all.listing());
    EXPECT_EQ(names(plain.items()), (std::vector<std::string>{".dot", "seen"}));
}

// A workspace made from a stored session lists the session's folders and
// nothing else: no default folder is read first and then replaced.
TEST(FolderListingTest, AWorkspaceFromASessionListsOnlyItsFolders)
{
    TempTree tree({"left/", "left/l", "right/", "right/r"});
    SessionState session;
    session.panes = {{{{tree / "left", ViewMode::list}}, 0},
                     {{{tree / "right", ViewMode::column}, {tree / "left", ViewMode::list}}, 1}};
    session.activePane = 1;
    const std::size_t before = FolderListing::madeCount();
    WorkspaceModel workspace(false, session);
    const auto& panes = workspace.panes();
    for (const PaneModel* pane : panes)
        for (const TabModel* tab : pane->tabs())
            ASSERT_TRUE(settled(*tab));
    EXPECT_EQ(FolderListing::madeCount() - before, 2u) << "a folder other than the session's was listed";
    EXPECT_EQ(panes[0]->tabs().size(), 1u);
    EXPECT_EQ(panes[1]->tabs().size(), 2u);
    EXPECT_EQ(panes[1]->tabs()[0]->viewMode(), ViewMode::column);
    EXPECT_EQ(panes[1]->activeTab(), panes[1]->tabs()[1]);
    EXPECT_EQ(workspace.activePane(), panes[1]);
    EXPECT_EQ(panes[0]->activeTab()->listing(), panes[1]->activeTab()->listing());
    EXPECT_EQ(names(panes[1]->tabs()[0]->items()), std::vector<std::string>{"r"});
}

// In a large folder a new order or filter is worked out off the UI thread:
// the old order shows until the new one is in, keystrokes typed meanwhile
// leave only the newest to be shown, and the current choice survives.
TEST(FolderListingTest, ALargeFolderIsSortedAndFilteredOffTheUiThread)
{
    TempTree tree;
    test::makeFiles(tree.root(), 20000);
    tree.fileOfSize("zz-big", 1000);
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(waitUntil([&] { return !tab.isLoading() && tab.items().size() == 20001; }));
    const Path chosen = tab.visibleItems()[5].url();
    tab.setSelection({chosen});
    QSignalSpy orders(&tab, &TabModel::visibleOrderChanged);

    const FileItemList before = tab.visibleItems();
    const SortOrder bySize{SortComparator{SortComparator::Key::size, SortDirection::reverse}};
    tab.setSortOrder(bySize);
    EXPECT_EQ(tab.sortOrder(), bySize);
    EXPECT_EQ(tab.visibleItems(), before) << "sorted on the UI thread";
    ASSERT_TRUE(orders.wait());
    EXPECT_EQ(tab.visibleItems(), ItemSorter::sort(tab.items(), bySize));

    orders.clear();
    tab.setFilterQuery("1");
    tab.setFilterQuery("12");
    tab.setFilterQuery("123");
    ASSERT_TRUE(waitUntil([&] { return !orders.isEmpty(); }));
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(orders.count(), 1) << "an order already stale was shown";
    const auto matching = [&](const SortOrder& order, const std::string& needle) {
        std::vector<std::string> found;
        for (const FileItem& item : ItemSorter::sort(tab.items(), order))
            if (item.name.find(needle) != std::string::npos)
                found.push_back(item.name);
        return found;
    };
    EXPECT_EQ(names(tab.visibleItems()), matching(bySize, "123"));
    // The chosen item is hidden: the filter's first row is chosen instead.
    ASSERT_FALSE(tab.visibleItems().empty());
    EXPECT_EQ(tab.selection(), UrlSet{tab.visibleItems().front().url()});

    // A sort asked for while a filter is worked out is not lost to it.
    orders.clear();
    tab.setSortOrder(defaultSortOrder());
    tab.setFilterQuery("12");
    ASSERT_TRUE(orders.wait());
    EXPECT_EQ(names(tab.visibleItems()), matching(defaultSortOrder(), "12"));
}

}  // namespace corvane
