/*
 * Checks FileListModel, the Qt item-model adapter over a TabModel's listing, against a temporary
 * folder tree: cell text, sorting and filtering through the tab, and how each kind of change
 * reaches the views. Most tests wait with waitUntil for the tab's asynchronous listing, then watch
 * the model's signals with QSignalSpy while QAbstractItemModelTester aborts on any broken model
 * contract. Changes come either through the tab (reload, sort order, filter, navigate) or from
 * files edited on disk and delivered by the watcher. The last test shares one CutMarks between
 * FileListModel and a ColumnItemModel, so a single clipboard change is seen by both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include "app/models/items/column_browser_model.h"
#include "app/models/items/column_item_model.h"
#include "app/models/items/cut_marks.h"
#include "app/models/items/file_list_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/workspace/summaries.h"
#include "core/filesystem/file_system_service.h"
#include "support/locale_scope.h"
#include "support/temp_tree.h"

namespace corvane {

using test::LocaleScope;
using test::localTime;
using test::names;
using test::TempTree;
using test::waitUntil;

namespace {

// Reads the names back row by row through itemAt, so comparisons see what the adapter exposes
// rather than the tab's own list.
std::vector<std::string> rowNames(const FileListModel& model)
{
    std::vector<std::string> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.push_back(model.itemAt(row)->name);
    return out;
}

// Waits for the reload the change asked for and for the adapter to match it.
bool reloaded(TabModel& tab, const FileListModel& model)
{
    return waitUntil([&] { return !tab.isLoading() && rowNames(model) == names(tab.visibleItems()); });
}

}  // namespace

// A carriage return in a file name is shown as its Unicode control picture U+240D in the name
// cell, with the characters around it unchanged.
TEST(FileListModelTest, NamesShowTheirHiddenCharacters)
{
    TempTree tree;
    tree.file("a\rb", "x");
    TabModel tab(tree.root(), false);
    FileListModel model(&tab);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    EXPECT_EQ(model.data(model.index(0, FileListModel::NameColumn), Qt::DisplayRole).toString(), u"a\u240Db");
}

TEST(FileListModelTest, RowsFollowTheTabAndHeaderSortSetsTheSortOrder)
{
    TempTree tree({"folder/"});
    tree.fileOfSize("small", 10);
    tree.fileOfSize("large", 5000);
    TabModel tab(tree.root(), false);
    FileListModel model(&tab);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 3; }));

    // The folder sorts ahead of the files, and "large" comes before "small" by name; 5000 bytes
    // reads as "5 kB", and a folder's size cell reads "--".
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "folder");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), "large");
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "5 kB");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "--");

    // Sorting through the header hands a one-key order to the tab rather than sorting inside the
    // adapter; the folder keeps row 0, so the smaller file takes row 1.
    model.sort(FileListModel::SizeColumn, Qt::AscendingOrder);
    ASSERT_EQ(tab.sortOrder().size(), 1u);
    EXPECT_EQ(tab.sortOrder()[0].key, SortComparator::Key::size);
    EXPECT_EQ(model.itemAt(1)->name, "small");

    // The filter matches regardless of case, and the adapter follows it without any wait, leaving
    // "large" alone in row 0.
    tab.setFilterQuery("LARGE");
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowOf(tree / "large"), 0);
}

// A reload, a sort or a filter keystroke must not reset the list: the view's
// current row and selection are persistent indexes, and they must still name
// the same files afterwards (or nothing, for a file that went away).
TEST(FileListModelTest, RoutineChangesMoveRowsByPathWithoutReset)
{
    // Each case names a change made to the tree or the tab, and the rows expected once the adapter
    // has caught up.
    struct Case {
        const char* what;
        std::function<void(TempTree&, TabModel&)> change;
        std::vector<std::string> expected;  // rows afterwards
    };
    const std::vector<Case> cases{
        {"insert", [](TempTree& t, TabModel& tab) { t.file("c2"); tab.reload(); },
         {"dir", "a", "b", "c", "c2", "d", "e"}},
        {"remove", [](TempTree& t, TabModel& tab) { std::filesystem::remove(t / "b"); tab.reload(); },
         {"dir", "a", "c", "d", "e"}},
        {"rename", [](TempTree& t, TabModel& tab) { std::filesystem::rename(t / "a", t / "z"); tab.reload(); },
         {"dir", "b", "c", "d", "e", "z"}},
        {"record changes in place", [](TempTree& t, TabModel& tab) { t.fileOfSize("c", 9000); tab.reload(); },
         {"dir", "a", "b", "c", "d", "e"}},
        {"resort by size, largest first",
         [](TempTree&, TabModel& tab) {
             tab.setSortOrder({SortComparator{SortComparator::Key::size, SortDirection::reverse}});
         },
         {"dir", "e", "d", "c", "b", "a"}},
        {"filter keystroke", [](TempTree&, TabModel& tab) { tab.setFilterQuery("D"); },
         {"dir", "d"}},
        {"insert, remove and resort at once",
         [](TempTree& t, TabModel& tab) {
             // At 100000 bytes "big" outranks every other file in the reversed size order, and it
             // arrives in the same reload that drops a.
             t.fileOfSize("big", 100000);
             std::filesystem::remove(t / "a");
             tab.setSortOrder({SortComparator{SortComparator::Key::size, SortDirection::reverse}});
             tab.reload();
         },
         {"dir", "big", "e", "d", "c", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree({"dir/"});
        // size is raised before each file is written, so a gets 200 bytes, b 300, and so on up to
        // e with 600, which gives the size sorts a strict order.
        int size = 100;
        for (const char* name : {"a", "b", "c", "d", "e"})
            tree.fileOfSize(name, size += 100);
        TabModel tab(tree.root(), false);
        FileListModel model(&tab);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 6; }));
        // The current row on d and the selection on b stand in for what a view keeps; both must
        // follow their files through the change.
        QItemSelectionModel selection(&model);
        selection.setCurrentIndex(model.index(model.rowOf(tree / "d"), 0), QItemSelectionModel::NoUpdate);
        selection.select(model.index(model.rowOf(tree / "b"), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        std::vector<std::pair<Path, QPersistentModelIndex>> held;
        for (int row = 0; row < model.rowCount(); ++row)
            held.emplace_back(model.itemAt(row)->url(), QPersistentModelIndex(model.index(row, 1)));
        // Any reset would drop every persistent index, so none may be emitted for these changes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);

        c.change(tree, tab);
        ASSERT_TRUE(reloaded(tab, model));

        EXPECT_EQ(rowNames(model), c.expected);
        EXPECT_EQ(resets.count(), 0);
        for (const auto& [url, index] : held) {
            const int row = model.rowOf(url);
            // A file no longer listed (b after its removal, a after the rename, b under the
            // filter) must leave its persistent index invalid.
            if (row < 0) {
                EXPECT_FALSE(index.isValid()) << url;
            } else {
                EXPECT_EQ(index.row(), row) << url;
                EXPECT_EQ(index.column(), 1) << url;
            }
        }
        // d is still listed after every case here, so the current row is checked each time.
        if (model.rowOf(tree / "d") >= 0) {
            EXPECT_EQ(model.itemAt(selection.currentIndex().row())->name, "d");
        }
        // Skipped where b is gone: after its removal and under the "D" filter.
        if (model.rowOf(tree / "b") >= 0) {
            ASSERT_EQ(selection.selectedRows().size(), 1);
            EXPECT_EQ(model.itemAt(selection.selectedRows()[0].row())->name, "b");
        }
    }
}

TEST(FileListModelTest, ChangedRecordsReportDataChanged)
{
    TempTree tree({"a", "b"});
    TabModel tab(tree.root(), false);
    FileListModel model(&tab);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    tree.fileOfSize("b", 4000);
    tab.reload();
    // Waits until b's new size shows in row 1, the last row after a.
    ASSERT_TRUE(waitUntil([&] { return !tab.isLoading() && model.itemAt(1)->size == 4000; }));
    // Rewriting b changes one record in place, which must arrive as exactly one dataChanged whose
    // range covers row 1.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_LE(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_GE(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.data(model.index(1, FileListModel::SizeColumn), Qt::DisplayRole).toString(), "4 kB");
}

// A busy folder (many files coming and going between two reloads) scatters
// the changes over more ranges than row signals are worth; the adapter then
// moves every row in one layout change, still by path.
TEST(FileListModelTest, BusyFolderKeepsCurrentRowAndSelection)
{
    TempTree tree;
    // Names run f1000, f1002 up to f1598; only even numbers are used, so each odd number fits
    // between two existing names.
    for (int i = 0; i < 300; ++i)
        tree.file("f" + std::to_string(1000 + i * 2));
    TabModel tab(tree.root(), false);
    FileListModel model(&tab);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 300; }));
    QItemSelectionModel selection(&model);
    const Path current = tree / "f1400";
    const Path gone = tree / "f1402";
    selection.setCurrentIndex(model.index(model.rowOf(current), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPersistentModelIndex goneIndex(model.index(model.rowOf(gone), 0));
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

    // Each even i adds the odd name after f(1000+2i) and removes the next even name: for i = 0,
    // f1001 appears and f1002 goes. With 150 of each, the count stays at 300. f1400 is never
    // removed, since that would need the odd i = 199, while f1402 goes at i = 200.
    for (int i = 0; i < 300; i += 2) {
        tree.file("f" + std::to_string(1001 + i * 2));  // between two existing names
        std::filesystem::remove(tree / ("f" + std::to_string(1002 + i * 2)));
    }
    tab.reload();
    ASSERT_TRUE(reloaded(tab, model));

    EXPECT_EQ(model.rowCount(), 300);
    EXPECT_EQ(resets.count(), 0);
    // Changes this scattered must arrive as at least one layoutChanged, never as a reset.
    EXPECT_GE(layouts.count(), 1);
    EXPECT_EQ(selection.currentIndex().row(), model.rowOf(current));
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows()[0].row(), model.rowOf(current));
    // The removed file's persistent index is invalidated rather than left on whichever file took
    // its row.
    EXPECT_FALSE(goneIndex.isValid());
}

// Changes the watcher names are applied to the listing, not listed afresh:
// after random bursts (creations, removals, renames across the sort order,
// writes, a file replaced by a folder) the rows equal a fresh listing's, with
// no reset and no full reload, and an overflow still ends in the same place.
TEST(FileListModelTest, WatchedChangesApplyAsDeltasEqualToAFreshListing)
{
    namespace fs = std::filesystem;
    TempTree tree;
    test::makeFiles(tree.root(), 60);
    TabModel tab(tree.root(), false);
    FileListModel model(&tab);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return !tab.isLoading() && model.rowCount() == 60; }));
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    // isLoadingChanged marks a full listing by the tab; the watcher's deltas must never start one.
    QSignalSpy loads(&tab, &TabModel::isLoadingChanged);
    // A fixed seed makes every run draw the same sequence of operations.
    std::mt19937 random(7);
    int made = 0;
    // Compares only name, kind and size, the fields the operations below can alter.
    const auto shown = [](const FileItemList& items) {
        std::vector<std::tuple<std::string, bool, std::int64_t>> rows;
        for (const FileItem& item : items)
            rows.emplace_back(item.name, item.isDirectory, item.size);
        return rows;
    };
    // Listed apart from the tab: another tab on the folder would share its listing.
    const auto fresh = [&] {
        // Sorted by defaultSortOrder so it can be compared row for row with the model.
        return shown(ItemSorter::sort(FileSystemService().listDirectory(tree.root(), false), defaultSortOrder()));
    };
    const auto rows = [&] {
        FileItemList items;
        for (int row = 0; row < model.rowCount(); ++row)
            items.push_back(*model.itemAt(row));
        return shown(items);
    };
    for (int burst = 0; burst < 8; ++burst) {
        SCOPED_TRACE(burst);
        for (int step = 0; step < 5; ++step) {
            // The folder is listed again before each step, because earlier steps rename and remove
            // entries.
            const auto present = FileSystemService().listDirectory(tree.root(), true);
            const std::string name = present[random() % present.size()].name;
            // The counter makes every new name unique, and the random first letter can place it
            // anywhere in the name order, so renames move rows across the sort.
            const std::string other = std::string(1, char('a' + random() % 26)) + std::to_string(++made);
            switch (random() % 5) {
            case 0: tree.file(other); break;
            case 1: fs::remove_all(tree / name); break;
            case 2: fs::rename(tree / name, tree / other); break;
            case 3:
                // Only files are given a new size; a path that is now a folder is skipped.
                if (!fs::is_directory(tree / name))
                    tree.fileOfSize(name, 500 + burst);
                break;
            // The entry is removed and a folder is made under the same name, so a record changes
            // kind while keeping its path.
            case 4: fs::remove_all(tree / name); fs::create_directory(tree / name); break;
            }
        }
        const auto expected = fresh();
        // Each burst is compared only once the watcher has delivered it, by waiting until the rows
        // equal the fresh listing.
        ASSERT_TRUE(waitUntil([&] { return rows() == expected; })) << "burst " << burst;
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(loads.count(), 0) << "no change needed a full listing";
}

// Only a listing of another folder resets the rows; typing a filter after it
// narrows the same rows again.
TEST(FileListModelTest, NavigationResetsAndFilterNarrowsByRows)
{
    TempTree tree({"one/", "one/apple", "one/banana", "one/cherry", "two/", "two/x"});
    TabModel tab(tree / "one", false);
    FileListModel model(&tab);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 3; }));
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // "an" keeps only banana and "ana" keeps it too; going back to "a" brings apple back as an
    // insert, so the narrowing emitted rowsRemoved with no reset.
    tab.setFilterQuery("an");
    EXPECT_EQ(rowNames(model), (std::vector<std::string>{"banana"}));
    tab.setFilterQuery("ana");
    tab.setFilterQuery("a");
    EXPECT_EQ(rowNames(model), (std::vector<std::string>{"apple", "banana"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(removed.count(), 1);

    // Moving to another folder is the one change allowed to reset, and it does so exactly once.
    tab.navigate(tree / "two");
    ASSERT_TRUE(reloaded(tab, model));
    EXPECT_EQ(rowNames(model), (std::vector<std::string>{"x"}));
    EXPECT_EQ(resets.count(), 1);
}

// A large folder opened anew shows its first rows while the rest is read; the
// rest then follows as inserted rows below them, with no reset, and the status
// line says the folder is still loading until then.
TEST(FileListModelTest, LargeFolderShowsItsFirstRowsFirst)
{
    TempTree tree({"small/", "small/x", "large/", "large/0-current"});
    // Together with 0-current, large holds firstRowsThreshold + 1 entries.
    for (std::size_t i = 0; i < FileSystemService::firstRowsThreshold; ++i)
        std::ofstream(tree / "large" / ("f" + std::to_string(i)));
    // Starting in small makes the move to large a listing of a folder not yet shown.
    TabModel tab(tree / "small", false);
    FileListModel model(&tab);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return !tab.isLoading(); }));

    std::vector<std::pair<std::size_t, bool>> published;  // items, first rows only
    // Records every publication of the tab's items; while only the first rows are out, the tab
    // must still be loading and the status line must read "Loading…".
    QObject::connect(&tab, &TabModel::itemsChanged, [&] {
        published.emplace_back(tab.items().size(), tab.showsFirstRowsOnly());
        if (tab.showsFirstRowsOnly()) {
            EXPECT_TRUE(tab.isLoading());
            EXPECT_EQ(StatusBarText::leading(tab, Localization::english()), QStringLiteral("Loading…"));
        }
    });
    tab.navigate(tree / "large");
    ASSERT_TRUE(waitUntil([&] { return !tab.isLoading(); }, std::chrono::seconds(20)));
    const std::size_t all = FileSystemService::firstRowsThreshold + 1;
    // Exactly two publications are expected: firstRowsCount items flagged as first rows only, then
    // all of them; the rest of the rows arrive as inserts below the first ones.
    ASSERT_EQ(published, (std::vector<std::pair<std::size_t, bool>>{{FileSystemService::firstRowsCount, true},
                                                                    {all, false}}));
    EXPECT_EQ(model.rowCount(), static_cast<int>(all));
    // "0-current" sorts ahead of every f name, so it is among the first rows and stays in row 0.
    EXPECT_EQ(model.itemAt(0)->name, "0-current");

    // A reload of the folder shown keeps its rows and publishes no first rows
    // on their own.
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    published.clear();
    tab.reload();
    ASSERT_TRUE(waitUntil([&] { return !tab.isLoading(); }, std::chrono::seconds(20)));
    EXPECT_EQ(resets.count(), 0);
    // Every publication after the reload must be a full one.
    for (const auto& [count, firstOnly] : published)
        EXPECT_FALSE(firstOnly);
}

// Date Modified reads as the info sheet's Modified row does: year,
// abbreviated month, day, hour and minute in the user's locale, no seconds.
TEST(FileListModelTest, DateModifiedTakesTheInfoSheetsMediumForm)
{
    TempTree tree({"note.txt"});
    // 37 seconds are added so the check proves that seconds are left out of the cell.
    tree.setModified("note.txt", localTime(2026, 12, 5, 15, 4) + std::chrono::seconds(37));
    TabModel tab(tree.root(), false);
    FileListModel model(&tab);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    const std::optional<FileInfo> info = readFileInfo(tree / "note.txt");
    ASSERT_TRUE(info);
    const struct {
        const char* locale;
        const char* text;
    } cases[] = {{"en_US", "Dec 5, 2026 3:04 PM"}, {"ja_JP", "2026年12月5日 15:04"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleScope locale(c.locale);
        const QString cell = model.data(model.index(0, FileListModel::ModifiedColumn), Qt::DisplayRole).toString();
        EXPECT_EQ(cell, QString::fromUtf8(c.text));
        // The sheet is built with the English localization, yet its date must follow the locale
        // set above, just as the cell does.
        InfoSheetModel sheet(tree / "note.txt", info, Localization::english());
        QString modifiedRow;
        for (const InfoSheetModel::Row& row : sheet.rows())
            if (row.label == L10nKey::infoModified)
                modifiedRow = row.value;
        EXPECT_EQ(cell, modifiedRow);
    }
}

// Cut items read as cut in both item models while the cut waits for a paste;
// whatever replaces or clears the file clipboard takes the marks away, and
// every change reaches the views as a data change.
TEST(FileListModelTest, CutItemsAreMarkedInTheListAndTheColumnsUntilTheClipboardChanges)
{
    TempTree tree({"a", "b", "c"});
    WorkspaceModel workspace(false);
    CutMarks marks(&workspace);
    TabModel tab(tree.root(), false);
    FileListModel list(&tab);
    // Both models read the same CutMarks, which follows the workspace clipboard.
    list.setCutMarks(&marks);
    ColumnBrowserModel browser(tree.root(), false);
    browser.start();
    ColumnItemModel column(&browser, 0);
    column.setCutMarks(&marks);
    QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester columnTester(&column, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return list.rowCount() == 3 && column.rowCount() == 3; }));
    // Lists, in row order, the display names of the rows whose cut role is true.
    auto cutIn = [](const QAbstractItemModel& model, int role) {
        std::vector<std::string> cut;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, 0).data(role).toBool())
                cut.push_back(model.index(row, 0).data(Qt::DisplayRole).toString().toStdString());
        return cut;
    };
    using Names = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void()> act;
        Names cut;
    };
    // A copy clears the earlier cut's marks, a new cut replaces them, and a paste of the cut
    // clears them.
    const Step steps[] = {
        {"cut a", [&] { workspace.writeClipboard({tree / "a"}, ClipboardOperation::move); }, {"a"}},
        {"copy b", [&] { workspace.writeClipboard({tree / "b"}, ClipboardOperation::copy); }, {}},
        {"cut b and c", [&] { workspace.writeClipboard({tree / "b", tree / "c"}, ClipboardOperation::move); },
         {"b", "c"}},
        {"the cut pasted", [&] { workspace.clearCutAfterPaste(); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QSignalSpy listChanged(&list, &QAbstractItemModel::dataChanged);
        QSignalSpy columnChanged(&column, &QAbstractItemModel::dataChanged);
        step.act();
        EXPECT_EQ(cutIn(list, FileListModel::CutRole), step.cut);
        EXPECT_EQ(cutIn(column, ColumnItemModel::CutRole), step.cut);
        // Each clipboard change reaches each model as exactly one dataChanged, even when the marks
        // only disappear.
        EXPECT_EQ(listChanged.count(), 1);
        EXPECT_EQ(columnChanged.count(), 1);
    }
}

}  // namespace corvane
