#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/models/support/async.h"
#include "app/models/items/column_browser_model.h"
#include "app/models/items/column_item_model.h"
#include "app/models/support/icon_cache.h"
#include "support/temp_tree.h"

namespace corvane {

using test::names;
using test::TempTree;
using test::waitUntil;
using Mode = ColumnBrowserModel::SelectMode;

namespace {

std::vector<std::string> names(const UrlSet& urls)
{
    std::vector<std::string> out;
    for (const auto& u : urls)
        out.push_back(lastComponent(u));
    return out;
}

bool loaded(const ColumnBrowserModel& model)
{
    return waitUntil([&] {
        for (const auto& c : model.columns())
            if (c.isLoading)
                return false;
        return true;
    });
}

FileItem fakeItem(const Path& folder, const std::string& name, bool isDirectory = false)
{
    return FileItem(folder / name, name, isDirectory);
}

// A lister whose calls block until the test releases them, each with the
// listing it should return, so that tests decide the order loads finish in.
class GatedLister {
public:
    ColumnBrowserModel::Lister lister()
    {
        return [state = m_state](const Path& folder, bool) {
            std::unique_lock lock(state->mutex);
            const int call = state->calls++;
            state->folders.push_back(folder);
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->results.count(call) > 0; });
            state->returned.insert(call);
            return state->results[call];
        };
    }
    void release(int call, FileItemList items)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->results[call] = std::move(items);
        m_state->changed.notify_all();
    }
    int calls() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls;
    }
    bool returned(int call) const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->returned.count(call) > 0;
    }
    Path folder(int call) const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->folders.at(static_cast<std::size_t>(call));
    }
    // Lets every blocked call return, then delivers every posted result.
    void finish()
    {
        {
            std::lock_guard lock(m_state->mutex);
            for (int i = 0; i < m_state->calls; ++i)
                m_state->results.try_emplace(i);
            m_state->changed.notify_all();
        }
        WorkPool::shared().waitForIdle();
        QCoreApplication::processEvents();
    }
    ~GatedLister() { finish(); }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        int calls = 0;
        std::vector<Path> folders;
        std::map<int, FileItemList> results;
        std::set<int> returned;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace

TEST(ColumnBrowserModelTest, StartLoadsTheRootColumn)
{
    TempTree tree({"b.txt", "a/"});
    ColumnBrowserModel model(tree.root(), false);
    EXPECT_TRUE(model.columns().empty());
    EXPECT_EQ(model.deepestDirectory(), tree.root());

    model.start();
    ASSERT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.column(0)->url, tree.root());
    EXPECT_TRUE(model.column(0)->isLoading);
    EXPECT_TRUE(model.column(0)->items.empty());
    ASSERT_TRUE(loaded(model));
    EXPECT_EQ(names(model.column(0)->items), (std::vector<std::string>{"a", "b.txt"}));
    EXPECT_EQ(model.column(0)->loadGeneration, 1u);
    EXPECT_EQ(model.column(1), nullptr);
}

TEST(ColumnBrowserModelTest, SelectingAFolderOpensAColumnAndAnythingElseCutsTheChain)
{
    TempTree tree({"docs/", "docs/inner/", "docs/note.txt", "file.txt", "other/"});
    ColumnBrowserModel model(tree.root(), false);
    model.start();
    ASSERT_TRUE(loaded(model));

    model.select(tree / "docs", 0, Mode::single);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.column(1)->url, tree / "docs");
    EXPECT_TRUE(model.column(1)->isLoading);
    EXPECT_EQ(model.column(1)->loadGeneration, 2u);
    ASSERT_TRUE(loaded(model));
    model.select(tree / "docs/inner", 1, Mode::single);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.activeColumnIndex(), 1);
    EXPECT_EQ(model.deepestDirectory(), tree / "docs/inner");

    model.select(tree / "file.txt", 0, Mode::single);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.activeColumnIndex(), 0);

    model.select(tree / "docs", 0, Mode::single);
    model.select(tree / "other", 0, Mode::toggle);  // two selected folders never expand
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(names(model.selectedItems(0)), (std::vector<std::string>{"docs", "other"}));
    model.select(tree / "docs", 0, Mode::toggle);  // back to one folder: it expands
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.column(1)->url, tree / "other");

    // A URL the column does not list is selected all the same, opening nothing.
    model.select(tree / "vanished", 0, Mode::single);
    EXPECT_EQ(model.column(0)->selection, UrlSet{tree / "vanished"});
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_TRUE(model.selectedItems(0).empty());

    model.select(tree / "docs", 5, Mode::single);  // outside the chain: nothing
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_TRUE(model.selectedItems(5).empty());
}

