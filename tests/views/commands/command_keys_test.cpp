/*
 * Drives the real main window over a small temporary tree with Qt key clicks, mouse clicks and
 * menu triggers, and checks which command action fires and what it does to the selection,
 * clipboard, sheets and tabs. The fixture records every triggered action of the window's, the left
 * pane's and the right pane's command sets into `fired`. Each check first calls `show`, which
 * undoes what the previous key left behind, puts the left pane on one page with a known selection
 * and focus, and clears `fired`. The key table then states, per key, the pages where its command
 * must run and where no command may run at all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/models/actions/new_item_controller.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/items/column_browser_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/columns/column_browser_view.h"
#include "app/views/commands/command_actions.h"
#include "app/views/list/file_grid.h"
#include "app/views/list/file_list_view.h"
#include "app/views/list/filter_bar.h"
#include "app/views/palette/fuzzy_finder_palette.h"
#include "app/views/pane/pane_view.h"
#include "app/views/pane/pane_header.h"
#include "app/views/path_bar/path_bar_view.h"
#include "app/views/sheets/items/pattern_sheet.h"
#include "app/views/sheets/items/rename_sheet.h"
#include "app/views/sheets/sheet_host.h"
#include "app/views/shell/main_window.h"
#include "app/views/shell/menu_bar.h"
#include "app/views/trash/trash_view.h"
#include "core/trash/trash.h"
#include "support/command_recorder.h"
#include "support/temp_tree.h"
#include "support/window_parts.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

namespace {

// The four contents of the left pane a key can be pressed in; the trash page is the trash place
// shown in list mode.
enum class Page { list, columns, trash, icons };

// Gives the page's name for failure traces.
const char* pageName(Page page)
{
    switch (page) {
    case Page::list: return "list";
    case Page::columns: return "columns";
    case Page::trash: return "trash";
    case Page::icons: return "icons";
    }
    return "";
}

using Fired = test::RanCommand;

// The main window over a small tree, with every command action watched.
class CommandKeysTest : public ::testing::Test, public test::WindowParts {
public:
    // The listed entries make up the tree; docs holds a.txt, b.txt and deep, which the key cases
    // select, and other is where the right pane sits.
    CommandKeysTest() : WindowParts({"docs/", "docs/a.txt", "docs/b.txt", "docs/deep/", "other/", "data/", "outside.txt"})
    {
    }

    void SetUp() override
    {
        // Records triggers from all three action sets; each entry keeps the set it came from, so a
        // key caught by the wrong pane or by the window counts as a mismatch.
        test::recordCommands({window.commands(), left()->commands(), window.rightPane()->commands()}, fired);
        // With confirmation on, trash keys leave a pending trash instead of moving files, which
        // the selection test reads and `show` cancels.
        settings.setConfirmBeforeTrash(true);
        // Something in the trash, so its place shows its table.
        Trash::moveToTrash(tree.file("trashed.txt"));
        // Reloads so the trash model already holds the moved file before any test shows the trash
        // page.
        window.trash()->reload();
        // The right pane shows other, so F5 and F6 copy or move into it; `show` removes
        // other/a.txt again afterwards.
        workspace.panes()[1]->activeTab()->navigate(tree / "other");
        window.show();
        // Shortcuts only reach an active window; an ASSERT failing in SetUp skips the test body.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    PaneView* left() { return window.leftPane(); }
    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    Path docs() const { return tree / "docs"; }
    // Waits for the active tab to finish loading; false means the wait ran out, so callers assert
    // it.
    bool settled() { return waitUntil([&] { return !tab()->isLoading(); }); }

    // Closes whatever the last key opened and shows `page` of the left pane
    // on a fresh tab, with `selected` (names in docs) selected.
    void show(Page page, const std::vector<const char*>& selected)
    {
        PaneActions* actions = left()->actions();
        // Undo what transfers and pastes did, so the next key finds no clash.
        ASSERT_TRUE(waitUntil([&] { return actions->transfers().empty(); }));
        // A move, cut or F6 from the last key may have taken a.txt out of docs; it is created
        // again so every case starts with it.
        if (!fs::exists(docs() / "a.txt"))
            tree.file("docs/a.txt");
        // Removes what F5 and a paste of outside.txt may have left, so the next copy finds no name
        // clash.
        fs::remove(tree / "other/a.txt");
        fs::remove(docs() / "outside.txt");
        // Clears every sheet and pending request a command may have opened, so the next key
        // reaches the page rather than a leftover sheet.
        actions->setPreview(std::nullopt);
        actions->cancelRename();
        actions->setRenameBatch(std::nullopt);
        actions->cancelPendingTrash();
        actions->setInfoTarget(std::nullopt);
        actions->setPatternRequest(std::nullopt);
        left()->newItems()->setNewFolderPresented(false);
        left()->newItems()->setNewFilePresented(false);
        if (left()->palette())
            left()->palette()->dismiss();
        PaneModel* pane = workspace.panes()[0];
        // New Tab and the second-tab cases add tabs; closing from the back always keeps the first
        // tab, which `tab()` reads.
        while (pane->tabs().size() > 1)
            pane->closeTab(pane->tabs().back()->id());
        tab()->setFilterActive(false);
        tab()->setViewMode(ViewMode::list);
        // Passing through the root first leaves one step of back history, so Alt+Left and the back
        // button have somewhere to go.
        tab()->navigate(tree.root());
        ASSERT_TRUE(settled());
        tab()->navigate(page == Page::trash ? TrashModel::placeLocation() : docs());
        ASSERT_TRUE(settled());
        if (page == Page::columns) {
            tab()->setViewMode(ViewMode::column);
            // Switching to columns loads the first column asynchronously; selecting before it has
            // loaded would find no items.
            ASSERT_TRUE(waitUntil([&] { return columnsLoaded(); }));
        }
        if (page == Page::trash) {
            // The trash place shows its table only once the model has items, which SetUp provided.
            ASSERT_TRUE(waitUntil([&] { return left()->trashContent()->table()->isVisible(); }));
        }
        if (page == Page::icons)
            tab()->setViewMode(ViewMode::icons);
        // Selects after the view mode is set, since the columns page keeps its own selection in
        // the column model.
        select(page, selected);
        // Makes the left pane active again, as Tab and the pane-focus keys may have moved
        // activation to the right pane.
        workspace.setActivePaneID(pane->id());
        // A sheet the last key opened had the window's activation.
        QApplication::setActiveWindow(&window);
        focus(page)->setFocus();
        // Lets the focus change settle before `fired` is cleared, so only the key pressed
        // afterwards is recorded.
        QCoreApplication::processEvents();
        fired.clear();
    }
    bool columnsLoaded()
    {
        // The column model can be null until the column view has been created for the tab.
        ColumnBrowserModel* model = left()->columnContent()->model();
        return model != nullptr && !model->columns().empty() && !model->columns()[0].isLoading;
    }
    void select(Page page, const std::vector<const char*>& names)
    {
        // The trash page takes no selection; cases run there with nothing selected.
        if (page == Page::trash)
            return;
        if (page == Page::list || page == Page::icons) {
            UrlSet urls;
            for (const char* name : names)
                urls.insert(docs() / name);
            tab()->setSelection(std::move(urls));
            return;
        }
        ColumnBrowserModel* model = left()->columnContent()->model();
        // The first name replaces the selection in column 0 and each further name is toggled in,
        // so {"a.txt", "b.txt"} selects both.
        for (std::size_t i = 0; i < names.size(); ++i)
            model->select(docs() / names[i], 0,
                          i == 0 ? ColumnBrowserModel::SelectMode::single : ColumnBrowserModel::SelectMode::toggle);
    }
    QWidget* focus(Page page)
    {
        switch (page) {
        case Page::list: return left()->listContent()->table();
        case Page::columns: return left()->columnContent();
        case Page::trash: return left()->trashContent()->table();
        case Page::icons: return left()->listContent()->grid();
        }
        return nullptr;
    }
    void press(Page page, QKeyCombination key)
    {
        // Sends the key to the widget that has focus on that page, so shortcut resolution starts
        // where a user's key would.
        QTest::keyClick(focus(page), key.key(), key.keyboardModifiers());
    }

    // Commands triggered since the last clear, in order.
    std::vector<Fired> fired;
};

using K = QKeyCombination;
// Pages with file items; the trash page is left out because item commands do not apply there.
const std::vector<Page> itemPages = {Page::list, Page::columns, Page::icons};
const std::vector<Page> allPages = {Page::list, Page::columns, Page::trash, Page::icons};
// Pages with the list model's selection; selection-by-pattern and the filter apply only here.
const std::vector<Page> listPages = {Page::list, Page::icons};

// One shortcut and where it must fire; pages outside `pages` must record nothing at all.
struct KeyCase {
    K key;
    CommandId command;
    std::vector<Page> pages;  // where the key runs the command; elsewhere no command runs
    // Picks which action set the fired entry must come from: the left pane's set, or the window's
    // set for window scope.
    ShortcutScope scope = ShortcutScope::itemView;
    // a.txt is selected unless a case names other items or an empty list.
    std::vector<const char*> selected = {"a.txt"};
    // Run once the page is shown, for the state the command needs.
    std::function<void(CommandKeysTest&)> prepare = {};
};

// Goes up one level and back again, leaving one forward step; in docs that means docs to root,
// back to docs, with root ahead.
void withForwardHistory(CommandKeysTest& f)
{
    const Path here = f.tab()->currentDirectory();
    f.tab()->navigate(here.parent_path());
    f.tab()->goBack();
}

std::vector<KeyCase> keyCases()
{
    using C = CommandId;
    const auto window = ShortcutScope::window;
    // Adds a tab at the root and reactivates the shown tab, so the page under test stays in front
    // while the tab keys have a second tab to work on.
    const auto secondTab = [](CommandKeysTest& t) {
        PaneModel* pane = t.workspace.panes()[0];
        const QUuid shown = pane->activeTabID();
        pane->addTab(t.tree.root(), false);
        pane->setActiveTabID(shown);
    };
    // Puts outside.txt on the app's clipboard as a copy, so Paste has something to paste into
    // docs.
    const auto clipboardFilled = [](CommandKeysTest& t) {
        t.workspace.writeClipboard({t.tree / "outside.txt"}, ClipboardOperation::copy);
    };
    // With two tabs, Alt+3 to Alt+8 name tabs that do not exist, so their pages are empty and no
    // command may fire anywhere; Shift+F6 selects two items for a batch rename, and F4 selects the
    // deep folder to open.
    return {
        {K(Qt::Key_F7), C::newFolder, itemPages},
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_N), C::newFolder, itemPages},
        {K(Qt::CTRL | Qt::ALT | Qt::Key_N), C::newFile, itemPages},
        {K(Qt::CTRL | Qt::Key_C), C::copy, itemPages},
        {K(Qt::CTRL | Qt::Key_X), C::cut, itemPages},
        {K(Qt::CTRL | Qt::Key_V), C::paste, itemPages, ShortcutScope::itemView, {}, clipboardFilled},
        {K(Qt::Key_F5), C::copyToOtherPane, itemPages},
        {K(Qt::Key_F6), C::moveToOtherPane, itemPages},
        {K(Qt::CTRL | Qt::Key_D), C::duplicate, itemPages},
        {K(Qt::CTRL | Qt::Key_I), C::getInfo, itemPages},
        {K(Qt::Key_Space), C::preview, itemPages},
        {K(Qt::Key_F3), C::preview, itemPages},
        {K(Qt::Key_F2), C::rename, itemPages},
        {K(Qt::SHIFT | Qt::Key_F6), C::rename, itemPages, ShortcutScope::itemView, {"a.txt", "b.txt"}},
        {K(Qt::Key_Delete), C::moveToTrash, itemPages},
        {K(Qt::CTRL | Qt::Key_Backspace), C::moveToTrash, itemPages},
        {K(Qt::Key_F8), C::moveToTrash, itemPages},
        {K(Qt::CTRL | Qt::Key_T), C::newTab, allPages},
        {K(Qt::CTRL | Qt::Key_W), C::closeTab, allPages, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::CTRL | Qt::Key_Tab), C::nextTab, allPages, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::CTRL | Qt::Key_PageDown), C::nextTab, allPages, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), C::previousTab, allPages, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), C::previousTab, allPages, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::CTRL | Qt::Key_PageUp), C::previousTab, allPages, ShortcutScope::itemView, {}, secondTab},
        // With two tabs: Alt+1, Alt+2 and Alt+9 (the last) have a tab to show.
        {K(Qt::ALT | Qt::Key_1), C::goToTab1, allPages, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_2), C::goToTab2, allPages, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_3), C::goToTab3, {}, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_4), C::goToTab4, {}, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_5), C::goToTab5, {}, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_6), C::goToTab6, {}, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_7), C::goToTab7, {}, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_8), C::goToTab8, {}, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_9), C::goToLastTab, allPages, ShortcutScope::itemView, {}, secondTab},
        {K(Qt::ALT | Qt::Key_Left), C::goBack, allPages},
        {K(Qt::ALT | Qt::Key_Right), C::goForward, allPages, ShortcutScope::itemView, {}, withForwardHistory},
        {K(Qt::CTRL | Qt::Key_Up), C::goUp, allPages},
        {K(Qt::ALT | Qt::Key_Up), C::goUp, allPages},
        {K(Qt::Key_F4), C::openItem, itemPages, ShortcutScope::itemView, {"deep"}},
        {K(Qt::Key_Tab), C::switchPane, allPages},
        {K(Qt::CTRL | Qt::Key_A), C::selectAll, listPages},
        {K(Qt::CTRL | Qt::Key_F), C::showFilter, listPages},
        {K(Qt::CTRL | Qt::Key_Equal), C::selectMatching, listPages},
        {K(Qt::KeypadModifier | Qt::Key_Plus), C::selectMatching, listPages},
        {K(Qt::CTRL | Qt::Key_Minus), C::deselectMatching, listPages},
        {K(Qt::KeypadModifier | Qt::Key_Minus), C::deselectMatching, listPages},
        {K(Qt::KeypadModifier | Qt::Key_Asterisk), C::invertSelection, listPages},
        {K(Qt::CTRL | Qt::Key_1), C::viewAsList, itemPages},
        {K(Qt::CTRL | Qt::Key_2), C::viewAsColumns, itemPages},
        {K(Qt::CTRL | Qt::Key_3), C::viewAsIcons, itemPages},
        {K(Qt::CTRL | Qt::Key_Plus), C::largerIcons, {Page::icons}},
        {K(Qt::CTRL | Qt::Key_Underscore), C::smallerIcons, {Page::icons}},
        {K(Qt::CTRL | Qt::Key_P), C::findAnything, itemPages},
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_F), C::findFiles, itemPages},
        {K(Qt::CTRL | Qt::Key_L), C::editPath, allPages, window},
        {K(Qt::CTRL | Qt::Key_R), C::reload, allPages, window},
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C), C::copySelectionPaths, allPages, window},
        {K(Qt::CTRL | Qt::Key_H), C::toggleHidden, allPages, window},
        {K(Qt::CTRL | Qt::Key_U), C::swapPanes, allPages, window},
        {K(Qt::CTRL | Qt::Key_Right), C::focusRightPane, allPages, window},
        {K(Qt::CTRL | Qt::Key_Left), C::focusLeftPane, allPages, window},
    };
}

}  // namespace

// Each key runs its own command's action, and only that one, in the list, the
// columns and the trash place; where the command does not apply no other
// command takes the key.
TEST_F(CommandKeysTest, EachKeyTriggersItsCommandsActionOnEveryPage)
{
    const std::vector<KeyCase> cases = keyCases();
    // Every key of every pane command is in the table.
    for (const Command& command : CommandTable::all()) {
        // Only pane-scope shortcuts must all be listed; window-scope keys are listed only where
        // the table chooses to.
        if (command.scope != ShortcutScope::itemView)
            continue;
        for (const QKeySequence& shortcut : command.shortcuts) {
            // A key counts as listed only if the same case has both the command's id and that
            // exact sequence.
            const bool listed = std::any_of(cases.begin(), cases.end(), [&](const KeyCase& c) {
                return c.command == command.id && QKeySequence(c.key) == shortcut;
            });
            EXPECT_TRUE(listed) << shortcut.toString().toStdString();
        }
    }
    for (const KeyCase& c : cases) {
        // Every key is tried on all four pages; on pages outside the case's list the expected
        // record is empty.
        for (const Page page : allPages) {
            SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + " in the " + pageName(page));
            show(page, c.selected);
            if (c.prepare) {
                c.prepare(*this);
                ASSERT_TRUE(settled());
                // Preparing may navigate or add tabs, which can move focus; the page's widget
                // takes it back before the key.
                focus(page)->setFocus();
            }
            press(page, c.key);
            const bool applies = std::find(c.pages.begin(), c.pages.end(), page) != c.pages.end();
            const CommandActions* set = c.scope == ShortcutScope::window ? window.commands() : left()->commands();
            const std::vector<Fired> expected =
                applies ? std::vector<Fired>{{set, c.command}} : std::vector<Fired>{};
            EXPECT_EQ(fired, expected);
            // Ctrl+H changes a shared setting; turning hidden files off again keeps later cases
            // from seeing extra items.
            settings.setShowHidden(false);
        }
    }
}

// Select and deselect by pattern ask for globs in a sheet and change the
// list's selection; the keypad's "*" inverts it.
TEST_F(CommandKeysTest, SelectionByPatternFromTheKeyboard)
{
    tree.file("docs/photo.JPG");
    tree.file("docs/icon.png");
    show(Page::list, {});
    const auto sheet = [&] {
        return qobject_cast<PatternSheet*>(left()->sheetHost()->sheet(SheetHost::Kind::pattern));
    };
    const auto answer = [&](QKeyCombination key, const QString& pattern) {
        press(Page::list, key);
        ASSERT_NE(sheet(), nullptr);
        sheet()->patternField()->setText(pattern);
        QTest::keyClick(sheet()->patternField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
        focus(Page::list)->setFocus();
    };
    // The globs are separated by semicolons and matched without regard to case: of a.txt, b.txt,
    // deep, photo.JPG and icon.png they select a.txt, b.txt and photo.JPG.
    answer(K(Qt::CTRL | Qt::Key_Equal), "*.jpg; *.TXT");
    EXPECT_EQ(tab()->selection(), (UrlSet{docs() / "a.txt", docs() / "b.txt", docs() / "photo.JPG"}));
    // Removes b.txt, the only item matching b*, leaving a.txt and photo.JPG.
    answer(K(Qt::KeypadModifier | Qt::Key_Minus), "b*");
    EXPECT_EQ(tab()->selection(), (UrlSet{docs() / "a.txt", docs() / "photo.JPG"}));
    // Inverting {a.txt, photo.JPG} over the five items gives {b.txt, deep, icon.png}.
    press(Page::list, K(Qt::KeypadModifier | Qt::Key_Asterisk));
    EXPECT_EQ(tab()->selection(), (UrlSet{docs() / "b.txt", docs() / "deep", docs() / "icon.png"}));
    // Escape leaves the selection alone.
    press(Page::list, K(Qt::KeypadModifier | Qt::Key_Plus));
    ASSERT_NE(sheet(), nullptr);
    QTest::keyClick(sheet()->patternField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    EXPECT_EQ(tab()->selection(), (UrlSet{docs() / "b.txt", docs() / "deep", docs() / "icon.png"}));
    // A cancelled sheet also drops the request that opened it.
    EXPECT_FALSE(left()->actions()->patternRequest().has_value());
}

// The keys reach the commands with the selection of the page that has the
// focus: the list's visible selection, the active column's selection.
TEST_F(CommandKeysTest, KeysActOnTheSelectionOfTheFocusedPage)
{
    show(Page::list, {"a.txt", "b.txt"});
    press(Page::list, K(Qt::CTRL | Qt::Key_C));
    ASSERT_TRUE(workspace.clipboard().has_value());
    EXPECT_EQ(workspace.clipboard()->urls, (std::vector<Path>{docs() / "a.txt", docs() / "b.txt"}));
    EXPECT_EQ(workspace.clipboard()->operation, ClipboardOperation::copy);

    // A selected file the filter then hides is not trashed unseen.
    tab()->setFilterActive(true);
    tab()->setFilterQuery("b");
    focus(Page::list)->setFocus();
    press(Page::list, K(Qt::Key_Delete));
    // With confirmation on, the trash waits as a pending request holding the files it would move.
    ASSERT_TRUE(left()->actions()->pendingTrash().has_value());
    EXPECT_EQ(test::names(*left()->actions()->pendingTrash()), std::vector<std::string>{"b.txt"});

    show(Page::list, {"b.txt"});
    press(Page::list, K(Qt::CTRL | Qt::Key_I));
    ASSERT_TRUE(left()->actions()->infoTarget().has_value());
    EXPECT_EQ(left()->actions()->infoTarget()->url, docs() / "b.txt");

    show(Page::columns, {"b.txt"});
    ColumnBrowserModel* model = left()->columnContent()->model();
    // Selecting deep opens a second column; its load finishing is awaited so the second column is
    // settled.
    model->select(docs() / "deep", 0, ColumnBrowserModel::SelectMode::single);
    ASSERT_TRUE(waitUntil([&] { return model->columnCount() == 2 && !model->columns()[1].isLoading; }));
    // Going back to column 0 makes cut take that column's selection, deep, not the empty second
    // column's.
    model->setActiveColumnIndex(0);
    press(Page::columns, K(Qt::CTRL | Qt::Key_X));
    ASSERT_TRUE(workspace.clipboard().has_value());
    EXPECT_EQ(workspace.clipboard()->urls, std::vector<Path>{docs() / "deep"});
    EXPECT_EQ(workspace.clipboard()->operation, ClipboardOperation::move);

    workspace.writeClipboard({tree / "outside.txt"}, ClipboardOperation::copy);
    press(Page::columns, K(Qt::CTRL | Qt::Key_V));
    // Paste goes into the deepest open folder, deep, rather than the active column's folder.
    EXPECT_TRUE(waitUntil([&] { return fs::exists(docs() / "deep/outside.txt"); })) << "into the deepest folder";

    // Space previews the selection of the active column 0, which is still deep.
    press(Page::columns, K(Qt::Key_Space));
    ASSERT_TRUE(left()->actions()->preview().has_value());
    EXPECT_EQ(left()->actions()->preview()->url, docs() / "deep");
}

// While a name is being typed to jump to a row, Space is part of the name;
// with no name under way it opens Preview.
TEST_F(CommandKeysTest, SpaceContinuesATypedNameAndOtherwiseOpensPreview)
{
    tree.file("docs/b one.txt");
    tree.file("docs/b two.txt");
    // The keyboard input interval is application-wide; this restores it when the test ends, even
    // after a failed ASSERT.
    struct RestoreInterval {
        int interval = QApplication::keyboardInputInterval();
        ~RestoreInterval() { QApplication::setKeyboardInputInterval(interval); }
    } restore;
    const auto selected = [&](Page page) {
        if (page == Page::columns)
            return test::names(left()->columnContent()->model()->selectedItems(0));
        return test::names(tab()->selectedItems());
    };
    for (Page page : itemPages) {
        SCOPED_TRACE(pageName(page));
        show(page, {"a.txt"});
        // However slow the machine, the keys below make one name.
        QApplication::setKeyboardInputInterval(600'000);
        QTest::keyClicks(focus(page), "b t");
        EXPECT_FALSE(left()->actions()->preview().has_value()) << "Space opened Preview in the middle of a name";
        // "b t" is a prefix only of "b two.txt", so the typed name moves the selection there.
        EXPECT_EQ(selected(page), std::vector<std::string>{"b two.txt"});
        // Every name has ended.
        QApplication::setKeyboardInputInterval(0);
        press(page, K(Qt::Key_Space));
        ASSERT_TRUE(left()->actions()->preview().has_value());
        EXPECT_EQ(left()->actions()->preview()->url, docs() / "b two.txt");
    }
}

// Text fields keep their own editing keys; no command takes them.
TEST_F(CommandKeysTest, TextFieldsKeepTheirEditingKeys)
{
    // Backspace, Delete, Ctrl+A, Ctrl+C and Ctrl+Backspace are all command shortcuts on the pages,
    // so each must stay with the field instead.
    auto check = [&](QLineEdit* field) {
        // The field may sit in a sheet, whose window must be active for the keys to reach it.
        QApplication::setActiveWindow(field->window());
        field->setFocus();
        field->setText(QStringLiteral("abcd"));
        field->end(false);
        fired.clear();
        QTest::keyClick(field, Qt::Key_Backspace);
        // abcd with the cursor at the end loses its last letter, then Delete at the start removes
        // a, leaving bc.
        EXPECT_EQ(field->text(), QStringLiteral("abc"));
        field->home(false);
        QTest::keyClick(field, Qt::Key_Delete);
        EXPECT_EQ(field->text(), QStringLiteral("bc"));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(field->selectedText(), QStringLiteral("bc"));
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+C in the field fills the system clipboard, while the app's own clipboard must stay
        // empty.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc"));
        field->end(false);
        // Ctrl+Backspace at the end deletes the word bc, leaving the field empty.
        QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QString());
        EXPECT_EQ(fired, std::vector<Fired>{});
        EXPECT_FALSE(workspace.clipboard().has_value());
    };
    show(Page::list, {"a.txt"});
    {
        SCOPED_TRACE("filter");
        tab()->setFilterActive(true);
        check(left()->listContent()->filterBar()->field());
        tab()->setFilterActive(false);
    }
    {
        SCOPED_TRACE("path");
        // Opens the path bar's text field, as Ctrl+L would.
        left()->editPath();
        check(left()->pathBar()->field());
    }
    {
        SCOPED_TRACE("rename");
        const FileItemList items = tab()->items();
        const auto b = std::find_if(items.begin(), items.end(), [](const FileItem& i) { return i.name == "b.txt"; });
        ASSERT_NE(b, items.end());
        // Starts renaming b.txt directly; the sheet appears asynchronously, so the wait polls
        // until it exists and is visible.
        left()->actions()->startRename(*b);
        RenameSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = static_cast<RenameSheet*>(left()->sheetHost()->sheet(SheetHost::Kind::rename));
            return sheet != nullptr && sheet->isVisible();
        }));
        check(sheet->nameField());
        left()->actions()->cancelRename();
    }
}

}  // namespace corvane

namespace corvane {

// The menu bar shows the active pane's own actions, a context menu's entries
// trigger them, and so do the pane's buttons: one action per command.
TEST_F(CommandKeysTest, MenusContextMenusAndButtonsShareThePanesActions)
{
    show(Page::list, {"a.txt"});
    CommandActions* leftSet = left()->commands();
    CommandActions* rightSet = window.rightPane()->commands();
    // The menu bar holds the active pane's own actions for pane commands and the window's action
    // for undo.
    for (const CommandId id : {CommandId::copy, CommandId::rename, CommandId::goBack, CommandId::newTab})
        EXPECT_EQ(window.menus()->action(id), leftSet->action(id));
    EXPECT_EQ(window.menus()->action(CommandId::undo), window.commands()->action(CommandId::undo));
    // Activating the right pane swaps the menu bar to the right pane's actions, and back again.
    workspace.setActivePaneID(workspace.panes()[1]->id());
    EXPECT_EQ(window.menus()->action(CommandId::copy), rightSet->action(CommandId::copy));
    workspace.setActivePaneID(workspace.panes()[0]->id());
    EXPECT_EQ(window.menus()->action(CommandId::copy), leftSet->action(CommandId::copy));

    const QRect row = left()->listContent()->table()->visualRect(
        left()->listContent()->table()->model()->index(0, 0));
    // Asks for the context menu at the centre of the first row, as a right click there would.
    emit left()->listContent()->contextMenuRequested(left()->listContent()->table()->mapToGlobal(row.center()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // The menu's entries are its own (screen readers tie an entry to its
    // menu); each shows and triggers the pane's action.
    const auto entry = [&](CommandId id) -> QAction* {
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == static_cast<int>(id))
                return action;
        return nullptr;
    };
    for (const CommandId id : {CommandId::copy, CommandId::moveToTrash}) {
        ASSERT_NE(entry(id), nullptr);
        EXPECT_EQ(entry(id)->text(), leftSet->action(id)->text());
        EXPECT_EQ(entry(id)->shortcuts(), leftSet->action(id)->shortcuts());
    }
    fired.clear();
    // Triggering the menu's own entry must fire the left pane's action and nothing else.
    entry(CommandId::copy)->trigger();
    EXPECT_EQ(fired, (std::vector<Fired>{{leftSet, CommandId::copy}}));
    menu->close();

    fired.clear();
    // `show` went from the root to docs, so the back button returns to the root.
    QTest::mouseClick(left()->header()->backButton(), Qt::LeftButton);
    EXPECT_EQ(fired, (std::vector<Fired>{{leftSet, CommandId::goBack}}));
    EXPECT_EQ(tab()->currentDirectory(), tree.root());

    fired.clear();
    // The hidden-files button sits on the right pane, yet fires the window's toggleHidden, since
    // the setting is shared.
    QTest::mouseClick(window.rightPane()->header()->hiddenFilesButton(), Qt::LeftButton);
    EXPECT_EQ(fired, (std::vector<Fired>{{window.commands(), CommandId::toggleHidden}}));
    EXPECT_TRUE(settings.showHidden());
    fired.clear();
    QTest::mouseClick(window.rightPaneButton(), Qt::LeftButton);
    EXPECT_EQ(fired, (std::vector<Fired>{{window.commands(), CommandId::toggleRightPane}}));
    EXPECT_TRUE(settings.rightPaneHidden());
    // Puts both settings back so later tests see both panes and no hidden files.
    settings.setRightPaneHidden(false);
    settings.setShowHidden(false);
}

}  // namespace corvane

namespace corvane {

// Both panes' actions relabel, not only those the menu bar shows now.
TEST_F(CommandKeysTest, EveryPanesActionsFollowTheLanguage)
{
    show(Page::list, {"a.txt"});
    // `show` made the left pane active, so the right pane's actions are the ones the menu bar does
    // not show.
    QAction* inactive = window.rightPane()->commands()->action(CommandId::moveToTrash);
    EXPECT_EQ(inactive->text(), QStringLiteral("Move to Trash"));
    settings.setLanguage(AppLanguage::japanese);
    // The relabelling after a language change is waited for rather than expected at once.
    EXPECT_TRUE(waitUntil([&] { return inactive->text() == QStringLiteral("ゴミ箱に入れる"); }))
        << inactive->text().toStdString();
    // Switches back to English so later tests read English labels.
    settings.setLanguage(AppLanguage::english);
}

}  // namespace corvane
