/*
 * Tests a fuzzy finder model that scans the tree below a root in the background, indexes what it
 * finds, and ranks that index against a query into a capped result list with a movable selection.
 * Each test builds a TempTree, constructs the model with a root, a flag and a debounce interval,
 * calls start(), and waits for isScanning() to turn false before it sets a query and calls rank().
 * rank(true) waits out the debounce and rank(false) ranks at once; either way the results arrive
 * through the event loop, so the checks poll with waitUntil. Signal spies count how often the
 * index, results, selection, scanning state and truncated state publish.
 */
#include <gtest/gtest.h>


#include <QSignalSpy>

#include "app/models/finder/fuzzy_finder_model.h"
#include "support/temp_tree.h"

namespace corvane {

using namespace std::chrono_literals;
using test::names;
using test::makeFiles;
using test::TempTree;
using test::waitUntil;

namespace {

bool scanned(const FuzzyFinderModel& model)
{
    // Allows up to 20 seconds because some trees reach the scan limit; it returns false on timeout
    // so callers can ASSERT on it.
    return waitUntil([&] { return !model.isScanning(); }, 20s);
}

// Runs the event loop long enough for any queued or debounced work to land.
void settle(std::chrono::milliseconds time = 300ms)
{
    // The predicate never holds, so waitUntil runs the event loop for the whole interval.
    waitUntil([] { return false; }, time);
}

}  // namespace

TEST(FuzzyFinderModelTest, ScansBelowTheRootAndRanksTheQuery)
{
    TempTree tree({"src/", "src/readme.md", "src/core.cpp", ".git/", ".git/readme", "node_modules/", "node_modules/re"});
    // The third argument is the debounce interval that rank(true) waits before ranking.
    FuzzyFinderModel model(tree.root(), false, 120ms);
    EXPECT_FALSE(model.isScanning());
    EXPECT_EQ(model.maxResults(), 100);
    EXPECT_EQ(model.rootPrefix().back(), '/');

    model.start();
    EXPECT_TRUE(model.isScanning());
    ASSERT_TRUE(scanned(model));
    // Three entries: src and its two files, so nothing under .git or node_modules is indexed.
    EXPECT_EQ(model.indexed().size(), 3u);
    EXPECT_FALSE(model.truncated());
    // An empty query ranks to nothing.
    EXPECT_TRUE(model.results().empty());
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(model.selectedItem(), std::nullopt);

    model.setQuery("re");
    model.rank(false);
    ASSERT_TRUE(waitUntil([&] { return !model.results().empty(); }));
    EXPECT_EQ(names(model.results()), (std::vector<std::string>{"readme.md", "core.cpp"}));
    // The selection starts at row 0, so selectedItem() is the top-ranked result.
    EXPECT_EQ(model.selectedItem()->name, "readme.md");
}

TEST(FuzzyFinderModelTest, SelectionMovesWithinResultsAndFollowsNewRankings)
{
    TempTree tree({"a1", "a2", "a3", "b1"});
    FuzzyFinderModel model(tree.root(), false, 120ms);
    model.start();
    ASSERT_TRUE(scanned(model));
    QSignalSpy selectionSpy(&model, &FuzzyFinderModel::selectedIndexChanged);

    model.moveSelection(1);  // no results: nothing moves
    EXPECT_EQ(model.selectedIndex(), 0);

    model.setQuery("a");
    model.rank(false);
    ASSERT_TRUE(waitUntil([&] { return model.results().size() == 3; }));
    // At row 0, a move of -1 clamps in place and emits no selectedIndexChanged.
    model.moveSelection(-1);
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(selectionSpy.count(), 0);
    model.moveSelection(1);
    model.moveSelection(1);
    model.moveSelection(1);
    EXPECT_EQ(model.selectedIndex(), 2);
    // Three +1 moves over three rows stop at 2, and only the two moves that changed the index
    // emit.
    EXPECT_EQ(selectionSpy.count(), 2);
    model.moveSelection(-100);
    EXPECT_EQ(model.selectedIndex(), 0);
    model.moveSelection(100);
    EXPECT_EQ(model.selectedIndex(), 2);

    // Fewer results: the highlight moves to the last row; none: to 0.
    model.setQuery("b");
    model.rank(false);
    ASSERT_TRUE(waitUntil([&] { return model.results().size() == 1; }));
    EXPECT_EQ(model.selectedIndex(), 0);
    model.setQuery("a");
    model.rank(false);
    ASSERT_TRUE(waitUntil([&] { return model.results().size() == 3; }));
    // This puts the highlight on row 2, so the empty ranking that follows must pull it back to 0.
    model.moveSelection(2);
    model.setQuery("zzz");
    model.rank(false);
    ASSERT_TRUE(waitUntil([&] { return model.results().empty(); }));
    EXPECT_EQ(model.selectedIndex(), 0);
}

TEST(FuzzyFinderModelTest, OnlyTheNewestRankingRequestPublishes)
{
    TempTree tree({"alpha", "beta", "gamma"});
    FuzzyFinderModel model(tree.root(), false, 120ms);
    model.start();
    ASSERT_TRUE(scanned(model));
    QSignalSpy resultsSpy(&model, &FuzzyFinderModel::resultsChanged);

    // Typing within the debounce: one ranking, for the final query.
    for (const char* q : {"a", "al", "alp"}) {
        model.setQuery(q);
        // Each debounced request restarts the wait, so only "alp" is ranked and published.
        model.rank(true);
    }
    ASSERT_TRUE(waitUntil([&] { return resultsSpy.count() > 0; }));
    settle();
    EXPECT_EQ(resultsSpy.count(), 1);
    EXPECT_EQ(names(model.results()), std::vector<std::string>{"alpha"});

    // Immediate requests: the earlier one's result is dropped even though its
    // computation finishes.
    resultsSpy.clear();
    model.setQuery("b");
    model.rank(false);
    model.setQuery("g");
    model.rank(false);
    ASSERT_TRUE(waitUntil([&] { return resultsSpy.count() > 0; }));
    settle();
    EXPECT_EQ(resultsSpy.count(), 1);
    EXPECT_EQ(names(model.results()), std::vector<std::string>{"gamma"});
}

TEST(FuzzyFinderModelTest, ArrivingBatchRanksAtOnceInsteadOfWaitingForTheDebounce)
{
    TempTree tree({"target.txt"});
    // The 60-second debounce outlasts the 10-second wait, so results can only come from the
    // arriving scan batch triggering a ranking.
    FuzzyFinderModel model(tree.root(), false, 60s);
    model.setQuery("target");
    model.rank(true);
    model.start();
    ASSERT_TRUE(waitUntil([&] { return !model.results().empty(); }, 10s));
    EXPECT_EQ(names(model.results()), std::vector<std::string>{"target.txt"});
}

TEST(FuzzyFinderModelTest, StopsIndexingAtTheEntryLimit)
{
    TempTree tree;
    // scanLimit - 1 files plus the "many" folder give exactly scanLimit entries, which fit without
    // truncation.
    makeFiles(tree / "many", FuzzyFinderModel::scanLimit - 1);  // with the folder: exactly the limit
    {
        FuzzyFinderModel model(tree.root(), false, 120ms);
        model.start();
        model.start();  // a second start starts no second scan
        ASSERT_TRUE(scanned(model));
        EXPECT_EQ(model.indexed().size(), std::size_t(FuzzyFinderModel::scanLimit));
        EXPECT_FALSE(model.truncated());
    }
    // One more entry takes the tree past the limit, so the scan stops at scanLimit and
    // truncatedChanged fires once.
    tree.file("one-more");
    FuzzyFinderModel model(tree.root(), false, 120ms);
    QSignalSpy truncatedSpy(&model, &FuzzyFinderModel::truncatedChanged);
    model.start();
    ASSERT_TRUE(scanned(model));
    EXPECT_EQ(model.indexed().size(), std::size_t(FuzzyFinderModel::scanLimit));
    EXPECT_TRUE(model.truncated());
    EXPECT_EQ(truncatedSpy.count(), 1);

    // Ranking 20,000 entries happens off the UI thread: the request returns
    // at once and the results arrive through the event loop.
    model.setQuery("f1999");
    model.rank(false);
    // This is checked right after the request to show the ranking does not run synchronously.
    EXPECT_TRUE(model.results().empty());
    ASSERT_TRUE(waitUntil([&] { return !model.results().empty(); }));
    EXPECT_EQ(model.results().front().name, "f1999");
    EXPECT_LE(model.results().size(), 100u);
}

TEST(FuzzyFinderModelTest, NothingChangesAfterCancel)
{
    TempTree tree;
    // Eight folders of 999 files make the scan long enough for cancel() to land before it ends or
    // partway through.
    for (int i = 0; i < 8; ++i)
        makeFiles(tree / ("d" + std::to_string(i)), 999);

    // Cancelled at once, and cancelled after the first batches arrived.
    for (const bool afterFirstBatch : {false, true}) {
        SCOPED_TRACE(afterFirstBatch);
        FuzzyFinderModel model(tree.root(), false, 50ms);
        model.setQuery("f1");
        model.start();
        if (afterFirstBatch) {
            ASSERT_TRUE(waitUntil([&] { return !model.indexed().empty(); }));
        }
        // The debounced ranking is still pending here, so cancel() has to drop it as well as the
        // scan.
        model.rank(true);
        model.cancel();

        const std::size_t indexed = model.indexed().size();
        const FileItemList results = model.results();
        const bool scanning = model.isScanning();
        QSignalSpy indexedSpy(&model, &FuzzyFinderModel::indexedChanged);
        QSignalSpy resultsSpy(&model, &FuzzyFinderModel::resultsChanged);
        QSignalSpy scanningSpy(&model, &FuzzyFinderModel::isScanningChanged);
        QSignalSpy truncatedSpy(&model, &FuzzyFinderModel::truncatedChanged);
        settle(400ms);
        EXPECT_EQ(model.indexed().size(), indexed);
        EXPECT_EQ(model.results(), results);
        EXPECT_EQ(model.isScanning(), scanning);
        // The spies are attached only after cancel(), so any count above zero means work that was
        // still queued published anyway.
        EXPECT_EQ(indexedSpy.count() + resultsSpy.count() + scanningSpy.count() + truncatedSpy.count(), 0);
        if (!afterFirstBatch) {
            EXPECT_EQ(indexed, 0u);
            EXPECT_TRUE(scanning);  // cancel() leaves it as it was
        }
    }
}

}  // namespace corvane