TEST(ColumnBrowserModelTest, RangeSelectionFollowsTheAnchor)
{
    TempTree tree({"a", "b", "c", "d", "e"});
    ColumnBrowserModel model(tree.root(), false);
    model.start();
    ASSERT_TRUE(loaded(model));

    struct Step {
        const char* name;
        Mode mode;
        std::vector<std::string> selected;
        const char* anchor;
    };
    const Step steps[] = {
        {"d", Mode::extend, {"d"}, "d"},  // no anchor yet: a single selection
        {"b", Mode::single, {"b"}, "b"},
        {"d", Mode::extend, {"b", "c", "d"}, "b"},
        {"a", Mode::extend, {"a", "b"}, "b"},
        {"e", Mode::toggle, {"a", "b", "e"}, "e"},
        {"c", Mode::extend, {"c", "d", "e"}, "e"},
        {"d", Mode::toggle, {"c", "e"}, "d"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        model.select(tree / step.name, 0, step.mode);
        EXPECT_EQ(names(model.column(0)->selection), step.selected);
        ASSERT_TRUE(model.column(0)->anchorID.has_value());
        EXPECT_EQ(*model.column(0)->anchorID, tree / step.anchor);
    }
}

TEST(ColumnBrowserModelTest, OnlyTheLastLoadOfAColumnPublishesWhicheverFinishesFirst)
{
    const Path root = "/fake/root";
    const FileItemList first{fakeItem(root, "first")};
    const FileItemList second{fakeItem(root, "second")};
    for (const bool secondFinishesFirst : {false, true}) {
        SCOPED_TRACE(secondFinishesFirst ? "second finishes first" : "first finishes first");
        GatedLister gate;
        ColumnBrowserModel model(root, false, gate.lister());
        QSignalSpy itemsSpy(&model, &ColumnBrowserModel::columnItemsChanged);
        model.start();
        ASSERT_TRUE(waitUntil([&] { return gate.calls() == 1; }));
        model.reload();
        ASSERT_TRUE(waitUntil([&] { return gate.calls() == 2; }));

        gate.release(secondFinishesFirst ? 1 : 0, secondFinishesFirst ? second : first);
        ASSERT_TRUE(waitUntil([&] { return gate.returned(secondFinishesFirst ? 1 : 0); }));
        gate.release(secondFinishesFirst ? 0 : 1, secondFinishesFirst ? first : second);
        gate.finish();
        EXPECT_FALSE(model.column(0)->isLoading);
        EXPECT_EQ(names(model.column(0)->items), std::vector<std::string>{"second"});
        EXPECT_EQ(model.column(0)->loadGeneration, 2u);
        EXPECT_EQ(itemsSpy.count(), 1) << "the older listing was never shown";
    }
}

TEST(ColumnBrowserModelTest, AListingForAReplacedColumnIsDiscarded)
{
    const Path root = "/fake/root";
    GatedLister gate;
    ColumnBrowserModel model(root, false, gate.lister());
    model.start();
    gate.release(0, {fakeItem(root, "x", true), fakeItem(root, "y", true)});
    ASSERT_TRUE(loaded(model));

    // Waiting for each listing to start keeps call numbers in load order.
    model.select(root / "x", 0, Mode::single);
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 2; }));
    model.select(root / "y", 0, Mode::single);
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 3; }));
    ASSERT_EQ(gate.folder(1), root / "x");
    gate.release(1, {fakeItem(root / "x", "from-x")});
    gate.release(2, {fakeItem(root / "y", "from-y")});
    gate.finish();
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.column(1)->url, root / "y");
    EXPECT_EQ(names(model.column(1)->items), std::vector<std::string>{"from-y"});

    // Reopened on the same folder: the earlier load is for a column that no
    // longer exists, even though the folder matches.
    model.select(root / "y", 0, Mode::single);
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 4; }));
    model.select(root / "y", 0, Mode::single);
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 5; }));
    gate.release(4, {fakeItem(root / "y", "newest")});
    gate.release(3, {fakeItem(root / "y", "stale")});
    gate.finish();
    EXPECT_EQ(names(model.column(1)->items), std::vector<std::string>{"newest"});

    // A result for an index the chain no longer reaches is dropped as well.
    model.select(root / "x", 0, Mode::single);
    model.select(root / "x", 0, Mode::toggle);
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 6; }));
    gate.finish();
    EXPECT_EQ(model.columnCount(), 1);
}

