/*
 * Tests for TabModel. Each test builds a temporary tree with TempTree and opens a tab on it. Loads
 * run in the background, so each check that follows a constructor, navigation, reload or reveal
 * first waits through settled. Checks made before that wait see the state in between: still
 * loading, the earlier listing, or an empty selection. Table-driven tests run their cases under
 * SCOPED_TRACE, either on one tab whose state carries from step to step, or on a fresh tab per
 * case. Signals are counted with QSignalSpy or with QObject::connect lambdas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>

#include <QSignalSpy>

#include "app/models/listing/item_filter.h"
#include "app/models/workspace/tab_model.h"
#include "core/filesystem/file_system_service.h"
#include "support/temp_tree.h"

namespace corvane {

using test::names;
using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

namespace {
// Returns waitUntil's answer rather than ignoring it, so callers can ASSERT on it and a load that
// never ends stops the test instead of letting it check a half-loaded tab.
bool settled(const TabModel& tab) { return waitUntil([&] { return !tab.isLoading(); }); }
}  // namespace

TEST(TabModelTest, FirstLoadStartsInConstructorAndPublishes)
{
    // The constructor itself starts the first load. Right after it the tab is loading, has no
    // items, and has counted one reload.
    TempTree tree({"b.txt", "a/", "file10", "file2"});
    TabModel tab(tree.root(), false);
    EXPECT_TRUE(tab.isLoading());
    EXPECT_TRUE(tab.items().empty());
    EXPECT_EQ(tab.reloadCount(), 1);
    ASSERT_TRUE(settled(tab));
    // Folder "a" is listed without its slash, and "file2" comes before "file10", so digit runs
    // compare by their value, not character by character.
    EXPECT_EQ(names(tab.visibleItems()), (std::vector<std::string>{"a", "b.txt", "file2", "file10"}));
    EXPECT_FALSE(tab.loadError().has_value());
}

TEST(TabModelTest, OnlyTheNewestLoadPublishes)
{
    // The spy is made after the first load settles, so only the two reloads below can add to its
    // count.
    TempTree tree({"one"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    QSignalSpy itemsSpy(&tab, &TabModel::itemsChanged);
    tree.file("two");
    tab.reload();
    tab.reload();
    // One load from the constructor plus two reloads gives 3. The count of at most one
    // itemsChanged shows that the superseded load publishes nothing.
    EXPECT_EQ(tab.reloadCount(), 3);
    ASSERT_TRUE(settled(tab));
    EXPECT_EQ(names(tab.items()), (std::vector<std::string>{"one", "two"}));
    EXPECT_LE(itemsSpy.count(), 1);
}

TEST(TabModelTest, NavigationClearsSelectionAndFilterEvenWithoutHistoryChange)
{
    TempTree tree({"sub/", "sub/inner", "x"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    tab.setSelection({tree / "x"});
    tab.setFilterQuery("x");
    tab.setFilterActive(true);
    // Taken after the filter is set, so the check below sees exactly the one load that goBack
    // starts.
    const int loads = tab.reloadCount();

    tab.goBack();  // nothing to go back to: a refresh
    EXPECT_TRUE(tab.selection().empty());
    EXPECT_TRUE(tab.filterQuery().isEmpty());
    EXPECT_FALSE(tab.filterActive());
    EXPECT_EQ(tab.reloadCount(), loads + 1);
    // The history still equals a fresh one rooted at the tree, so the refresh added no entry.
    EXPECT_EQ(tab.history(), NavigationHistory(tree.root()));

    tab.navigate(tree / "sub");
    ASSERT_TRUE(settled(tab));
    EXPECT_EQ(names(tab.items()), std::vector<std::string>{"inner"});
    tab.goBack();
    ASSERT_TRUE(settled(tab));
    EXPECT_EQ(tab.currentDirectory(), tree.root());
    // Going back leaves the folder it came from ahead, so Forward becomes possible.
    EXPECT_TRUE(tab.history().canGoForward());
}

TEST(TabModelTest, SelectionSurvivesReloadButSelectedItemsFollowsTheListing)
{
    TempTree tree({"b", "a", "c"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    tab.setSelection({tree / "c", tree / "a"});
    // Reversing the sort does not change the order of selectedItems, which stays a then c.
    tab.setSortOrder({{SortComparator::Key::name, SortDirection::reverse}});
    EXPECT_EQ(names(tab.selectedItems()), (std::vector<std::string>{"a", "c"}));  // items order
    std::filesystem::remove(tree / "c");
    tab.reload();
    ASSERT_TRUE(settled(tab));
    // The selection holds paths, so the removed "c" stays in it while selectedItems drops it.
    EXPECT_EQ(tab.selection().size(), 2u);
    EXPECT_EQ(names(tab.selectedItems()), std::vector<std::string>{"a"});
}

// The selected items and their totals are kept between reads; whatever
// changes the selection or the listing, they must follow it at once.
TEST(TabModelTest, SelectedItemsAndTotalsFollowEveryChange)
{
    // A folder plus three files of 100, 20 and 3 bytes, so each case's expected total is a sum of
    // these sizes.
    TempTree tree({"dir/", "dir/inner"});
    tree.fileOfSize("a", 100);
    tree.fileOfSize("b", 20);
    tree.fileOfSize("c", 3);
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    using Names = std::vector<std::string>;
    // Checks that all three cached views agree with each other and with the expectation: the
    // snapshot, selectedItems, and the count and byte totals.
    auto expectSelected = [&](const Names& expected, std::int64_t bytes) {
        EXPECT_EQ(names(*tab.selectedSnapshot()), expected);
        EXPECT_EQ(names(tab.selectedItems()), expected);
        EXPECT_EQ(tab.selectionTotals().count, expected.size());
        EXPECT_EQ(tab.selectionTotals().fileBytes, bytes);
    };
    expectSelected({}, 0);

    struct Case {
        const char* name;
        UrlSet selection;
        Names expected;
        std::int64_t bytes;
    };
    // The bytes column is worked out by hand, for example c and a give 3 + 100 = 103, and "dir"
    // with "b" gives 0 + 20 = 20. The doubled separator must still match the listed "b". A path
    // inside a subfolder or one that does not exist counts as nothing, not even in count.
    const Case cases[] = {
        {"files", {tree / "c", tree / "a"}, {"a", "c"}, 103},
        {"a folder counts no bytes", {tree / "dir", tree / "b"}, {"dir", "b"}, 20},
        {"a separator doubled", {Path(tree.root().native() + "//b")}, {"b"}, 20},
        {"not listed", {tree / "dir/inner", tree / "gone"}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab.setSelection(c.selection);
        expectSelected(c.expected, c.bytes);
    }

    // The next checks change the listing instead of the selection.
    tab.setSelection({tree / "a", tree / "b"});
    expectSelected({"a", "b"}, 120);
    std::filesystem::remove(tree / "a");
    tab.reload();
    ASSERT_TRUE(settled(tab));
    // "a" is gone from disk, so 20 bytes remain.
    expectSelected({"b"}, 20);
    tree.fileOfSize("a", 7);
    tab.reload();
    ASSERT_TRUE(settled(tab));
    // The path stayed selected while "a" was missing, so recreating it at 7 bytes brings it back:
    // 7 + 20 = 27.
    expectSelected({"a", "b"}, 27);
    tab.reveal(tree / "c");
    ASSERT_TRUE(settled(tab));
    // Reveal replaces the whole selection with the revealed item.
    expectSelected({"c"}, 3);
    tab.navigate(tree / "dir");
    // Not waited on: navigating clears the selection and its totals at once, before the new folder
    // is listed.
    expectSelected({}, 0);
}

// Commands act on the selection, so it never holds what the filter hides:
// narrowing the filter drops those items, widening it again does not bring
// them back, and selecting while filtered keeps only what is shown.
TEST(TabModelTest, TheFilterDropsWhatItHidesFromTheSelection)
{
    TempTree tree({"m.txt", "notes.md", "Réadme.txt"});
    struct Case {
        const char* name;
        std::vector<const char*> selectedBefore;
        std::vector<const char*> queries;  // applied in turn
        std::vector<const char*> selectedAfter;  // set while the last query is in force
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a hidden item leaves the selection", {"m.txt", "notes.md"}, {"notes"}, {}, {"notes.md"}},
        {"widening does not bring it back", {"m.txt", "notes.md"}, {"notes", ""}, {}, {"notes.md"}},
        {"a blank query hides nothing", {"m.txt"}, {"   "}, {}, {"m.txt"}},
        {"the match ignores case and accents", {"Réadme.txt", "m.txt"}, {"README"}, {}, {"Réadme.txt"}},
        {"selecting while filtered", {}, {"txt"}, {"m.txt", "notes.md", "Réadme.txt"}, {"m.txt", "Réadme.txt"}},
        {"nothing selected: the first match is", {}, {"txt"}, {}, {"m.txt"}},
        {"all of it hidden: the first match is", {"m.txt"}, {"notes"}, {}, {"notes.md"}},
        {"no match selects nothing", {}, {"zzz"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tab per case, so no case inherits another's selection or query.
        TabModel tab(tree.root(), false);
        ASSERT_TRUE(settled(tab));
        const auto urls = [&](const std::vector<const char*>& names) {
            UrlSet set;
            for (const char* name : names)
                set.insert(tree / name);
            return set;
        };
        tab.setSelection(urls(c.selectedBefore));
        for (const char* query : c.queries)
            tab.setFilterQuery(query);
        // An empty list means the case sets no selection after its queries.
        if (!c.selectedAfter.empty())
            tab.setSelection(urls(c.selectedAfter));
        EXPECT_EQ(names(tab.selectedItems()), c.expected);
        // The selection's size is checked too, so hidden paths must leave the selection itself,
        // not just selectedItems.
        EXPECT_EQ(tab.selection().size(), c.expected.size());
    }
}

// The sorted, filtered order is cached: reading it twice does no work, and it
// follows every change of the items, the sort order and the query. Typing
// that narrows the query refines the previous matches; the result must be
// what filtering the whole listing gives.
TEST(TabModelTest, VisibleOrderIsCachedAndFollowsEveryChange)
{
    TempTree tree({"dir/", "Read me.txt", "rEadme.md", "Réadme.txt", "ready", "notes"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    // The order is read twice with nothing changed in between; the second read must equal the
    // first.
    const auto first = tab.visibleOrder();
    EXPECT_EQ(tab.visibleOrder(), first) << "a second read recomputes nothing";

    // The queries narrow one letter at a time, then widen, clear, pad with spaces and end on one
    // that matches nothing. Each result must equal sorting the whole listing and filtering it from
    // scratch with ItemFilter::apply.
    const char* queries[] = {"r", "re", "rea", "read", "readm", "readme", "rea", "", "  e  ", "ready", "x"};
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        tab.setFilterQuery(query);
        EXPECT_EQ(names(tab.visibleItems()),
                  names(ItemFilter::apply(ItemSorter::sort(tab.items(), tab.sortOrder()), query)));
    }

    tab.setFilterQuery("read");
    const auto filtered = tab.visibleOrder();
    tab.setSortOrder({{SortComparator::Key::name, SortDirection::reverse}});
    // The same query under a new sort order must give a different cached order.
    EXPECT_NE(tab.visibleOrder(), filtered);
    // "read" matches each name that holds those letters, ignoring case and accents. "notes" and
    // "dir" drop out, and the rest run in reverse name order.
    EXPECT_EQ(names(tab.visibleItems()), (std::vector<std::string>{"ready", "Réadme.txt", "rEadme.md", "Read me.txt"}));

    tree.file("readable");
    tab.reload();
    ASSERT_TRUE(settled(tab));
    // The new "readable" appears in its sorted place without the query being set again.
    EXPECT_EQ(names(tab.visibleItems()), (std::vector<std::string>{"ready", "Réadme.txt", "rEadme.md", "readable", "Read me.txt"}));
    EXPECT_EQ(tab.listedDirectory(), tree.root());
}

TEST(TabModelTest, RevealSelectsTheItemOnlyOnceItsFolderIsListed)
{
    TempTree tree({"start/", "deep/", "deep/x.txt", "deep/y.txt", "deep/.hidden"});
    // Starts in "start", so revealing into "deep" needs a navigation and a load first.
    TabModel tab(tree / "start", false);
    ASSERT_TRUE(settled(tab));
    QSignalSpy revealed(&tab, &TabModel::revealed);
    tab.reveal(tree / "deep/y.txt");
    // Nothing is selected until the target's folder is listed.
    EXPECT_TRUE(tab.selection().empty());
    ASSERT_TRUE(settled(tab));
    EXPECT_EQ(tab.currentDirectory(), tree / "deep");
    EXPECT_EQ(tab.selection(), UrlSet{tree / "deep/y.txt"});
    // The spy must count exactly one, so a single reveal emits revealed once.
    ASSERT_EQ(revealed.count(), 1);

    // A hidden item is not listed, so nothing is selected; a later
    // navigation does not inherit an unfinished reveal.
    tab.reveal(tree / "deep/.hidden");
    ASSERT_TRUE(settled(tab));
    EXPECT_TRUE(tab.selection().empty());
    // The second reveal is started and at once overtaken by a navigation, with no wait in between.
    tab.reveal(tree / "deep/x.txt");
    tab.navigate(tree / "start");
    ASSERT_TRUE(settled(tab));
    EXPECT_TRUE(tab.selection().empty());
    // The interrupted reveal neither selects anything nor emits revealed again.
    EXPECT_EQ(revealed.count(), 1);
}

TEST(TabModelTest, ViewModeHiddenFilesAndNewItemDirectory)
{
    TempTree tree({".secret", "shown"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    tab.setFilterQuery("zzz");
    EXPECT_TRUE(tab.visibleItems().empty()) << "the filter applies even when the bar is closed";

    // Switching view mode clears the query.
    tab.setViewMode(ViewMode::column);
    EXPECT_TRUE(tab.filterQuery().isEmpty());
    // In list mode new items go into the current folder. In column mode they go into the column
    // focus directory, even one not on disk, until the mode switches back.
    EXPECT_EQ(tab.newItemDirectory(), tree.root());
    tab.setColumnFocusDirectory(tree / "deeper");
    EXPECT_EQ(tab.newItemDirectory(), tree / "deeper");
    tab.setViewMode(ViewMode::list);
    EXPECT_EQ(tab.newItemDirectory(), tree.root());

    const int loads = tab.reloadCount();
    QSignalSpy hiddenSpy(&tab, &TabModel::showHiddenChanged);
    // Setting showHidden to false still starts one load but emits no showHiddenChanged.
    tab.setShowHidden(false);
    EXPECT_EQ(tab.reloadCount(), loads + 1);
    EXPECT_EQ(hiddenSpy.count(), 0);
    tab.setShowHidden(true);
    ASSERT_TRUE(settled(tab));
    // With hidden files shown, ".secret" is listed and sorts before "shown".
    EXPECT_EQ(names(tab.items()), (std::vector<std::string>{".secret", "shown"}));
}

TEST(TabModelTest, LoadErrorIsSetAndClearedByTheNextGoodLoad)
{
    TempTree tree({"file.txt", "ok/"});
    // The tab opens on a folder that does not exist.
    TabModel tab(tree / "missing", false);
    ASSERT_TRUE(settled(tab));
    ASSERT_TRUE(tab.loadError().has_value());
    // The error names the folder it failed on.
    EXPECT_TRUE(tab.loadError()->contains("missing"));
    EXPECT_TRUE(tab.items().empty());
    tab.navigate(tree / "ok");
    ASSERT_TRUE(settled(tab));
    // The next load that succeeds clears the error.
    EXPECT_FALSE(tab.loadError().has_value());
}

TEST(TabModelTest, ChangeOnDiskReloadsTheTab)
{
    TempTree tree;
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    // The tab is never told to reload here. Only a change on disk makes the item appear.
    tree.file("arrived");
    ASSERT_TRUE(waitUntil([&] { return tab.items().size() == 1; }));
}

TEST(TabModelTest, ResultsForADestroyedTabAreDropped)
{
    TempTree tree({"a"});
    // Deleted at once, while the first load from the constructor may still be running.
    auto* tab = new TabModel(tree.root(), false);
    delete tab;
    // The listing finishes after the tab is gone; nothing may touch it.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    SUCCEED();
}

TEST(TabModelTest, FolderThatComesBackIsListedAgain)
{
    namespace fs = std::filesystem;
    TempTree tree({"shown/", "shown/before"});
    TabModel tab(tree / "shown", false);
    ASSERT_TRUE(settled(tab));
    ASSERT_EQ(names(tab.items()), std::vector<std::string>{"before"});

    // Removing the listed folder must surface as a load error on its own, without a call on the
    // tab.
    fs::remove_all(tree / "shown");
    ASSERT_TRUE(waitUntil([&] { return tab.loadError().has_value(); }));
    EXPECT_TRUE(tab.items().empty());

    // Recreating the folder and adding a file must bring the tab back to a listing and clear the
    // error.
    fs::create_directory(tree / "shown");
    tree.file("shown/after");
    ASSERT_TRUE(waitUntil([&] { return names(tab.items()) == std::vector<std::string>{"after"}; }))
        << "the tab stayed on its error after the folder came back";
    EXPECT_FALSE(tab.loadError().has_value());

    // Still watched: later changes keep arriving.
    tree.file("shown/later");
    ASSERT_TRUE(waitUntil([&] { return tab.items().size() == 2; }));
}

TEST(TabModelTest, FolderMissingWhenOpenedIsListedOnceMade)
{
    TempTree tree;
    TabModel tab(tree / "soon", false);
    ASSERT_TRUE(settled(tab));
    ASSERT_TRUE(tab.loadError().has_value());
    // Creating a file in the missing folder must make the tab list it without any navigation.
    tree.file("soon/first");
    ASSERT_TRUE(waitUntil([&] { return names(tab.items()) == std::vector<std::string>{"first"}; }));
    EXPECT_FALSE(tab.loadError().has_value());
}

TEST(TabModelTest, FallbackReplacesOnlyAFirstFolderThatIsMissing)
{
    TempTree tree({"there/", "there/a", "home/", "home/h", "file"});
    struct Case {
        const char* first;
        const char* opened;
    };
    // Three first folders are tried. One exists and stays. One is missing and one is a plain file;
    // both are replaced by the fallback "home".
    for (const Case& c : {Case{"there", "there"}, Case{"gone", "home"}, Case{"file", "home"}}) {
        SCOPED_TRACE(c.first);
        TabModel tab(tree / c.first, false, nullptr, tree / "home");
        // The folder is replaced once listed, so a spy made now hears of it.
        QSignalSpy history(&tab, &TabModel::historyChanged);
        ASSERT_TRUE(settled(tab));
        EXPECT_EQ(tab.history(), NavigationHistory(tree / c.opened));
        EXPECT_FALSE(tab.loadError().has_value());
        // historyChanged fires once when the first folder was replaced and not at all when it was
        // kept.
        EXPECT_EQ(history.count(), std::string(c.first) == c.opened ? 0 : 1)
            << "the path bar and Back would go on showing the folder that is gone";
    }
    // Later navigations show what is wrong instead.
    TabModel tab(tree / "there", false, nullptr, tree / "home");
    ASSERT_TRUE(settled(tab));
    // Only the first folder gets the fallback, so a later navigation to a missing folder keeps
    // that folder and shows an error.
    tab.navigate(tree / "gone");
    ASSERT_TRUE(settled(tab));
    EXPECT_EQ(tab.currentDirectory(), tree / "gone");
    EXPECT_TRUE(tab.loadError().has_value());
}

// Back and Forward show the folder as the tab last listed it at once, marked
// as earlier, so a server that stopped answering shows something before it
// times out; the fresh listing, or its error, then takes over.
TEST(TabModelTest, BackAndForwardShowTheEarlierListingUntilTheFolderIsListedAgain)
{
    TempTree tree({"here/", "here/old", "there/", "there/x"});
    TabModel tab(tree / "here", false);
    ASSERT_TRUE(settled(tab));
    tab.navigate(tree / "there");
    ASSERT_TRUE(settled(tab));
    EXPECT_FALSE(tab.showsEarlierListing());

    // The folder changes on disk after it was last listed, so the earlier listing and the fresh
    // one differ.
    tree.file("here/new");
    tab.goBack();
    ASSERT_TRUE(tab.isLoading());
    EXPECT_TRUE(tab.showsEarlierListing());
    EXPECT_EQ(tab.listedDirectory(), tree / "here");
    // Before the load ends, the tab shows "here" as last listed, without "new".
    EXPECT_EQ(names(tab.items()), std::vector<std::string>{"old"});
    ASSERT_TRUE(settled(tab));
    EXPECT_FALSE(tab.showsEarlierListing());
    EXPECT_EQ(names(tab.items()), (std::vector<std::string>{"new", "old"}));

    fs::remove_all(tree / "there");
    // "there" is gone, but its earlier listing still shows until the load fails.
    tab.goForward();
    EXPECT_TRUE(tab.showsEarlierListing());
    EXPECT_EQ(names(tab.items()), std::vector<std::string>{"x"});
    ASSERT_TRUE(settled(tab));
    EXPECT_FALSE(tab.showsEarlierListing());
    EXPECT_TRUE(tab.loadError().has_value());
    // Once the failure arrives, the earlier listing gives way to the error and an empty list.
    EXPECT_TRUE(tab.items().empty());

    // A folder never listed here has nothing earlier to show.
    TabModel fresh(tree / "here", false);
    // Navigates and goes back before "here" has finished its first load, so no listing of it
    // exists yet.
    fresh.navigate(tree.root());
    fresh.goBack();
    EXPECT_FALSE(fresh.showsEarlierListing());
    ASSERT_TRUE(settled(fresh));
}

// Views hear that a tab stopped loading only once it shows what the listing
// brought: its error, no longer the earlier listing.
TEST(TabModelTest, LoadingEndsOnlyOnceTheNewStateIsShown)
{
    TempTree tree({"here/", "here/a", "there/"});
    TabModel tab(tree / "here", false);
    ASSERT_TRUE(settled(tab));
    tab.navigate(tree / "there");
    ASSERT_TRUE(settled(tab));
    fs::remove_all(tree / "here");
    // One entry per moment the tab stops loading, recorded inside the signal, so it captures what
    // the views see at that moment.
    std::vector<std::pair<bool, bool>> atEnd;  // an error shown, the earlier listing shown
    QObject::connect(&tab, &TabModel::isLoadingChanged, [&] {
        if (!tab.isLoading())
            atEnd.emplace_back(tab.loadError().has_value(), tab.showsEarlierListing());
    });
    tab.goBack();
    ASSERT_TRUE(settled(tab));
    // Exactly one entry: loading ended once, with the error already shown and the earlier listing
    // already gone.
    EXPECT_EQ(atEnd, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

// A large folder's first rows, shown while the rest is read, never replace a
// fuller listing: not the earlier one shown on Back (the list would shrink,
// then grow), nor rows a tab in an order of its own would not put first.
TEST(TabModelTest, FirstRowsReplaceNeitherTheEarlierListingNorAnotherOrder)
{
    TempTree tree({"large/", "large/sub/", "small/"});
    // "large" holds exactly firstRowsThreshold files plus the folder "sub", hence all is one more
    // than the threshold.
    test::makeFiles(tree / "large", static_cast<int>(FileSystemService::firstRowsThreshold));
    const std::size_t all = FileSystemService::firstRowsThreshold + 1;
    // Records the smallest item count and whether first rows were flagged, across every
    // itemsChanged that arrives while the tab is loading.
    const auto smallestUntilLoaded = [](TabModel& tab, const std::function<void()>& go) {
        std::size_t smallest = SIZE_MAX;
        bool firstRows = false;
        const auto seen = QObject::connect(&tab, &TabModel::itemsChanged, [&] {
            if (tab.isLoading()) {
                smallest = std::min(smallest, tab.items().size());
                firstRows = firstRows || tab.showsFirstRowsOnly();
            }
        });
        go();
        // A large listing is given 20 seconds rather than the default wait.
        EXPECT_TRUE(waitUntil([&] { return !tab.isLoading(); }, std::chrono::seconds(20)));
        // The connection must be dropped before returning, since its lambda refers to locals of
        // this call.
        QObject::disconnect(seen);
        return std::make_pair(smallest, firstRows);
    };
    {
        // Joins a listing that its first tab, in the listing's order, opened.
        TabModel bySize(tree / "small", false);
        ASSERT_TRUE(settled(bySize));
        // A reverse size order, unlike the name order the listing reads in.
        bySize.setSortOrder({SortComparator{SortComparator::Key::size, SortDirection::reverse}});
        TabModel byName(tree / "large", false);
        const auto [smallest, firstRows] = smallestUntilLoaded(bySize, [&] { bySize.navigate(tree / "large"); });
        EXPECT_FALSE(firstRows) << "rows first in the listing's order shown in another";
        EXPECT_EQ(bySize.items().size(), all);
        ASSERT_TRUE(settled(byName));
    }
    TabModel tab(tree / "large", false);
    ASSERT_TRUE(waitUntil([&] { return !tab.isLoading(); }, std::chrono::seconds(20)));
    tab.navigate(tree / "large" / "sub");
    ASSERT_TRUE(settled(tab));
    const auto [smallest, firstRows] = smallestUntilLoaded(tab, [&] { tab.goBack(); });
    // Going back to "large", the shown count never drops below the full listing.
    EXPECT_EQ(smallest, all) << "the earlier listing gave way to first rows";
    EXPECT_FALSE(firstRows);
    EXPECT_EQ(tab.items().size(), all);
}

// Leaving a folder upwards, by Up or by Back, selects the entry that leads to
// the folder left once the new folder is listed; other moves select nothing.
TEST(TabModelTest, GoingUpOrBackSelectsTheFolderLeft)
{
    TempTree tree({"a/", "a/b/", "a/b/c/", "other/"});
    struct Step {
        const char* name;
        std::function<void(TabModel&)> go;
        const char* at;
        std::vector<const char*> selected;
    };
    // Steps run in turn on one tab, so each starts where the last ended. Only moving to a parent
    // selects the child that leads back toward the folder left; going back down or sideways
    // selects nothing.
    const Step steps[] = {
        {"into a/b/c", [&](TabModel& t) { t.navigate(tree / "a/b/c"); }, "a/b/c", {}},
        {"up", [&](TabModel& t) { t.navigate(tree / "a/b"); }, "a/b", {"a/b/c"}},
        {"up with a trailing slash", [&](TabModel& t) { t.navigate(tree.root().native() + "/a/"); }, "a/", {"a/b"}},
        {"back down", [&](TabModel& t) { t.goBack(); }, "a/b", {}},
        {"back up", [&](TabModel& t) { t.goBack(); }, "a/b/c", {}},
        {"sideways", [&](TabModel& t) { t.navigate(tree / "other"); }, "other", {}},
        {"up to the top", [&](TabModel& t) { t.navigate(tree.root()); }, "", {"other"}},
        {"back out of two levels", [&](TabModel& t) { t.navigate(tree / "a/b/c"); t.navigate(tree / "a"); }, "a",
         {"a/b"}},
    };
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.go(tab);
        ASSERT_TRUE(settled(tab));
        // An empty "at" stands for the tree's root.
        EXPECT_EQ(tab.currentDirectory(), step.at[0] ? tree / step.at : tree.root());
        UrlSet wanted;
        for (const char* name : step.selected)
            wanted.insert(tree / name);
        EXPECT_EQ(tab.selection(), wanted);
    }
}

TEST(TabModelTest, NeighbourOfLeavingItemsIsTheNextShownElseThePrevious)
{
    // The names sort as a, b, bx, c, d, which the neighbours below follow.
    TempTree tree({"a", "b", "c", "d", "bx"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    struct Case {
        std::vector<const char*> leaving;
        const char* filter;
        const char* neighbour;  // null: none
    };
    // The neighbour is the first shown item after the leaving ones, else the last before them.
    // Leaving "d" gives "c" because nothing follows it. With the filter "b" only b and bx show, so
    // leaving both, or leaving the hidden "a", gives none.
    const Case cases[] = {
        {{"b"}, "", "bx"},
        {{"b", "bx", "a"}, "", "c"},
        {{"d"}, "", "c"},
        {{"c", "d"}, "", "bx"},
        {{"b"}, "b", "bx"},
        {{"bx"}, "b", "b"},
        {{"b", "bx"}, "b", nullptr},
        {{"a"}, "b", nullptr},  // hidden by the filter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaving.front()) + " / " + c.filter);
        // The query is set on the same tab for each case; an empty one shows everything again.
        tab.setFilterQuery(c.filter);
        UrlSet leaving;
        for (const char* name : c.leaving)
            leaving.insert(tree / name);
        const std::optional<Path> wanted = c.neighbour ? std::optional<Path>(tree / c.neighbour) : std::nullopt;
        EXPECT_EQ(tab.neighbourOf(leaving), wanted);
    }
}

TEST(TabModelTest, ReloadDuringALoadFollowsItInsteadOfRunningBesideIt)
{
    TempTree tree({"one"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    tab.reload();
    tree.file("two");
    // The second reload must run after the first rather than beside it, so the final listing
    // includes "two".
    tab.reload();  // the first may have listed before "two" came
    ASSERT_TRUE(settled(tab));
    EXPECT_EQ(names(tab.items()), (std::vector<std::string>{"one", "two"}));
}

}  // namespace corvane
