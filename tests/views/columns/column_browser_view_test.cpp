/*
 * Tests of the column browser view that drive it through real key, mouse, drag-and-drop,
 * context-menu and accessibility events on a small temporary tree. Each test builds a Columns
 * fixture, which wires a workspace, one pane's tab in column mode and a ColumnBrowserView over
 * that tab, then waits until every column has loaded and the view shows one widget per model
 * column. Actions go in through the view and are checked against the model (selections, active
 * column, chain length), the tab (focus folder, selection, current folder) and the file system.
 * Loading is asynchronous, so nearly every step is followed by settled() or waitUntil before
 * anything is read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "app/models/actions/pane_actions.h"
#include "app/models/settings/app_settings.h"
#include "app/models/support/icon_cache.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/columns/column_browser_view.h"
#include "app/views/columns/column_widget.h"
#include "core/paths/file_uri.h"
#include "support/temp_tree.h"

namespace corvane {

using test::names;
using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;
using Mode = ColumnBrowserModel::SelectMode;

namespace {

// Returns the selected names in the order selectedItems gives them, so comparing against a vector
// also checks that order.
std::vector<std::string> selectedNames(const ColumnBrowserModel& model, int column)
{
    return names(model.selectedItems(column));
}

// Keeps only each path's last component, in the given order, so dragged or dropped paths compare
// as short names.
std::vector<std::string> fileNames(const std::vector<Path>& urls)
{
    std::vector<std::string> out;
    for (const Path& url : urls)
        out.push_back(url.filename().string());
    return out;
}

// A browser over a tab of its own in the left pane, in column mode, on a small
// tree: folders a (holding x/ and y.txt) and e, files b.txt, c.txt, d.txt.
struct Columns {
    // With the default tree, column 0 lists a, e, b.txt, c.txt, d.txt: folders come first, as the
    // key cases show ("home" gives a, "end" gives d.txt). Selecting a folder opens one more
    // column, so selecting a gives two columns and selecting a file gives one. Members are built
    // in declaration order, so settingsDir exists before store reads its path, and workspace
    // exists before pane takes its first pane.
    explicit Columns(std::initializer_list<std::string> entries = {"a/", "a/x/", "a/x/deep.txt", "a/y.txt",
                                                                    "a/z.txt", "b.txt", "c.txt", "d.txt", "e/"})
        : tree(entries),
          store(QString::fromStdString((settingsDir / "s.ini").native()), QSettings::IniFormat),
          settings(store), workspace(false), pane(workspace.panes()[0]),
          actions(&workspace, pane, &settings)
    {
        // The language is set before any view exists; the empty-folder test compares the label
        // with English text.
        settings.setLanguage(AppLanguage::english);
        // The tab opens at the tree's root and is made active and put in column mode before the
        // view is created and attached to it.
        tab = pane->addTab(tree.root(), false);
        pane->setActiveTabID(tab->id());
        tab->setViewMode(ViewMode::column);
        view = std::make_unique<ColumnBrowserView>(&actions);
        // Files the browser would open are recorded instead, and tests compare `opened` with the
        // paths they expect.
        view->setOpenFileHandler([this](const Path& url) { opened.push_back(url); });
        // The deep-chain test relies on this width holding fewer than six columns, so that the
        // strip must scroll.
        view->resize(900, 400);
        view->setTab(tab);
        view->show();
        // EXPECT rather than ASSERT: a first listing that never settles is recorded, and the test
        // itself goes on to fail at its own checks.
        EXPECT_TRUE(settled());
    }

    ColumnBrowserModel& model() const { return *view->model(); }
    Path at(const std::string& relative) const { return tree / relative; }
    // Every column loaded (and the widgets following).
    bool settled() const
    {
        // Ready means a model exists (it is null outside column mode), the tab is not loading, no
        // column is loading, and the view has caught up to the model's column count. waitUntil
        // returns false once its default five seconds pass.
        return waitUntil([&] {
            if (!view->model() || tab->isLoading())
                return false;
            for (const auto& c : model().columns())
                if (c.isLoading)
                    return false;
            return view->columnCount() == model().columnCount();
        });
    }
    // Selects straight through the model, not through events. An ASSERT failure here leaves only
    // this helper, so callers in a test body continue unless they check for a fatal failure.
    void select(const std::string& relative, int column, Mode mode = Mode::single)
    {
        model().select(at(relative), column, mode);
        ASSERT_TRUE(settled());
    }
    // The rectangle is in viewport coordinates, which is where click() and drag events deliver
    // their positions. A name not listed gives row -1, which the EXPECT reports by name.
    QRect rowRect(int column, const std::string& relative) const
    {
        ColumnWidget* widget = view->columnWidget(column);
        const int row = widget->rows()->rowOf(at(relative));
        EXPECT_GE(row, 0) << relative;
        return widget->list()->visualRect(widget->rows()->index(row));
    }
    // The row must be listed in that column: the item is dereferenced without a check.
    FileItem itemOf(int column, const std::string& relative) const
    {
        ColumnItemModel* rows = view->columnWidget(column)->rows();
        return *rows->itemAt(rows->rowOf(at(relative)));
    }
    QWidget* viewport(int column) const { return view->columnWidget(column)->list()->viewport(); }
    // Clicks the centre of the row on the list's viewport, the widget that receives mouse events.
    void click(int column, const std::string& relative, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(viewport(column), Qt::LeftButton, mods, rowRect(column, relative).center());
    }
    // Sends one key press to the browser; true when the browser consumed it.
    bool key(int key, Qt::KeyboardModifiers mods = {}, bool autoRepeat = false, const QString& text = {})
    {
        // sendEvent delivers the event synchronously, so whether the browser accepted it can be
        // read as soon as it returns.
        QKeyEvent event(QEvent::KeyPress, key, mods, text, autoRepeat);
        QApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }

    TempTree tree;
    TempTree settingsDir;
    QSettings store;
    AppSettings settings;
    WorkspaceModel workspace;
    PaneModel* pane;
    PaneActions actions;
    TabModel* tab = nullptr;
    std::unique_ptr<ColumnBrowserView> view;
    std::vector<Path> opened;
};

}  // namespace

// The key map, one row per situation: a starting state, the keys pressed,
// and the selections, active column and chain length that must follow.
TEST(ColumnBrowserViewTest, KeyMap)
{
    // One key press: text is what type-to-select reads, and autoRepeat marks a press generated by
    // holding the key.
    struct Key {
        int key;
        Qt::KeyboardModifiers mods = {};
        bool autoRepeat = false;
        QString text = {};
    };
    // The selections are compared only for as many columns as are listed, after the column count
    // has been asserted.
    struct Case {
        const char* name;
        std::function<void(Columns&)> setup;
        std::vector<Key> keys;
        int activeColumn;
        int columnCount;
        std::vector<std::vector<std::string>> selections;  // per column
    };
    // Each expected column count follows from the row left selected: a folder opens one more
    // column, so "a" gives two and "x" inside a gives three, while a file such as d.txt gives one.
    const std::vector<Case> cases = {
        {"down without selection or cursor selects the first row", {}, {{Qt::Key_Down}}, 0, 2, {{"a"}, {}}},
        {"up without selection or cursor selects the first row", {}, {{Qt::Key_Up}}, 0, 2, {{"a"}, {}}},
        {"down on the last row stays there", [](Columns& c) { c.select("d.txt", 0); }, {{Qt::Key_Down}}, 0, 1,
         {{"d.txt"}}},
        {"down moves to the next row", [](Columns& c) { c.select("b.txt", 0); }, {{Qt::Key_Down}}, 0, 1,
         {{"c.txt"}}},
        {"shift+down twice from one row selects three",
         [](Columns& c) { c.click(0, "b.txt"); },
         {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}},
         0,
         1,
         {{"b.txt", "c.txt", "d.txt"}}},
        {"end selects the last row", [](Columns& c) { c.select("b.txt", 0); }, {{Qt::Key_End}}, 0, 1,
         {{"d.txt"}}},
        {"home selects the first row", [](Columns& c) { c.select("d.txt", 0); }, {{Qt::Key_Home}}, 0, 2,
         {{"a"}, {}}},
        {"page down in a short column reaches its last row", [](Columns& c) { c.select("b.txt", 0); },
         {{Qt::Key_PageDown}}, 0, 1, {{"d.txt"}}},
        {"page up in a short column reaches its first row", [](Columns& c) { c.select("c.txt", 0); },
         {{Qt::Key_PageUp}}, 0, 2, {{"a"}, {}}},
        {"shift+end extends to the last row", [](Columns& c) { c.click(0, "b.txt"); },
         {{Qt::Key_End, Qt::ShiftModifier}}, 0, 1, {{"b.txt", "c.txt", "d.txt"}}},
        {"a held down arrow moves one row only", [](Columns& c) { c.click(0, "b.txt"); },
         {{Qt::Key_Down}, {Qt::Key_Down, {}, true}, {Qt::Key_Down, {}, true}}, 0, 1, {{"c.txt"}}},
        {"left changes only the active column",
         [](Columns& c) {
             c.select("a", 0);
             c.select("a/y.txt", 1);
         },
         {{Qt::Key_Left}},
         0,
         2,
         {{"a"}, {"y.txt"}}},
        {"left in the first column changes nothing", [](Columns& c) { c.select("a", 0); }, {{Qt::Key_Left}}, 0,
         2, {{"a"}, {}}},
        {"right into a column without selection selects its first row",
         [](Columns& c) { c.select("a", 0); },
         {{Qt::Key_Right}},
         1,
         3,
         {{"a"}, {"x"}, {}}},
        {"right into a column with a selection keeps it",
         [](Columns& c) {
             c.select("a", 0);
             c.select("a/z.txt", 1);
             // Makes column 0 active while column 1 keeps z.txt, so that Right enters a column
             // that already has a selection.
             c.model().setActiveColumnIndex(0);
         },
         {{Qt::Key_Right}},
         1,
         2,
         {{"a"}, {"z.txt"}}},
        {"right at the last column changes nothing", [](Columns& c) { c.select("b.txt", 0); }, {{Qt::Key_Right}},
         0, 1, {{"b.txt"}}},
        {"typing a name selects the first row it starts", {}, {{Qt::Key_C, {}, false, "c"}}, 0, 1, {{"c.txt"}}},
        {"typing ignores case", {}, {{Qt::Key_D, Qt::ShiftModifier, false, "D"}}, 0, 1, {{"d.txt"}}},
        {"typing acts in the active column",
         [](Columns& c) {
             c.select("a", 0);
             c.select("a/y.txt", 1);
         },
         {{Qt::Key_Z, {}, false, "z"}},
         1,
         2,
         {{"a"}, {"z.txt"}}},
        {"a name no row starts changes nothing", [](Columns& c) { c.select("b.txt", 0); },
         {{Qt::Key_Q, {}, false, "q"}}, 0, 1, {{"b.txt"}}},
        {"up in the second column moves there, dropping the column after it",
         [](Columns& c) {
             // Up from y.txt lands on x, a folder, which opens a third column; the old column
             // after a's is replaced by x's.
             c.select("a", 0);
             c.select("a/y.txt", 1);
         },
         {{Qt::Key_Up}},
         1,
         3,
         {{"a"}, {"x"}, {}}},
    };
    // A fresh fixture per case, so no selection, anchor or typed name carries from one case into
    // the next.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Columns c;
        if (row.setup)
            row.setup(c);
        for (const Key& k : row.keys) {
            // A repeated key may be declined: the browser leaves auto-repeat to others, and the
            // held-arrow case expects one move only.
            EXPECT_TRUE(c.key(k.key, k.mods, k.autoRepeat, k.text) || k.autoRepeat);
            // Stops at the first key that leaves the browser unsettled; SCOPED_TRACE names the
            // failing case.
            ASSERT_TRUE(c.settled());
        }
        EXPECT_EQ(c.model().activeColumnIndex(), row.activeColumn);
        // Asserted first so the per-column loop never asks for a column the model does not have.
        ASSERT_EQ(c.model().columnCount(), row.columnCount);
        for (std::size_t i = 0; i < row.selections.size(); ++i)
            EXPECT_EQ(selectedNames(c.model(), static_cast<int>(i)), row.selections[i]) << "column " << i;
    }
}

// Back or Up out of a folder selects it in the first column, and the keys go
// on from there.
TEST(ColumnBrowserViewTest, GoingBackOrUpSelectsTheFolderLeft)
{
    // Both ways out of a, navigating to the parent and going back, must leave a selected in the
    // first column.
    for (const bool up : {false, true}) {
        SCOPED_TRACE(up ? "up" : "back");
        Columns c;
        c.tab->navigate(c.at("a"));
        ASSERT_TRUE(c.settled());
        up ? c.tab->navigate(c.tree.root()) : c.tab->goBack();
        // The model is rebuilt after navigation and may be null for a while, so it is checked
        // before any column is read.
        ASSERT_TRUE(waitUntil([&] { return c.view->model() && selectedNames(c.model(), 0) == std::vector<std::string>{"a"}; }));
        EXPECT_EQ(c.view->cursor(), c.at("a"));
        ASSERT_TRUE(c.settled());
        // Down from a reaches e, the next row, which proves the keyboard cursor sits on a and not
        // on the first row by default.
        EXPECT_TRUE(c.key(Qt::Key_Down));
        EXPECT_EQ(selectedNames(c.model(), 0), std::vector<std::string>{"e"});
    }
}

// A chain deeper than the strip is wide scrolls to its last column; going back
// with Left brings each column it reaches into view again.
TEST(ColumnBrowserViewTest, LeftAndRightScrollTheActiveColumnIntoView)
{
    // Each folder holds only the next one, so the chain a through e plus the column listing f.txt
    // makes six columns.
    Columns c({"a/", "a/b/", "a/b/c/", "a/b/c/d/", "a/b/c/d/e/", "a/b/c/d/e/f.txt"});
    // The column index is half the path's length: "a" gives 0, "a/b" gives 3/2 = 1, and so on up
    // to "a/b/c/d/e", 9/2 = 4.
    for (const char* chain : {"a", "a/b", "a/b/c", "a/b/c/d", "a/b/c/d/e"})
        c.select(chain, static_cast<int>(std::string(chain).size() / 2));
    ASSERT_EQ(c.view->columnCount(), 6);
    QScrollBar* bar = c.view->strip()->horizontalScrollBar();
    // Lets the strip finish scrolling before its position is read.
    QCoreApplication::processEvents();
    ASSERT_GT(bar->value(), 0) << "the strip shows the last column";
    // A column is in view when its widget lies wholly inside the shown span. With the bar at 300
    // and a viewport 900 wide, shown covers 300 to 1199; right() is one short of the edge, hence
    // the +1, so a widget at x 1000 that is 200 wide passes.
    const auto inView = [&](int column) {
        const QRect shown(bar->value(), 0, c.view->strip()->viewport()->width(), 1);
        const QWidget* widget = c.view->columnWidget(column);
        return shown.left() <= widget->x() && widget->x() + widget->width() <= shown.right() + 1;
    };
    // Walks Left from the column before the active one down to the first, checking each new active
    // column is scrolled into view.
    for (int column = c.model().activeColumnIndex() - 1; column >= 0; --column) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(c.key(Qt::Key_Left));
        ASSERT_EQ(c.model().activeColumnIndex(), column);
        EXPECT_TRUE(inView(column));
    }
    // Then walks Right back out to column 5, the one listing f.txt.
    for (int column = 1; column <= 5; ++column) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(c.key(Qt::Key_Right));
        ASSERT_EQ(c.model().activeColumnIndex(), column);
        EXPECT_TRUE(inView(column));
    }
}

namespace {

// What accessibility tools read from column `column`'s list: the names of the
// rows in the SELECTED state, and of the row in the FOCUSED state ("" for none).
struct AccessibleRows {
    // Names in list order of the rows reported selected, and the one reported focused ("" when
    // none is).
    std::vector<std::string> selected;
    std::string focused;
    bool operator==(const AccessibleRows&) const = default;
};

AccessibleRows accessibleRows(const Columns& c, int column)
{
    AccessibleRows rows;
    // Either the interface or its table part may be missing; the sentinel "no table" makes any
    // comparison fail visibly instead of crashing.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(c.view->columnWidget(column)->list());
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    if (table == nullptr)
        return {{"no table"}, {}};
    // Reads every row's cell in column 0, taking its name and its selected and focused states.
    for (int row = 0; row < table->rowCount(); ++row) {
        QAccessibleInterface* cell = table->cellAt(row, 0);
        const std::string name = cell->text(QAccessible::Name).toStdString();
        if (cell->state().selected)
            rows.selected.push_back(name);
        if (cell->state().focused)
            rows.focused = name;
    }
    // The table's own list of selected cells must give the same names as the per-cell states.
    std::vector<std::string> viaSelection;
    for (QAccessibleInterface* cell : table->selectedCells())
        viaSelection.push_back(cell->text(QAccessible::Name).toStdString());
    EXPECT_EQ(viaSelection, rows.selected) << "the selection interface agrees with the states";
    return rows;
}

}  // namespace

TEST(ColumnBrowserViewTest, RowsReportSelectionAndFocusToAccessibilityTools)
{
    Columns c;
    // Accessibility is switched on, so the list view keeps its accessible states current while the
    // steps run.
    QAccessible::setActive(true);

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<AccessibleRows> columns;
    };
    // The steps share one fixture and build on each other. After "ctrl+click toggles", c.txt has
    // been toggled out of c.txt and d.txt: the selection is d.txt alone, but the focus stays on
    // the clicked c.txt.
    const Step steps[] = {
        {"a click selects and focuses the row", [&] { c.click(0, "b.txt"); }, {{{"b.txt"}, "b.txt"}}},
        {"down moves both", [&] { c.key(Qt::Key_Down); }, {{{"c.txt"}, "c.txt"}}},
        {"shift+down extends", [&] { c.key(Qt::Key_Down, Qt::ShiftModifier); }, {{{"c.txt", "d.txt"}, "d.txt"}}},
        {"ctrl+click toggles", [&] { c.click(0, "c.txt", Qt::ControlModifier); }, {{{"d.txt"}, "c.txt"}}},
        {"right into a folder's column focuses its first row there",
         [&] {
             c.click(0, "a");
             ASSERT_TRUE(c.settled());
             c.key(Qt::Key_Right);
         },
         {{{"a"}, ""}, {{"x"}, "x"}, {{}, ""}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(c.settled());
        for (std::size_t i = 0; i < step.columns.size(); ++i) {
            const int column = static_cast<int>(i);
            // Accessible state may lag the model, so each column is polled. On failure the message
            // reads the rows again to show what was reported.
            EXPECT_TRUE(waitUntil([&] { return accessibleRows(c, column) == step.columns[i]; }))
                << "column " << i << ": selected " << ::testing::PrintToString(accessibleRows(c, column).selected)
                << ", focused " << accessibleRows(c, column).focused;
        }
    }
}

TEST(ColumnBrowserViewTest, TheMapKeysAreConsumedAndOthersAreNot)
{
    Columns c;
    // Each navigation key is consumed. The selection moves with each one, but only acceptance is
    // checked here.
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown,
                    Qt::Key_Left, Qt::Key_Right})
        EXPECT_TRUE(c.key(key)) << key;
    // The keys below are passed on, so that commands elsewhere in the window receive them.
    EXPECT_FALSE(c.key(Qt::Key_Space)) << "Space is the preview command's key";
    EXPECT_FALSE(c.key(Qt::Key_Down, Qt::NoModifier, true)) << "auto-repeat is left to others";
    EXPECT_FALSE(c.key(Qt::Key_A));
    EXPECT_FALSE(c.key(Qt::Key_Up, Qt::ControlModifier)) << "Ctrl+Up belongs to the parent-folder command";
}

TEST(ColumnBrowserViewTest, ReturnOpensFoldersInTheTabAndFilesWithTheirApplication)
{
    Columns c;
    // Return is a shortcut of the browser: it needs the keyboard.
    QApplication::setActiveWindow(c.view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.view.get()));
    c.view->setFocus();
    c.select("a", 0);
    // Leaves column 1 active on a file, so Return opens z.txt through the open handler.
    c.select("a/z.txt", 1);
    EXPECT_TRUE(c.key(Qt::Key_Return));
    ASSERT_EQ(c.opened.size(), 1u);
    EXPECT_EQ(c.opened[0], c.at("a/z.txt"));

    // Column 0 is made active, where a is selected, so Return now enters the folder in the tab.
    c.model().setActiveColumnIndex(0);
    EXPECT_TRUE(c.key(Qt::Key_Return));
    EXPECT_EQ(c.tab->currentDirectory(), c.at("a"));
    ASSERT_TRUE(c.settled());
    // Rebuilt rooted at the new folder.
    EXPECT_EQ(c.model().rootURL(), c.at("a"));
    EXPECT_EQ(c.model().columnCount(), 1);
    EXPECT_EQ(c.view->columnCount(), 1);
    EXPECT_EQ(*c.tab->columnFocusDirectory(), c.at("a"));
}

TEST(ColumnBrowserViewTest, MouseSelectionModes)
{
    // One click in column 0, with optional modifiers.
    struct Click {
        std::string name;
        Qt::KeyboardModifiers mods = {};
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<std::string> selected;
        int columnCount;
    };
    // The order of column 0 matters for the shift cases: b.txt to d.txt spans c.txt. With two
    // folders selected no single folder is chosen, so no second column opens.
    const std::vector<Case> cases = {
        {"plain click selects one row", {{"b.txt"}, {"d.txt"}}, {"d.txt"}, 1},
        {"ctrl toggles rows in", {{"b.txt"}, {"d.txt", Qt::ControlModifier}}, {"b.txt", "d.txt"}, 1},
        {"ctrl toggles a row out", {{"b.txt"}, {"d.txt", Qt::ControlModifier}, {"b.txt", Qt::ControlModifier}},
         {"d.txt"}, 1},
        {"shift extends from the anchor", {{"b.txt"}, {"d.txt", Qt::ShiftModifier}}, {"b.txt", "c.txt", "d.txt"}, 1},
        {"ctrl wins over shift", {{"b.txt"}, {"d.txt", Qt::ControlModifier | Qt::ShiftModifier}},
         {"b.txt", "d.txt"}, 1},
        {"a plain click on a row of a multi-selection selects it alone",
         {{"b.txt"}, {"d.txt", Qt::ShiftModifier}, {"c.txt"}}, {"c.txt"}, 1},
        {"a single folder opens the next column", {{"a"}}, {"a"}, 2},
        {"two folders open nothing", {{"a"}, {"e", Qt::ControlModifier}}, {"a", "e"}, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Columns c;
        for (const Click& click : row.clicks) {
            c.click(0, click.name, click.mods);
            ASSERT_TRUE(c.settled());
        }
        EXPECT_EQ(selectedNames(c.model(), 0), row.selected);
        EXPECT_EQ(c.model().columnCount(), row.columnCount);
        // The cursor follows the last row clicked, whatever the modifiers were.
        EXPECT_EQ(*c.view->cursor(), c.at(row.clicks.back().name));
    }
}

TEST(ColumnBrowserViewTest, AClickActivatesThePaneAndDoubleClickOpens)
{
    Columns c;
    // Another pane is made active first, so that the click's activation of this pane can be seen.
    c.workspace.setActivePaneID(c.workspace.panes()[1]->id());
    QSignalSpy activated(c.view.get(), &ColumnBrowserView::activated);
    c.click(0, "b.txt");
    EXPECT_EQ(c.workspace.activePaneID(), c.pane->id());
    EXPECT_EQ(activated.count(), 1);

    // Double-clicking a file goes to the open handler; double-clicking the folder e below
    // navigates the tab into it.
    QTest::mouseDClick(c.viewport(0), Qt::LeftButton, {}, c.rowRect(0, "c.txt").center());
    ASSERT_EQ(c.opened.size(), 1u);
    EXPECT_EQ(c.opened[0], c.at("c.txt"));
    QTest::mouseDClick(c.viewport(0), Qt::LeftButton, {}, c.rowRect(0, "e").center());
    EXPECT_EQ(c.tab->currentDirectory(), c.at("e"));
    ASSERT_TRUE(c.settled());
    EXPECT_EQ(c.model().rootURL(), c.at("e"));
}

// A click ends the name being typed: the next key begins a new one.
TEST(ColumnBrowserViewTest, AClickEndsTheTypedName)
{
    Columns c;
    // Typing c picks c.txt. Were the click not to end the name, the next key would make "cd",
    // which no row starts.
    c.key(Qt::Key_C, {}, false, "c");
    EXPECT_EQ(selectedNames(c.model(), 0), std::vector<std::string>{"c.txt"});
    c.click(0, "b.txt");
    c.key(Qt::Key_D, {}, false, "d");
    EXPECT_EQ(selectedNames(c.model(), 0), std::vector<std::string>{"d.txt"});
}

TEST(ColumnBrowserViewTest, DraggingCarriesTheRowOrTheWholeSelection)
{
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::string dragged;
        std::vector<std::string> carried;
    };
    // An unselected row drags alone. A selected row carries the whole selection in column order,
    // so d.txt and b.txt selected give b.txt then d.txt.
    const std::vector<Case> cases = {
        {"an unselected row drags alone", {"b.txt", "c.txt"}, "d.txt", {"d.txt"}},
        {"a selected row drags the whole selection in column order", {"d.txt", "b.txt"}, "d.txt",
         {"b.txt", "d.txt"}},
        {"nothing selected", {}, "c.txt", {"c.txt"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Columns c;
        // Toggle mode adds each name to the selection in turn.
        for (const std::string& name : row.selected)
            c.select(name, 0, Mode::toggle);
        const int r = c.view->columnWidget(0)->rows()->rowOf(c.at(row.dragged));
        // The test takes ownership of the returned data.
        std::unique_ptr<QMimeData> mime(c.view->dragData(0, r));
        ASSERT_TRUE(mime);
        // The workspace records the same paths as the data carries.
        EXPECT_EQ(fileNames(c.workspace.draggingURLs()), row.carried);
        const FileUri::FileList files = FileUri::readFiles(*mime);
        EXPECT_EQ(fileNames(files.paths), row.carried);
        // A drag carries files without marking them as cut.
        EXPECT_FALSE(files.cut);
    }
}

TEST(ColumnBrowserViewTest, DraggedNamesStayByteExact)
{
    // A name that is not valid UTF-8 must come back from the drag data as the very same path.
    const std::string odd = test::invalidUtf8Name();
    Columns c({odd});
    std::unique_ptr<QMimeData> mime(c.view->dragData(0, 0));
    ASSERT_TRUE(mime);
    const FileUri::FileList files = FileUri::readFiles(*mime);
    ASSERT_EQ(files.paths.size(), 1u);
    EXPECT_EQ(files.paths[0], c.at(odd));
}

TEST(ColumnBrowserViewTest, DropTargets)
{
    // onto picks the target row in column 1, offered is what the source allows, and copies says
    // whether the file must stay in the source.
    struct Case {
        const char* name;
        std::string onto;  // a row of column 1, or "" for the empty area below the rows
        bool accepted;
        std::string landsIn;  // relative to the tree; "" when nothing moves
        Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        bool copies = false;  // else a drop moves
    };
    const std::vector<Case> cases = {
        {"a folder row takes the drop into itself", "a/x", true, "a/x"},
        {"a file row takes nothing", "a/y.txt", false, ""},
        {"the empty area drops into the deepest folder", "", true, "a"},
        {"a source that offers only a copy keeps its file", "", true, "a", Qt::CopyAction, true},
        {"into a folder row too", "a/x", true, "a/x", Qt::CopyAction, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Columns c;
        // The file starts in a separate tree, so after a move it is gone from there and after a
        // copy it is still there.
        TempTree outside({"dropped.txt"});
        // Selecting a opens column 1, listing x, y.txt and z.txt, which is where every drop goes.
        c.select("a", 0);
        // The empty area is taken 10 pixels above the viewport's bottom, below a's three rows.
        const QPoint pos = row.onto.empty()
            ? QPoint(20, c.view->columnWidget(1)->list()->viewport()->height() - 10)
            : c.rowRect(1, row.onto).center();
        QMimeData mime;
        // A uri-list ends each entry with CR LF.
        mime.setData("text/uri-list", FileUri::encode(outside / "dropped.txt") + "\r\n");
        const Qt::DropActions actions = row.offered;
        // The column takes the drag on entry even over a file row; the move event decides whether
        // a drop is possible there.
        QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.viewport(1), &enter);
        EXPECT_TRUE(enter.isAccepted()) << "the column is the drag's target";
        QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.viewport(1), &move);
        EXPECT_EQ(move.isAccepted(), row.accepted);
        QDropEvent drop(QPointF(pos), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.viewport(1), &drop);
        EXPECT_EQ(drop.isAccepted(), row.accepted);
        // A refused drop must move nothing: after a short wait the file is still where it was.
        if (row.landsIn.empty()) {
            QTest::qWait(50);
            EXPECT_TRUE(fs::exists(outside / "dropped.txt"));
            continue;
        }
        EXPECT_EQ(drop.dropAction(), row.copies ? Qt::CopyAction : Qt::MoveAction);
        EXPECT_TRUE(waitUntil([&] { return fs::exists(c.at(row.landsIn) / "dropped.txt"); }));
        // Waits for the transfer to finish, so a move has removed the source before the last
        // check.
        EXPECT_TRUE(waitUntil([&] { return c.actions.transfers().empty(); }));
        EXPECT_EQ(fs::exists(outside / "dropped.txt"), row.copies);
    }
}

TEST(ColumnBrowserViewTest, TheTabFollowsTheDeepestSelectionAndFolder)
{
    Columns c;
    // Before any click the focus folder is the root and nothing is selected.
    EXPECT_EQ(*c.tab->columnFocusDirectory(), c.tree.root());
    EXPECT_TRUE(c.tab->columnSelection().empty());
    c.click(0, "a");
    ASSERT_TRUE(c.settled());
    EXPECT_EQ(*c.tab->columnFocusDirectory(), c.at("a"));
    EXPECT_EQ(names(c.tab->columnSelection()), std::vector<std::string>{"a"});
    c.click(1, "a/y.txt");
    EXPECT_EQ(names(c.tab->columnSelection()), std::vector<std::string>{"y.txt"});
    // New items go to the folder of the column holding the selection, a.
    EXPECT_EQ(c.tab->newItemDirectory(), c.at("a"));
    // The preview panel shows for exactly one selected file and hides once a second file joins.
    EXPECT_TRUE(c.view->previewPanel()->isVisibleTo(c.view.get())) << "one file selected";
    c.click(1, "a/z.txt", Qt::ControlModifier);
    EXPECT_FALSE(c.view->previewPanel()->isVisibleTo(c.view.get())) << "two files selected";
}

TEST(ColumnBrowserViewTest, TheChainSurvivesReloadsOfTheTab)
{
    struct Case {
        const char* name;
        std::function<void(Columns&)> change;
        std::vector<std::string> column1;  // the listing of column 1 afterwards
        std::vector<std::string> selected1;
    };
    const std::vector<Case> cases = {
        {"a reload after a new file appears", [](Columns& c) {
             c.tree.file("a/new.txt");
             c.tab->reload();
         },
         {"new.txt", "x", "y.txt", "z.txt"}, {"x"}},
        {"the watcher after the tab's folder changed", [](Columns& c) {
             c.tree.file("a/w.txt");
             c.tree.file("f.txt");
         },
         {"w.txt", "x", "y.txt", "z.txt"}, {"x"}},
        {"a file operation copying into a column's folder", [](Columns& c) {
             c.actions.requestTransfer({c.itemOf(0, "b.txt")}, c.at("a"), TransferOperation::copy);
         },
         {"b.txt", "x", "y.txt", "z.txt"}, {"x"}},
        {"hidden files shown", [](Columns& c) {
             c.tree.file("a/.hidden");
             c.tab->setShowHidden(true);
         },
         {".hidden", "x", "y.txt", "z.txt"}, {"x"}},
    };
    // Each case first opens the chain a, x, deep.txt, three columns, and then changes something
    // beneath it.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Columns c;
        c.click(0, "a");
        ASSERT_TRUE(c.settled());
        c.click(1, "a/x");
        ASSERT_TRUE(c.settled());
        c.click(2, "a/x/deep.txt");
        ASSERT_EQ(c.model().columnCount(), 3);
        row.change(c);
        // Sorted so the comparison ignores listing order; ".hidden" and "new.txt" sort before "x"
        // by character code.
        auto listing = [&] {
            std::vector<std::string> n = names(c.model().column(1)->items);
            std::sort(n.begin(), n.end());
            return n;
        };
        EXPECT_TRUE(waitUntil([&] { return listing() == row.column1; })) << testing::PrintToString(listing());
        ASSERT_TRUE(c.settled());
        EXPECT_EQ(c.model().columnCount(), 3) << "the chain stays open";
        EXPECT_EQ(c.view->columnCount(), 3);
        EXPECT_EQ(selectedNames(c.model(), 1), row.selected1);
        EXPECT_EQ(names(c.tab->columnSelection()), std::vector<std::string>{"deep.txt"});
        EXPECT_EQ(*c.tab->columnFocusDirectory(), c.at("a/x"));
    }
}

TEST(ColumnBrowserViewTest, NavigationRebuildsAndTheListViewDiscards)
{
    Columns c;
    c.click(0, "a");
    ASSERT_TRUE(c.settled());
    // Remembered so the test can see that navigation replaces the model instead of reusing it.
    ColumnBrowserModel* before = c.view->model();
    c.tab->navigate(c.at("e"));
    ASSERT_TRUE(c.settled());
    EXPECT_NE(c.view->model(), before);
    EXPECT_EQ(c.model().rootURL(), c.at("e"));
    EXPECT_EQ(c.view->columnCount(), 1);
    EXPECT_TRUE(c.view->columnWidget(0)->emptyLabel()->isVisibleTo(c.view.get())) << "e is empty";
    EXPECT_EQ(c.view->columnWidget(0)->emptyLabel()->text(), "Empty Folder");

    c.tab->goBack();
    ASSERT_TRUE(c.settled());
    EXPECT_EQ(c.model().rootURL(), c.tree.root());
    ASSERT_TRUE(waitUntil([&] { return selectedNames(c.model(), 0) == std::vector<std::string>{"e"}; }));
    ASSERT_TRUE(c.settled());
    // Going back rebuilds rooted at the root with e, the folder just left, selected: two columns
    // with e's empty, not the old chain through a.
    EXPECT_EQ(c.model().columnCount(), 2) << "a rebuilt browser starts with the folder left, not the old chain";

    // In list mode the browser drops its model and widgets, the tab has no focus folder, and new
    // items go to the tab's own folder.
    c.tab->setViewMode(ViewMode::list);
    EXPECT_EQ(c.view->model(), nullptr);
    EXPECT_EQ(c.view->columnCount(), 0);
    EXPECT_FALSE(c.tab->columnFocusDirectory());
    EXPECT_EQ(c.tab->newItemDirectory(), c.tree.root());

    c.tab->setViewMode(ViewMode::column);
    ASSERT_TRUE(c.settled());
    EXPECT_EQ(c.model().rootURL(), c.tree.root());
}

TEST(ColumnBrowserViewTest, ColumnsShowTheirLoadingState)
{
    Columns c;
    // Read right after navigate, before settling: the new column is still loading and must show
    // its indicator.
    c.tab->navigate(c.at("a"));
    ColumnWidget* first = c.view->columnWidget(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->loadingIndicator()->isVisibleTo(c.view.get()));
    ASSERT_TRUE(c.settled());
    EXPECT_FALSE(c.view->columnWidget(0)->loadingIndicator()->isVisibleTo(c.view.get()));
    EXPECT_FALSE(c.view->columnWidget(0)->emptyLabel()->isVisibleTo(c.view.get()));
}

TEST(ColumnBrowserViewTest, ContextMenusNameTheirItemsAndFolder)
{
    Columns c;
    // The signal's second argument is the folder and its third whether the point was on an item.
    QSignalSpy spy(c.view.get(), &ColumnBrowserView::contextMenuRequested);
    c.click(0, "a");
    ASSERT_TRUE(c.settled());
    c.click(1, "a/y.txt");
    c.click(1, "a/z.txt", Qt::ControlModifier);
    auto menuAt = [&](int column, const QPoint& pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, c.viewport(column)->mapToGlobal(pos));
        QApplication::sendEvent(c.viewport(column), &event);
        const QList<QVariant> args = spy.takeLast();
        return std::make_pair(args[1].value<Path>(), args[2].toBool());
    };
    // Right-clicking z.txt inside a two-file selection names both files and a's folder.
    auto [dir, onItem] = menuAt(1, c.rowRect(1, "a/z.txt").center());
    EXPECT_EQ(dir, c.at("a"));
    EXPECT_TRUE(onItem);
    EXPECT_EQ(names(c.view->contextMenuItems()), (std::vector<std::string>{"y.txt", "z.txt"}));

    // Right-clicking an unselected row in column 0 names that row alone and leaves the selection
    // as it was.
    std::tie(dir, onItem) = menuAt(0, c.rowRect(0, "b.txt").center());
    EXPECT_EQ(dir, c.tree.root());
    EXPECT_TRUE(onItem);
    EXPECT_EQ(names(c.view->contextMenuItems()), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(selectedNames(c.model(), 0), std::vector<std::string>{"a"}) << "the selection stays";

    // Below the rows the menu names only the folder, with no items.
    std::tie(dir, onItem) = menuAt(1, QPoint(20, c.viewport(1)->height() - 5));
    EXPECT_EQ(dir, c.at("a"));
    EXPECT_FALSE(onItem);
    EXPECT_TRUE(c.view->contextMenuItems().empty());
}

TEST(ColumnBrowserViewTest, RevealSelectsTheFileOnceTheColumnHasLoaded)
{
    Columns c;
    c.tab->navigate(c.at("a"));
    // Asked for before the column has loaded, so the view must hold the request until the listing
    // arrives.
    c.view->revealItem(c.at("a/z.txt"));
    ASSERT_TRUE(c.settled());
    EXPECT_TRUE(waitUntil([&] { return selectedNames(c.model(), 0) == std::vector<std::string>{"z.txt"}; }));
    EXPECT_EQ(*c.view->cursor(), c.at("a/z.txt"));
    // Up from z.txt reaches y.txt, so the revealed row became the keyboard cursor.
    EXPECT_TRUE(c.key(Qt::Key_Up));
    EXPECT_EQ(selectedNames(c.model(), 0), std::vector<std::string>{"y.txt"}) << "keys continue from it";
}

// Items cut are drawn faint in their column, and drawn as before
// once the clipboard holds something else.
TEST(ColumnBrowserViewTest, CutRowsAreDrawnFaintWhileTheCutIsPending)
{
    Columns c;
    c.click(0, "c.txt");
    QListView* list = c.view->columnWidget(0)->list();
    const QRect cell = c.rowRect(0, "c.txt");
    // Lets pending paints run, then captures only the row's rectangle.
    auto paintRow = [&] {
        QCoreApplication::processEvents();
        return list->viewport()->grab(cell).toImage();
    };
    // The first paint requests the icon. Waiting until it is cached keeps a late-arriving icon
    // from being mistaken for the faint drawing.
    paintRow();  // asks for the row's icon
    ASSERT_TRUE(waitUntil([&] { return IconCache::shared().cachedIcon(c.at("c.txt")).has_value(); }));
    const QImage plain = paintRow();
    // A move on the clipboard marks c.txt as cut, which must change how its row is drawn.
    c.workspace.writeClipboard({c.at("c.txt")}, ClipboardOperation::move);
    ASSERT_TRUE(c.workspace.isCut(c.at("c.txt")));
    EXPECT_NE(paintRow(), plain);
    // Copying another file replaces the clipboard, which ends the cut, and the row is drawn as
    // before.
    c.workspace.writeClipboard({c.at("b.txt")}, ClipboardOperation::copy);
    EXPECT_EQ(paintRow(), plain);
}

}  // namespace corvane
