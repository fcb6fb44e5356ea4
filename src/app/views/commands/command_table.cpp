/*
 * Holds the one table of every command the actions and menus are built from, and the lookups over
 * it. Each entry is aggregate-initialized in this field order: id, text key, shortcuts, icon name,
 * present, run, enabled, dynamic text, checked, scope. Fields left as {} stay empty, and the
 * lookups treat an empty predicate as true. The small predicates in the anonymous namespace are
 * shared by many entries, and each one guards the pointers its command's run reads.
 * CommandTable::command indexes the table by the numeric CommandId, so entries must stay in enum
 * order. The menu layouts below are filtered per context into the entry lists that CommandActions
 * turns into menus.
 */
#include "app/views/commands/command_table.h"

#include <algorithm>

#include <QIcon>

#include "app/models/actions/pane_actions.h"
#include "app/models/settings/app_settings.h"
#include "app/models/search/search_model.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/workspace_model.h"

namespace corvane {

namespace {

using Context = CommandContext;

// True only when there is a PaneActions to act through and at least one item. Most item commands
// use it, and it is also the base of hasOtherPane and hasOnlyFiles.
bool hasItems(const Context& c)
{
    return c.actions != nullptr && !c.items.empty();
}

// Nothing is made in the trash place (NewItemController::canCreate).
bool canCreateIn(const Context& c)
{
    // The directory is not checked for being empty here, unlike canPaste. The search place is
    // excluded alongside the trash place.
    return c.actions != nullptr && c.directory != TrashModel::placeLocation() && !SearchModel::isPlace(c.directory);
}

// Exactly one item. getInfo, preview and openItem read items.front(), so this check is what keeps
// front() off an empty list.
bool oneItem(const Context& c)
{
    return c.actions != nullptr && c.items.size() == 1;
}

// The pointer and place checks come first; && short-circuits, so resolvePasteSource is only
// reached with a workspace to call it on, and only for a folder that can receive a paste.
bool canPaste(const Context& c)
{
    // Nothing is pasted into the trash place. Asking must not drop our own
    // clipboard: only the paste itself may.
    return c.actions != nullptr && c.workspace != nullptr && !c.directory.empty()
           && c.directory != TrashModel::placeLocation() && !SearchModel::isPlace(c.directory)
           && c.workspace->resolvePasteSource(false).has_value();
}

// Needs both items to send and a pane other than the context's own. For the pane search, see
// CommandTable::otherPane.
bool hasOtherPane(const Context& c)
{
    return hasItems(c) && CommandTable::otherPane(c) != nullptr;
}

// Guards every settings command below, whose run, checked and dynamic-text lambdas all dereference
// c.actions->settings() without checking it again.
bool hasSettings(const Context& c)
{
    return c.actions != nullptr && c.actions->settings() != nullptr;
}

// The destination is the other pane's active tab's current folder. If no other pane exists at run
// time, nothing happens.
void transferToOtherPane(const Context& c, TransferOperation operation)
{
    if (PaneModel* other = CommandTable::otherPane(c))
        c.actions->requestTransfer(c.items, other->activeTab()->currentDirectory(), operation);
}

// Items are turned into URLs here. The move operation only marks them for cut; nothing moves until
// a paste. With no workspace nothing is written.
void writeClipboard(const Context& c, ClipboardOperation operation)
{
    if (c.workspace != nullptr)
        c.workspace->writeClipboard(urlsOf(c.items), operation);
}

// Both pointers are needed because the tab commands read the tab list and the active tab from
// c.pane, not from c.tab.
bool hasTab(const Context& c)
{
    return c.pane != nullptr && c.tab != nullptr;
}

// Gates the window commands that go through the shell (transfers, settings, about, quit, path
// editing).
bool hasShell(const Context& c)
{
    return c.shell != nullptr;
}

// A folder opens in the tab; anything else with its default application.
void openItem(const Context& c)
{
    // Safe to take front() because openItem's predicate is oneItem.
    const FileItem& item = c.items.front();
    // Without a tab, even a folder goes to openFiles rather than navigating.
    if (item.isDirectory && c.tab != nullptr)
        c.tab->navigate(item.url());
    else
        c.actions->openFiles({item});
}

// Files only: a folder opens in the tab.
bool hasOnlyFiles(const Context& c)
{
    // std::none_of is true on an empty range, so hasItems is what rejects an empty list here.
    return hasItems(c)
           && std::none_of(c.items.begin(), c.items.end(), [](const FileItem& item) { return item.isDirectory; });
}

// Up from the search goes to the folder it searches.
Path parentOf(const TabModel& tab)
{
    // For a search tab, the parent is the searched folder rather than the parent of the search
    // place's path.
    if (SearchModel::isPlace(tab.currentDirectory()))
        return SearchModel::folderOf(tab);
    // goUp's enabled check turns the command off at the root, so this is not reached there through
    // that command.
    return tab.currentDirectory().parent_path();
}

// Each pane's active tab goes to the other's folder; the histories stay, so
// Back returns each pane to where it was.
void swapPanes(WorkspaceModel& workspace)
{
    // Reads panes 0 and 1 directly. The swapPanes command is present only when there are at least
    // two panes.
    TabModel* left = workspace.panes()[0]->activeTab();
    TabModel* right = workspace.panes()[1]->activeTab();
    if (left == nullptr || right == nullptr)
        return;
    // The left folder is copied first because navigating the left tab changes its currentDirectory
    // before the right tab is sent there.
    const Path leftFolder = left->currentDirectory();
    left->navigate(right->currentDirectory());
    right->navigate(leftFolder);
}

// The list page of a pane, whose tab holds the selection.
bool inList(const Context& c)
{
    // Gates the pattern and invert commands, which act on the tab's selection, so they are off in
    // columns, search and trash pages.
    return c.actions != nullptr && c.tab != nullptr && c.content == PaneContent::list;
}

// A fresh QUuid per request makes each request distinct, even when it asks for the same change as
// the previous one.
void askPattern(const Context& c, PatternSelection::Change change)
{
    c.actions->setPatternRequest(PatternRequest{QUuid::createUuid(), change});
}

bool showsIcons(const Context& c)
{
    // Larger and smaller icons are present only on a list page whose tab is in icon mode, and only
    // with settings to store the size in.
    return hasTab(c) && hasSettings(c) && c.content == PaneContent::list && c.tab->viewMode() == ViewMode::icons;
}

// The shortcut is Ctrl plus the given key (1, 2 or 3 below). The command is present on every page
// but the trash. It has no enabled predicate, so it is enabled whenever present, and it is checked
// when the tab's mode is `mode`.
Command viewModeCommand(CommandId id, L10nKey text, Qt::Key key, const char* icon, ViewMode mode)
{
    return {id, text, {QKeySequence(Qt::CTRL | key)}, icon,
            [](const Context& c) { return hasTab(c) && c.content != PaneContent::trash; },
            [mode](const Context& c) { c.tab->setViewMode(mode); }, {}, {},
            [mode](const Context& c) { return c.tab->viewMode() == mode; }};
}

// The grid's icons one size larger or smaller; the size is the same in every
// pane and is remembered.
void stepIconSize(const Context& c, int steps)
{
    // steppedIconSize works out the new size from the current one. The enabled predicates of
    // largerIcons and smallerIcons stop the steps at iconSizes[5] and iconSizes[0].
    AppSettings* settings = c.actions->settings();
    settings->setIconSize(AppSettings::steppedIconSize(settings->iconSize(), steps));
}

// Turns a braced list into the QList the Command's shortcut field takes, so table entries can be
// written inline.
QList<QKeySequence> keys(std::initializer_list<QKeySequence> list)
{
    return QList<QKeySequence>(list);
}

// Next, previous and numbered tab commands need a tab to move away from, so one tab alone is not
// enough.
bool hasOtherTabs(const Context& c)
{
    return hasTab(c) && c.pane->tabs().size() > 1;
}

// The tab `steps` away from the active one, round the end of the strip.
void stepTab(const Context& c, int steps)
{
    // Tabs are reached through the pane's vector, in strip order.
    const std::vector<TabModel*>& tabs = c.pane->tabs();
    const auto at = std::find(tabs.begin(), tabs.end(), c.pane->activeTab());
    const int count = static_cast<int>(tabs.size());
    // If the active tab is not in the list, stepping starts from the first tab.
    const int index = at == tabs.end() ? 0 : static_cast<int>(at - tabs.begin());
    // The double modulo keeps negative steps in range. With 3 tabs, index 0 and steps -1: -1 % 3
    // is -1 in C++, plus 3 gives 2, and 2 % 3 picks the last tab. hasOtherTabs keeps count at 2 or
    // more, so the modulo never divides by zero.
    c.pane->setActiveTabID(tabs[static_cast<std::size_t>(((index + steps) % count + count) % count)]->id());
}

// No icon; the command is present only when the pane has more than one tab.
Command stepTabCommand(CommandId id, L10nKey text, QList<QKeySequence> shortcuts, int steps)
{
    return {id, text, std::move(shortcuts), "", hasOtherTabs, [steps](const Context& c) { stepTab(c, steps); }};
}

// The tab of `number` (from 1); 0 for the last tab, as in terminals and browsers.
Command numberedTabCommand(CommandId id, int number)
{
    // Numbers 1 to 8 map to Key_1 to Key_8. Number 0 maps to Key_1 + 8, that is Alt+9, for the
    // last tab.
    const int key = Qt::Key_1 + (number == 0 ? 8 : number - 1);
    // Numbered tabs use a format text that gets the number filled in. The last tab uses a fixed
    // text.
    Command command{id, number == 0 ? L10nKey::lastTab : L10nKey::tabNumberFormat,
                    keys({QKeySequence(Qt::ALT | Qt::Key(key))}), "",
                    [number](const Context& c) {
                        // Tab n needs at least n tabs, and never fewer than 2. So Alt+1 is off
                        // with a single tab, and Alt+9 needs two tabs.
                        return hasTab(c) && c.pane->tabs().size() >= static_cast<std::size_t>(std::max(number, 2));
                    },
                    [number](const Context& c) {
                        const std::vector<TabModel*>& tabs = c.pane->tabs();
                        // Number 0 picks the final tab; any other number picks index number - 1.
                        // The size checked in the predicate keeps both in range.
                        c.pane->setActiveTabID(tabs[number == 0 ? tabs.size() - 1 : std::size_t(number - 1)]->id());
                    }};
    // textFor formats the number in only when textNumber > 0, so the last-tab command (0) keeps
    // its plain text.
    command.textNumber = number;
    return command;
}

// A key of the page's own (Return, Backspace); a held Return opens once.
Command pageCommand(CommandId id, L10nKey text, QList<QKeySequence> shortcuts,
                    std::function<bool(const PageActions&)> present, std::function<void(PageActions&)> run,
                    bool autoRepeat)
{
    // The predicate checks that there is a page, and run dereferences c.page, so run relies on
    // present having been checked first (as isEnabled does).
    Command command{id, text, std::move(shortcuts), "",
                    [present](const Context& c) { return c.page != nullptr && present(*c.page); },
                    [run](const Context& c) { run(*c.page); }};
    // Set after construction because the initializer above stops before the scope field. A
    // view-scoped action works only on a page's item widgets.
    command.scope = ShortcutScope::view;
    // False for Return, so a held key activates once; true for Backspace, so holding it keeps
    // going up folders.
    command.autoRepeat = autoRepeat;
    return command;
}

// Built once; the order matches CommandId, which command() relies on.
const std::vector<Command>& table()
{
    // A function-local static, built on first use and then shared by every caller for the rest of
    // the run.
    static const std::vector<Command> commands = {
        {CommandId::newFolder, L10nKey::newFolderTitle,
         keys({QKeySequence(Qt::Key_F7), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}), "folder-new", canCreateIn,
         [](const Context& c) { c.actions->requestNewFolder(); }},
        {CommandId::newFile, L10nKey::newFileTitle, keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)}),
         "document-new", canCreateIn,
         [](const Context& c) { c.actions->requestNewFile(); }},
        {CommandId::copyPath, L10nKey::copyPath, {}, "edit-copy-path", hasItems,
         [](const Context& c) { c.actions->copyPaths(c.items); }},
        {CommandId::copy, L10nKey::copy, keys({QKeySequence::Copy}), "edit-copy", hasItems,
         [](const Context& c) { writeClipboard(c, ClipboardOperation::copy); }},
        {CommandId::cut, L10nKey::cut, keys({QKeySequence::Cut}), "edit-cut", hasItems,
         [](const Context& c) { writeClipboard(c, ClipboardOperation::move); }},
        {CommandId::paste, L10nKey::paste, keys({QKeySequence::Paste}), "edit-paste", canPaste,
         [](const Context& c) { c.actions->paste(c.directory); }},
        {CommandId::copyToOtherPane, L10nKey::copyToOtherPane, keys({QKeySequence(Qt::Key_F5)}), "edit-copy",
         hasOtherPane,
         [](const Context& c) { transferToOtherPane(c, TransferOperation::copy); }},
        {CommandId::moveToOtherPane, L10nKey::moveToOtherPane, keys({QKeySequence(Qt::Key_F6)}), "go-next",
         hasOtherPane,
         [](const Context& c) { transferToOtherPane(c, TransferOperation::move); }},
        {CommandId::duplicate, L10nKey::duplicate, keys({QKeySequence(Qt::CTRL | Qt::Key_D)}), "edit-duplicate",
         hasItems, [](const Context& c) { c.actions->duplicate(c.items, c.tab); }},
        {CommandId::bulkRename, L10nKey::bulkRename, {}, "edit-rename", hasItems,
         [](const Context& c) { c.actions->startBulkRename(c.items); }},
        {CommandId::getInfo, L10nKey::getInfo, keys({QKeySequence(Qt::CTRL | Qt::Key_I)}), "document-properties",
         oneItem,
         [](const Context& c) { c.actions->setInfoTarget(InfoTarget{QUuid::createUuid(), c.items.front().url()}); }},
        {CommandId::preview, L10nKey::preview, keys({QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_F3)}), "document-preview", oneItem,
         [](const Context& c) { c.actions->setPreview(PreviewItem{QUuid::createUuid(), c.items.front().url()}); }},
        // Several items are renamed together; the context menu offers that
        // as Bulk Rename instead.
        {CommandId::rename, L10nKey::rename, keys({QKeySequence(Qt::Key_F2), QKeySequence(Qt::SHIFT | Qt::Key_F6)}),
         "edit-rename", hasItems,
         [](const Context& c) {
             // The single-item path takes front(), which hasItems guarantees is there.
             if (c.items.size() > 1)
                 c.actions->startBulkRename(c.items);
             else
                 c.actions->startRename(c.items.front());
         }},
        {CommandId::moveToTrash, L10nKey::moveToTrash,
         keys({QKeySequence(Qt::CTRL | Qt::Key_Backspace), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F8)}),
         "user-trash", hasItems,
         [](const Context& c) { c.actions->requestTrash(c.items, c.tab); }},
        {CommandId::compress, L10nKey::compress, {}, "package-x-generic", hasItems,
         [](const Context& c) { c.actions->compress(c.items, c.tab); }},
        {CommandId::extract, L10nKey::extract, {}, "archive-extract",
         [](const Context& c) { return c.actions != nullptr && PaneActions::canExtract(c.items); },
         [](const Context& c) { c.actions->extract(c.items.front(), c.tab); }},
        // Items listed away from their folders (search results) open there.
        // In a folder, list or columns, an item is already shown in its own.
        {CommandId::reveal, L10nKey::showInFolder, {}, "folder-open",
         [](const Context& c) { return hasItems(c) && c.content == PaneContent::search; },
         [](const Context& c) { c.actions->reveal(c.items); }},

        {CommandId::undo, L10nKey::undo, keys({QKeySequence(Qt::CTRL | Qt::Key_Z)}), "edit-undo",
         [](const Context& c) { return c.workspace != nullptr; },
         [](const Context& c) { c.workspace->undo()->undo(); },
         [](const Context& c) { return c.workspace->undo()->canUndo(); }, {}, {}, ShortcutScope::window},
        {CommandId::redo, L10nKey::redo, keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}), "edit-redo",
         [](const Context& c) { return c.workspace != nullptr; },
         [](const Context& c) { c.workspace->undo()->redo(); },
         [](const Context& c) { return c.workspace->undo()->canRedo(); }, {}, {}, ShortcutScope::window},
        {CommandId::floatOnTop, L10nKey::floatOnTop, keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)}), "",
         hasSettings,
         [](const Context& c) { c.actions->settings()->setFloatOnTop(!c.actions->settings()->floatOnTop()); },
         {}, {}, [](const Context& c) { return c.actions->settings()->floatOnTop(); }, ShortcutScope::window},
        {CommandId::toggleRightPane, L10nKey::hideRightPane,
         keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right)}), "view-split-left-right", hasSettings,
         [](const Context& c) {
             // A toggle: each run flips the stored state. The text below follows it, so the menu
             // names the action that the next run performs.
             c.actions->settings()->setRightPaneHidden(!c.actions->settings()->rightPaneHidden());
         },
         {},
         [](const Context& c) {
             // While the pane is hidden the entry reads Show, otherwise Hide. The same pattern is
             // used for hidden files below.
             return c.actions->settings()->rightPaneHidden() ? L10nKey::showRightPane : L10nKey::hideRightPane;
         },
         {}, ShortcutScope::window},
        {CommandId::showTransfers, L10nKey::showTransfers, {}, "", hasShell,
         [](const Context& c) { c.shell->showTransfers(); }, {}, {}, {}, ShortcutScope::window},
        {CommandId::copySelectionPaths, L10nKey::copyPath, keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}),
         "edit-copy-path", [](const Context& c) { return c.workspace != nullptr; },
         [](const Context& c) { c.workspace->copyActiveSelectionPaths(); }, {}, {}, {}, ShortcutScope::window},
        {CommandId::toggleHidden, L10nKey::showHiddenShow,
         keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period), QKeySequence(Qt::CTRL | Qt::Key_H)}),
         "view-hidden", hasSettings,
         [](const Context& c) { c.actions->settings()->setShowHidden(!c.actions->settings()->showHidden()); },
         {},
         [](const Context& c) {
             // Text for the opposite of the current state: Hide while hidden files are shown, Show
             // while they are not.
             return c.actions->settings()->showHidden() ? L10nKey::showHiddenHide : L10nKey::showHiddenShow;
         },
         {}, ShortcutScope::window},
        {CommandId::focusLeftPane, L10nKey::focusLeftPane, keys({QKeySequence(Qt::CTRL | Qt::Key_Left)}), "",
         [](const Context& c) { return c.workspace != nullptr; },
         [](const Context& c) { c.workspace->focusAdjacentPane(-1); }, {}, {}, {}, ShortcutScope::window},
        {CommandId::focusRightPane, L10nKey::focusRightPane, keys({QKeySequence(Qt::CTRL | Qt::Key_Right)}), "",
         [](const Context& c) { return c.workspace != nullptr; },
         [](const Context& c) { c.workspace->focusAdjacentPane(1); }, {}, {}, {}, ShortcutScope::window},

        {CommandId::newTab, L10nKey::newTab, keys({QKeySequence(Qt::CTRL | Qt::Key_T)}), "tab-new", hasTab,
         [](const Context& c) { c.pane->addTab(c.tab->currentDirectory(), c.tab->showHidden()); }},
        {CommandId::closeTab, L10nKey::closeTab, keys({QKeySequence(Qt::CTRL | Qt::Key_W)}), "tab-close",
         [](const Context& c) { return hasTab(c) && c.pane->tabs().size() > 1; },
         [](const Context& c) { c.pane->closeTab(c.tab->id()); }},
        stepTabCommand(CommandId::nextTab, L10nKey::nextTab,
                       keys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}), 1),
        // Shift+Tab comes as Backtab from some keyboards and as Tab with
        // Shift from others (X11 with Ctrl held).
        stepTabCommand(CommandId::previousTab, L10nKey::previousTab,
                       keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)}),
                       -1),
        numberedTabCommand(CommandId::goToTab1, 1),
        numberedTabCommand(CommandId::goToTab2, 2),
        numberedTabCommand(CommandId::goToTab3, 3),
        numberedTabCommand(CommandId::goToTab4, 4),
        numberedTabCommand(CommandId::goToTab5, 5),
        numberedTabCommand(CommandId::goToTab6, 6),
        numberedTabCommand(CommandId::goToTab7, 7),
        numberedTabCommand(CommandId::goToTab8, 8),
        numberedTabCommand(CommandId::goToLastTab, 0),
        {CommandId::goBack, L10nKey::goBack, keys({QKeySequence(Qt::ALT | Qt::Key_Left)}), "go-previous", hasTab,
         [](const Context& c) { c.tab->goBack(); }, [](const Context& c) { return c.tab->history().canGoBack(); }},
        {CommandId::goForward, L10nKey::goForward, keys({QKeySequence(Qt::ALT | Qt::Key_Right)}), "go-next",
         hasTab, [](const Context& c) { c.tab->goForward(); },
         [](const Context& c) { return c.tab->history().canGoForward(); }},
        {CommandId::goUp, L10nKey::goUp, keys({QKeySequence(Qt::CTRL | Qt::Key_Up), QKeySequence(Qt::ALT | Qt::Key_Up)}),
         "go-up", hasTab, [](const Context& c) { c.tab->navigate(parentOf(*c.tab)); },
         [](const Context& c) { return c.tab->currentDirectory() != c.tab->currentDirectory().root_path(); }},
        // Window-wide: a folder on a network mount is not watched, and this is
        // how its changes are fetched at once. F5 stays Copy to Other Pane.
        {CommandId::reload, L10nKey::reload, keys({QKeySequence(Qt::CTRL | Qt::Key_R)}), "view-refresh", hasTab,
         [](const Context& c) { c.tab->reload(); }, {}, {}, {}, ShortcutScope::window},
        {CommandId::settings, L10nKey::settingsMenuItem, keys({QKeySequence(Qt::CTRL | Qt::Key_Comma)}),
         "preferences-system", hasShell, [](const Context& c) { c.shell->openSettings(); }, {}, {}, {},
         ShortcutScope::window},
        {CommandId::about, L10nKey::aboutMenuItem, {}, "help-about", hasShell,
         [](const Context& c) { c.shell->showAbout(); }, {}, {}, {}, ShortcutScope::window},
        {CommandId::quit, L10nKey::quit, keys({QKeySequence(Qt::CTRL | Qt::Key_Q)}), "application-exit", hasShell,
         [](const Context& c) { c.shell->quit(); }, {}, {}, {}, ShortcutScope::window},

        {CommandId::openItem, L10nKey::openItem, keys({QKeySequence(Qt::Key_F4)}), "document-open", oneItem,
         [](const Context& c) { openItem(c); }},
        {CommandId::swapPanes, L10nKey::swapPanes, keys({QKeySequence(Qt::CTRL | Qt::Key_U)}), "view-refresh",
         [](const Context& c) { return c.workspace != nullptr && c.workspace->panes().size() >= 2; },
         [](const Context& c) { swapPanes(*c.workspace); }, {}, {}, {}, ShortcutScope::window},
        {CommandId::switchPane, L10nKey::switchPane, keys({QKeySequence(Qt::Key_Tab)}), "",
         [](const Context& c) { return c.workspace != nullptr && c.workspace->panes().size() >= 2; },
         [](const Context& c) {
             // Steps right from the first pane and left from any other, so with two panes Tab
             // toggles between them.
             c.workspace->focusAdjacentPane(c.workspace->activePane() == c.workspace->panes().front() ? 1 : -1);
             // The workspace only changes which pane is active; moving keyboard focus to it needs
             // the shell when one is present.
             if (c.shell != nullptr)
                 c.shell->focusActivePane();
         }},

        {CommandId::selectAll, L10nKey::selectAll, keys({QKeySequence(Qt::CTRL | Qt::Key_A)}), "edit-select-all",
         [](const Context& c) { return c.view != nullptr && c.content == PaneContent::list; },
         [](const Context& c) { c.view->selectAll(); }},
        {CommandId::selectMatching, L10nKey::selectMatching,
         keys({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)}), "",
         inList, [](const Context& c) { askPattern(c, PatternSelection::Change::select); }},
        {CommandId::deselectMatching, L10nKey::deselectMatching,
         keys({QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)}), "",
         inList, [](const Context& c) { askPattern(c, PatternSelection::Change::deselect); }},
        {CommandId::invertSelection, L10nKey::invertSelection,
         keys({QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk)}), "", inList,
         [](const Context& c) {
             // The inversion is taken over the tab's visible items only, so items hidden by the
             // filter stay out of it.
             c.tab->setSelection(PatternSelection::inverted(c.tab->visibleItems(), c.tab->selection()));
         }},
        {CommandId::showFilter, L10nKey::showFilter, keys({QKeySequence(Qt::CTRL | Qt::Key_F)}), "view-filter",
         [](const Context& c) { return c.view != nullptr && c.content == PaneContent::list; },
         [](const Context& c) { c.view->showFilter(); }},
        {CommandId::findAnything, L10nKey::fuzzyFinderName, keys({QKeySequence(Qt::CTRL | Qt::Key_P)}), "edit-find",
         [](const Context& c) {
             // The palette is offered on list and columns pages, not in search or trash.
             return c.view != nullptr && (c.content == PaneContent::list || c.content == PaneContent::columns);
         },
         [](const Context& c) { c.view->openPalette(); }},
        {CommandId::findFiles, L10nKey::findFiles, keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}), "edit-find",
         [](const Context& c) {
             // A search page may open a new search too, starting from the tab's current directory.
             return c.view != nullptr && c.tab != nullptr
                    && (c.content == PaneContent::list || c.content == PaneContent::columns
                        || c.content == PaneContent::search);
         },
         [](const Context& c) { c.view->openSearch(c.tab->currentDirectory()); }},
        // The context menu of one folder: search below it.
        {CommandId::findFilesInFolder, L10nKey::findFiles, {}, "edit-find",
         [](const Context& c) {
             // Unlike findFiles, this one needs exactly one item and that item must be a folder,
             // because the search starts at that item's URL.
             return c.view != nullptr && c.tab != nullptr && c.items.size() == 1 && c.items.front().isDirectory
                    && (c.content == PaneContent::list || c.content == PaneContent::columns);
         },
         [](const Context& c) { c.view->openSearch(c.items.front().url()); }},
        {CommandId::editPath, L10nKey::editPath, keys({QKeySequence(Qt::CTRL | Qt::Key_L)}), "", hasShell,
         [](const Context& c) { c.shell->editPath(); }, {}, {}, {}, ShortcutScope::window},
        // The filter works on the list only; closing it empties its text.
        {CommandId::toggleFilter, L10nKey::filterPlaceholder, {}, "view-filter", hasTab,
         [](const Context& c) {
             // Filter state lives on the tab. The enabled predicate below keeps the toggle off in
             // column mode, and the checked state follows filterActive.
             const bool active = !c.tab->filterActive();
             c.tab->setFilterActive(active);
             if (!active)
                 c.tab->setFilterQuery(QString());
         },
         [](const Context& c) { return c.tab->viewMode() != ViewMode::column; }, {},
         [](const Context& c) { return c.tab->filterActive(); }},
        {CommandId::openTerminal, L10nKey::openInTerminal, {}, "utilities-terminal",
         [](const Context& c) {
             // Needs a real folder to start the terminal in, so the trash place is excluded.
             return c.actions != nullptr && c.tab != nullptr && c.tab->currentDirectory() != TrashModel::placeLocation();
         },
         [](const Context& c) { c.actions->openTerminal(c.tab->currentDirectory()); }},
        {CommandId::openWith, L10nKey::openWith, {}, "document-open", hasOnlyFiles,
         [](const Context& c) { c.actions->chooseApplication(c.items); }},
        viewModeCommand(CommandId::viewAsList, L10nKey::viewModeList, Qt::Key_1, "view-list-details", ViewMode::list),
        viewModeCommand(CommandId::viewAsColumns, L10nKey::viewModeColumn, Qt::Key_2, "view-list-tree",
                        ViewMode::column),
        viewModeCommand(CommandId::viewAsIcons, L10nKey::viewModeIcons, Qt::Key_3, "view-list-icons",
                        ViewMode::icons),
        // Ctrl+Plus and Ctrl+Underscore (Shift held): Ctrl+= and Ctrl+- select
        // and deselect by pattern.
        {CommandId::largerIcons, L10nKey::iconsLarger, keys({QKeySequence(Qt::CTRL | Qt::Key_Plus)}), "zoom-in",
         showsIcons, [](const Context& c) { stepIconSize(c, 1); },
         [](const Context& c) { return c.actions->settings()->iconSize() < AppSettings::iconSizes[5]; }},
        {CommandId::smallerIcons, L10nKey::iconsSmaller, keys({QKeySequence(Qt::CTRL | Qt::Key_Underscore)}),
         "zoom-out",
         showsIcons, [](const Context& c) { stepIconSize(c, -1); },
         [](const Context& c) { return c.actions->settings()->iconSize() > AppSettings::iconSizes[0]; }},
        {CommandId::connectToServer, L10nKey::connectToServer, {}, "network-server",
         [](const Context& c) { return c.shell != nullptr && c.workspace != nullptr && c.workspace->servers() != nullptr; },
         [](const Context& c) { c.shell->connectToServer(); }, {}, {}, {}, ShortcutScope::window},
        pageCommand(CommandId::activateItem, L10nKey::openItem,
                    keys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                          QKeySequence(Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Enter)}),
                    [](const PageActions& page) { return page.hasCurrentItem(); },
                    [](PageActions& page) { page.activateCurrentItem(); }, false),
        pageCommand(CommandId::goToParentFolder, L10nKey::goUp, keys({QKeySequence(Qt::Key_Backspace)}),
                    [](const PageActions& page) { return page.canGoToParent(); },
                    [](PageActions& page) { page.goToParent(); }, true),
    };
    // Returned by reference; the vector lives for the rest of the program, so spans and references
    // into it stay valid.
    return commands;
}

}  // namespace