TEST(ColumnBrowserModelTest, ListingsFinishingAfterTheModelIsGoneAreDropped)
{
    GatedLister gate;
    auto* model = new ColumnBrowserModel("/fake/root", false, gate.lister());
    model->start();
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 1; }));
    delete model;
    gate.finish();
}

TEST(ColumnBrowserModelTest, ReloadPrunesTheSelectionButKeepsTheNextColumn)
{
    TempTree tree({"a/", "a/inner", "b"});
    ColumnBrowserModel model(tree.root(), false);
    model.start();
    ASSERT_TRUE(loaded(model));
    model.select(tree / "a", 0, Mode::single);
    ASSERT_TRUE(loaded(model));
    model.select(tree / "a/inner", 1, Mode::single);

    std::filesystem::remove_all(tree / "a");
    QSignalSpy selectionSpy(&model, &ColumnBrowserModel::columnSelectionChanged);
    model.reload();
    EXPECT_TRUE(model.column(0)->isLoading);
    EXPECT_EQ(names(model.column(1)->items), std::vector<std::string>{"inner"}) << "old items stay while loading";
    ASSERT_TRUE(loaded(model));

    EXPECT_TRUE(model.column(0)->selection.empty());
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_TRUE(model.column(1)->items.empty()) << "an unreadable folder is an empty column";
    EXPECT_TRUE(model.column(1)->selection.empty());
    EXPECT_EQ(model.column(0)->anchorID, tree / "a");
    EXPECT_EQ(selectionSpy.count(), 2);
}

TEST(ColumnBrowserModelTest, ShowHiddenReloadsEveryColumnAndKeepsTheChain)
{
    TempTree tree({"a/", "a/.inner-hidden", "a/inner", ".hidden"});
    ColumnBrowserModel model(tree.root(), false);
    model.start();
    ASSERT_TRUE(loaded(model));
    model.select(tree / "a", 0, Mode::single);
    ASSERT_TRUE(loaded(model));

    QSignalSpy loadingSpy(&model, &ColumnBrowserModel::columnLoadingChanged);
    model.setShowHidden(false);
    EXPECT_EQ(loadingSpy.count(), 0);
    EXPECT_EQ(model.column(1)->loadGeneration, 2u);

    model.setShowHidden(true);
    EXPECT_TRUE(model.showHidden());
    EXPECT_EQ(model.column(0)->loadGeneration, 3u);
    EXPECT_EQ(model.column(1)->loadGeneration, 4u);
    ASSERT_TRUE(loaded(model));
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(names(model.column(0)->items), (std::vector<std::string>{"a", ".hidden"}));
    EXPECT_EQ(names(model.column(1)->items), (std::vector<std::string>{".inner-hidden", "inner"}));
    EXPECT_EQ(model.column(0)->selection, UrlSet{tree / "a"});
}

TEST(ColumnBrowserModelTest, OpenHandsFoldersAndFilesToTheOwner)
{
    TempTree tree({"folder/", "file.txt"});
    ColumnBrowserModel model(tree.root(), false);
    std::vector<Path> navigated, opened;
    model.setOnNavigate([&](const Path& p) { navigated.push_back(p); });
    model.setOnOpenFile([&](const Path& p) { opened.push_back(p); });
    model.start();
    ASSERT_TRUE(loaded(model));

    model.open(tree / "folder", 0);
    model.open(tree / "folder/../file.txt", 0);  // the same file spelt another way
    model.open(tree / "missing", 0);
    model.open(tree / "folder", 3);
    EXPECT_EQ(navigated, std::vector<Path>{tree / "folder"});
    EXPECT_EQ(opened, std::vector<Path>{tree / "file.txt"});
}

