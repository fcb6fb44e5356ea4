#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "app/models/listing/folder_listing.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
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

}  // namespace corvane