namespace CommandTable {

// A read-only view over the static table, in CommandId order.
std::span<const Command> all()
{
    return table();
}

const Command& command(CommandId id)
{
    // at() throws for an id past the table's end. The assert then checks in debug builds that the
    // entry at that position really carries the id, catching a table out of enum order.
    const Command& found = table().at(static_cast<std::size_t>(id));
    Q_ASSERT(found.id == id);
    return found;
}

bool isPresent(CommandId id, const CommandContext& context)
{
    // A command without a present predicate counts as present in every context.
    const Command& c = command(id);
    return !c.present || c.present(context);
}

QString textFor(const Command& command, const CommandContext& context)
{
    // A positive textNumber wins over dynamicText; only the numbered-tab commands set it.
    if (command.textNumber > 0)
        return context.loc.format(command.text, QString::number(command.textNumber));
    return context.loc.text(command.dynamicText ? command.dynamicText(context) : command.text);
}

QIcon iconFor(const Command& command)
{
    // An empty or null name gives a null icon instead of a theme lookup. Many entries above pass
    // "".
    if (command.iconName == nullptr || *command.iconName == '\0')
        return {};
    // The name is looked up in the current icon theme; a missing theme icon gives a null QIcon.
    return QIcon::fromTheme(QString::fromLatin1(command.iconName));
}

const MenuLayout& itemMenuLayout()
{
    using C = CommandId;
    // Each nullopt stands for a separator; contextMenuEntries drops commands that are not present
    // and tidies the separators.
    static const MenuLayout layout = {
        C::openWith,        std::nullopt,
        C::copyPath,        std::nullopt,       C::copy,      C::cut,        C::paste,
        std::nullopt,       C::copyToOtherPane, C::moveToOtherPane,          std::nullopt,
        C::duplicate,       C::bulkRename,      C::getInfo,   C::preview,    C::rename,
        C::moveToTrash,     std::nullopt,       C::compress,  C::extract,    C::reveal,
        C::findFilesInFolder,
    };
    return layout;
}

const MenuLayout& emptyAreaMenuLayout()
{
    // Used when the menu opens on empty space: creation, paste and the terminal.
    static const MenuLayout layout = {CommandId::newFolder, CommandId::newFile, std::nullopt, CommandId::paste,
                                      std::nullopt,         CommandId::openTerminal};
    return layout;
}

MenuLayout contextMenuEntries(const CommandContext& context)
{
    // A context without items takes the empty-area layout even if its target says items, so item
    // commands never get an empty list.
    const MenuLayout& layout =
        context.target == MenuTarget::emptyArea || context.items.empty() ? emptyAreaMenuLayout() : itemMenuLayout();
    MenuLayout entries;
    for (const std::optional<CommandId>& slot : layout) {
        // A separator is added only right after a present command. With no leading separators and
        // none in a row, an absent block leaves no gap behind.
        if (!slot) {
            if (!entries.empty() && entries.back())
                entries.push_back(std::nullopt);
        } else if (isPresent(*slot, context) && !(*slot == CommandId::rename && context.items.size() > 1)) {
            // Only present commands reach here. Rename is left out when several items are chosen,
            // since Bulk Rename sits in the same layout.
            entries.push_back(slot);
        }
    }
    // Drops a separator left at the end, for example when Open in Terminal is absent after the
    // last separator of the empty-area layout.
    if (!entries.empty() && !entries.back())
        entries.pop_back();
    return entries;
}

CommandContext contextFor(PaneActions* actions, TabModel* tab, FileItemList items, Path directory,
                          const Localization& loc)
{
    CommandContext context;
    context.actions = actions;
    // The workspace and pane come from the PaneActions; a null actions leaves both null, and every
    // predicate above then turns off.
    context.workspace = actions != nullptr ? actions->workspace() : nullptr;
    context.pane = actions != nullptr ? actions->pane() : nullptr;
    context.tab = tab;
    // The target is read before the next line moves the items out; swapping the two lines would
    // make every context look like an empty area.
    context.target = items.empty() ? MenuTarget::emptyArea : MenuTarget::items;
    context.items = std::move(items);
    context.directory = std::move(directory);
    context.loc = loc;
    return context;
}

CommandContext contextForSelection(PaneActions* actions, TabModel* tab, const std::set<Path>& selection,
                                   const Localization& loc)
{
    FileItemList items;
    // Items keep the tab's order, not the set's. Selected paths that the tab no longer lists are
    // dropped.
    for (const FileItem& item : tab->items())
        if (selection.contains(item.url()))
            items.push_back(item);
    // The directory is the tab's current folder, which paste and creation use as their
    // destination.
    return contextFor(actions, tab, std::move(items), tab->currentDirectory(), loc);
}

PaneModel* otherPane(const CommandContext& context)
{
    // With no workspace, no actions or no pane of its own, there is no pane to compare against, so
    // null comes back.
    if (context.workspace == nullptr || context.actions == nullptr || context.actions->pane() == nullptr)
        return nullptr;
    const QUuid& own = context.actions->pane()->id();
    // The first pane, in the workspace's order, whose id differs from the own pane's. With more
    // than two panes, later ones are never chosen.
    for (PaneModel* pane : context.workspace->panes())
        if (pane->id() != own)
            return pane;
    return nullptr;
}

bool isEnabled(const Command& command, const CommandContext& context)
{
    // Present and enabled must both hold, and an empty predicate counts as true.
    // CommandActions::run checks this again just before running, and refresh reads it for each
    // action's enabled state.
    return (!command.present || command.present(context)) && (!command.enabled || command.enabled(context));
}

}  // namespace CommandTable

}  // namespace corvane