TEST(ColumnBrowserModelTest, DeepestSelectionAndFile)
{
    TempTree tree({"docs/", "docs/one.txt", "docs/two.txt", "top.txt"});
    ColumnBrowserModel model(tree.root(), false);
    model.start();
    ASSERT_TRUE(loaded(model));
    EXPECT_TRUE(model.deepestSelection().empty());

    model.select(tree / "top.txt", 0, Mode::single);
    ASSERT_TRUE(model.deepestSelectedFile().has_value());
    EXPECT_EQ(model.deepestSelectedFile()->name, "top.txt");

    model.select(tree / "docs", 0, Mode::single);
    ASSERT_TRUE(loaded(model));
    EXPECT_EQ(names(model.deepestSelection()), std::vector<std::string>{"docs"});
    EXPECT_FALSE(model.deepestSelectedFile().has_value()) << "a folder";

    model.select(tree / "docs/one.txt", 1, Mode::single);
    EXPECT_EQ(model.deepestSelectedFile()->name, "one.txt");
    model.select(tree / "docs/two.txt", 1, Mode::toggle);
    EXPECT_EQ(names(model.deepestSelection()), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_FALSE(model.deepestSelectedFile().has_value()) << "two items";
}

TEST(ColumnItemModelTest, RowsFollowTheColumnAtItsPosition)
{
    TempTree tree({"a/", "a/x", "a/y", "b/", "b/z", "f"});
    ColumnBrowserModel browser(tree.root(), false);
    ColumnItemModel first(&browser, 0);
    ColumnItemModel second(&browser, 1);
    QAbstractItemModelTester firstTester(&first, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester secondTester(&second, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(first.rowCount(), 0);
    browser.start();
    ASSERT_TRUE(loaded(browser));
    ASSERT_EQ(first.rowCount(), 3);
    EXPECT_EQ(first.data(first.index(2), Qt::DisplayRole).toString(), "f");
    EXPECT_TRUE(first.data(first.index(0), ColumnItemModel::IsDirectoryRole).toBool());
    EXPECT_EQ(first.rowOf(tree / "b"), 1);

    QSignalSpy changed(&first, &QAbstractItemModel::dataChanged);
    browser.select(tree / "a", 0, Mode::single);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(first.data(first.index(0), ColumnItemModel::SelectedRole).toBool());
    EXPECT_FALSE(first.data(first.index(1), ColumnItemModel::SelectedRole).toBool());
    ASSERT_TRUE(loaded(browser));
    EXPECT_EQ(second.rowCount(), 2);

    browser.select(tree / "b", 0, Mode::single);
    ASSERT_TRUE(loaded(browser));
    ASSERT_EQ(second.rowCount(), 1);
    EXPECT_EQ(second.itemAt(0)->name, "z");
    browser.select(tree / "f", 0, Mode::single);
    EXPECT_EQ(second.rowCount(), 0);
    EXPECT_EQ(second.itemAt(0), nullptr);
}

TEST(ColumnItemModelTest, IconsArriveOncePerRow)
{
    TempTree tree({"one.txt", "two.txt"});
    std::atomic<int> calls = 0;
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    IconCache icons([&calls, image](const Path&) {
        ++calls;
        return IconBox{{image}};
    });
    ColumnBrowserModel browser(tree.root(), false);
    ColumnItemModel model(&browser, 0);
    model.setIconCache(&icons);
    browser.start();
    ASSERT_TRUE(loaded(browser));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int repaint = 0; repaint < 3; ++repaint)
        EXPECT_FALSE(model.data(model.index(0), Qt::DecorationRole).value<QIcon>().isNull());
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(calls, 1);
    const QIcon icon = model.data(model.index(0), Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(calls, 1);
}

}  // namespace corvane
