/*
 * Drives the main window with real key presses to check that Return and Backspace reach the
 * commands of each page's own CommandActions set on the list, icons, columns, search and trash
 * pages. The fixture adds a file whose text the search finds and records every command run by the
 * list, column and search sets into `ran`. It also trashes one file so the trash page has a row,
 * then shows and activates the window. show() puts the left pane on a page with a given selection,
 * focuses that page's item view and clears `ran`, so only the tested key press is compared. Each
 * case checks the recorded command and the folder the tab ends in.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/models/items/column_browser_model.h"
#include "app/models/search/search_model.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/columns/column_browser_view.h"
#include "app/views/commands/command_actions.h"
#include "app/views/list/file_grid.h"
#include "app/views/list/file_list_view.h"
#include "app/views/pane/pane_view.h"
#include "app/views/search/search_view.h"
#include "app/views/trash/trash_view.h"
#include "core/trash/trash.h"
#include "support/command_recorder.h"
#include "support/temp_tree.h"
#include "support/window_parts.h"

namespace corvane {

using test::waitUntil;

namespace {

// List and icons share one key command set; trash has no set here.
enum class Page { list, icons, columns, search, trash };

const char* pageName(Page page)
{
    switch (page) {
    case Page::list: return "list";
    case Page::icons: return "icons";
    case Page::columns: return "columns";
    case Page::search: return "search";
    case Page::trash: return "trash";
    }
    // Reached only for a value outside the enum.
    return "";
}

using Ran = test::RanCommand;

// The main window over a small tree, with the pages' own key commands watched.
class PageKeysTest : public ::testing::Test, public test::WindowParts {
public:
    PageKeysTest()
        : WindowParts({"docs/", "docs/a.txt", "docs/b.txt", "docs/deep/", "docs/deep/inner.txt", "other/", "data/"})
    {
    }

    void SetUp() override
    {
        // docs/deep/plan.txt is the only file holding "walrus", so the search page has exactly one
        // result.
        tree.file("docs/deep/plan.txt", "the walrus line\n");
        // Only the list, column and search sets are recorded, so any command the trash page might
        // run never shows up in `ran`.
        test::recordCommands({list()->keyCommands(), columns()->keyCommands(), search()->keyCommands()}, ran);
        // Gives the trash page one row to show.
        Trash::moveToTrash(tree.file("trashed.txt"));
        window.trash()->reload();
        // The second pane moves to "other", so only the left pane is on docs.
        workspace.panes()[1]->activeTab()->navigate(tree / "other");
        window.show();
        // Key clicks reach the focused widget only once the window is active, hence the wait.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    PaneView* left() { return window.leftPane(); }
    FileListView* list() { return left()->listContent(); }
    ColumnBrowserView* columns() { return left()->columnContent(); }
    SearchView* search() { return left()->searchContent(); }
    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    Path docs() const { return tree / "docs"; }
    bool settled() { return waitUntil([&] { return !tab()->isLoading(); }); }

    // Icons share the list's set. Trash returns null, and no trash case expects a command.
    const CommandActions* setOf(Page page)
    {
        switch (page) {
        case Page::list:
        case Page::icons: return list()->keyCommands();
        case Page::columns: return columns()->keyCommands();
        case Page::search: return search()->keyCommands();
        case Page::trash: return nullptr;
        }
        return nullptr;
    }

    QWidget* focus(Page page)
    {
        switch (page) {
        case Page::list: return list()->table();
        case Page::icons: return list()->grid();
        case Page::columns: return columns();
        case Page::search: return search()->table();
        case Page::trash: return left()->trashContent()->table();
        }
        return nullptr;
    }

    // Shows `page` of the left pane on docs with `selected` selected (for
    // the search: its one result current), the keyboard in its item view.
    void show(Page page, const std::vector<const char*>& selected)
    {
        // Every case starts from list mode on a fresh navigation, so the page and selection left
        // by the previous case are cleared.
        tab()->setViewMode(ViewMode::list);
        tab()->navigate(page == Page::trash ? TrashModel::placeLocation() : docs());
        ASSERT_TRUE(settled());
        // Icons are switched on only after the folder has loaded in list mode.
        if (page == Page::icons)
            tab()->setViewMode(ViewMode::icons);
        if (page == Page::columns) {
            tab()->setViewMode(ViewMode::column);
            // Selection needs the first column's rows, so the test waits for that column to finish
            // loading.
            ASSERT_TRUE(waitUntil([&] {
                return columns()->model() != nullptr && !columns()->model()->columns().empty()
                       && !columns()->model()->columns()[0].isLoading;
            }));
            // Toggling a folder in column 0 opens a new column that loads asynchronously, hence
            // the second wait over all columns.
            for (const char* name : selected)
                columns()->model()->select(docs() / name, 0, ColumnBrowserModel::SelectMode::toggle);
            ASSERT_TRUE(waitUntil([&] {
                for (const auto& column : columns()->model()->columns())
                    if (column.isLoading)
                        return false;
                return true;
            }));
            // Makes the docs column active, so keys act on it rather than on a column opened by
            // the selection.
            columns()->model()->setActiveColumnIndex(0);
        } else if (page == Page::list || page == Page::icons) {
            UrlSet urls;
            for (const char* name : selected)
                urls.insert(docs() / name);
            tab()->setSelection(std::move(urls));
        } else if (page == Page::search) {
            // Ctrl+Shift+F is sent to the list table of the active pane to open the search page.
            workspace.setActivePaneID(workspace.panes()[0]->id());
            list()->table()->setFocus();
            QTest::keyClick(list()->table(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_EQ(left()->currentContent(), search());
            QTest::keyClicks(search()->contentField(), "walrus");
            // Waits for the single result and for the search to stop, so no late row changes the
            // selection.
            ASSERT_TRUE(waitUntil([&] {
                return search()->table()->model()->rowCount() == 1 && !search()->search()->isRunning();
            }));
            if (!selected.empty())
                search()->table()->setCurrentIndex(search()->table()->model()->index(0, 0));
        } else {
            ASSERT_TRUE(waitUntil([&] { return left()->trashContent()->table()->isVisible(); }));
        }
        // Reactivates the left pane and processes events, so focus is in place before the key
        // arrives.
        workspace.setActivePaneID(workspace.panes()[0]->id());
        focus(page)->setFocus();
        QCoreApplication::processEvents();
        // Drops commands run while setting up, such as selection or navigation.
        ran.clear();
    }

    std::vector<Ran> ran;
};

struct PageKeyCase {
    QKeyCombination key;
    Page page;
    std::vector<const char*> selected;
    std::optional<CommandId> command;  // none: no page command takes the key
    const char* folderAfter;           // relative to the tree; "docs" where nothing moved
};

}  // namespace

// Return and Backspace are commands of each page's own set: each key runs
// its command where the page has one, and nothing where it has none or
// there is nothing to act on.
TEST_F(PageKeysTest, EachPageKeyTriggersItsCommandInEachView)
{
    using C = CommandId;
    using K = QKeyCombination;
    // Return with two items selected, Ctrl variants, and Backspace on the column, search and trash
    // pages must run nothing. Enter and Shift+Return act as Return on the list.
    const PageKeyCase cases[] = {
        {K(Qt::Key_Return), Page::list, {"deep"}, C::activateItem, "docs/deep"},
        {K(Qt::KeypadModifier | Qt::Key_Enter), Page::list, {"deep"}, C::activateItem, "docs/deep"},
        {K(Qt::SHIFT | Qt::Key_Return), Page::list, {"deep"}, C::activateItem, "docs/deep"},
        {K(Qt::Key_Return), Page::list, {"deep", "a.txt"}, std::nullopt, "docs"},
        {K(Qt::Key_Return), Page::icons, {"deep"}, C::activateItem, "docs/deep"},
        {K(Qt::Key_Return), Page::columns, {"deep"}, C::activateItem, "docs/deep"},
        {K(Qt::Key_Enter), Page::columns, {"deep"}, C::activateItem, "docs/deep"},
        {K(Qt::Key_Return), Page::columns, {}, std::nullopt, "docs"},
        {K(Qt::Key_Return), Page::search, {"plan.txt"}, C::activateItem, "docs/deep"},
        {K(Qt::Key_Return), Page::trash, {}, std::nullopt, nullptr},
        {K(Qt::Key_Backspace), Page::list, {}, C::goToParentFolder, ""},
        {K(Qt::Key_Backspace), Page::icons, {}, C::goToParentFolder, ""},
        {K(Qt::Key_Backspace), Page::columns, {}, std::nullopt, "docs"},
        {K(Qt::Key_Backspace), Page::search, {}, std::nullopt, nullptr},
        {K(Qt::Key_Backspace), Page::trash, {}, std::nullopt, nullptr},
        {K(Qt::CTRL | Qt::Key_Backspace), Page::list, {}, std::nullopt, "docs"},
        {K(Qt::CTRL | Qt::Key_Return), Page::list, {"deep"}, std::nullopt, "docs"},
    };
    for (const PageKeyCase& c : cases) {
        // The trace names the key and page, e.g. "Return in the list".
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + " in the " + pageName(c.page));
        show(c.page, c.selected);
        const Path before = tab()->currentDirectory();
        QTest::keyClick(focus(c.page), c.key.key(), c.key.keyboardModifiers());
        const std::vector<Ran> expected =
            c.command ? std::vector<Ran>{{setOf(c.page), *c.command}} : std::vector<Ran>{};
        EXPECT_EQ(ran, expected);
        // Example: "docs/deep" gives tree/docs/deep, "" gives the tree's root, and nullptr expects
        // the folder from before the key.
        const Path after = c.folderAfter == nullptr    ? before
                           : *c.folderAfter == '\0' ? tree.root()
                                                    : tree / c.folderAfter;
        // Navigation is asynchronous, so the test waits for the folder instead of reading it at
        // once.
        EXPECT_TRUE(waitUntil([&] { return tab()->currentDirectory() == after; }))
            << tab()->currentDirectory() << " instead of " << after;
        // The next case navigates again, so this load must finish first.
        ASSERT_TRUE(settled());
    }
}

// A held Return opens once; a held Backspace climbs on, as before.
TEST_F(PageKeysTest, AHeldReturnOpensOnce)
{
    // Checks each recorded set: activateItem must not repeat while Return is held, and
    // goToParentFolder must repeat.
    const std::array<const CommandActions*, 3> sets = {list()->keyCommands(), columns()->keyCommands(),
                                                       search()->keyCommands()};
    for (const CommandActions* set : sets) {
        EXPECT_FALSE(set->action(CommandId::activateItem)->autoRepeat());
        EXPECT_TRUE(set->action(CommandId::goToParentFolder)->autoRepeat());
    }
}

}  // namespace corvane
