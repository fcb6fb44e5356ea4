#pragma once

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <QKeySequence>
#include <QList>

#include "app/models/settings/localization.h"
#include "core/listing/file_item.h"

class QIcon;

namespace corvane {

class PaneActions;

// What only the main window can do, for the application's own commands.
class ShellActions {
public:
    virtual ~ShellActions() = default;
    virtual void openSettings() = 0;
    virtual void showAbout() = 0;
    virtual void quit() = 0;
    // Gives the keyboard focus to the active pane's item view.
    virtual void focusActivePane() = 0;
    // The active pane's path field, focused.
    virtual void editPath() = 0;
    // Opens the transfers panel.
    virtual void showTransfers() = 0;
    // Opens Connect to Server.
    virtual void connectToServer() = 0;
};

// What only a pane's view can do, for the commands that act on its widgets.
class PaneViewActions {
public:
    virtual ~PaneViewActions() = default;
    virtual void selectAll() = 0;
    virtual void showFilter() = 0;
    virtual void openPalette() = 0;
    virtual void openSearch(const Path& root) = 0;
};
// What one page of a pane (the list, the columns, the search results) does
// for its own keys, which the view-scope commands call: each page builds
// those commands on its own item widgets, with itself as the context's page.
class PageActions {
public:
    virtual ~PageActions() = default;
    // Whether the page has an item for Return: the list's one selected row,
    // a selection in the active column, the search's current result.
    virtual bool hasCurrentItem() const = 0;
    // Return: the list and the columns open the item (a folder in the tab),
    // the search shows the result in its folder.
    virtual void activateCurrentItem() = 0;
    // Backspace: the folder above the one shown, where the page has that key.
    virtual bool canGoToParent() const { return false; }
    virtual void goToParent() {}
};

class PaneModel;
class TabModel;
class WorkspaceModel;

// Every user command of the window, once: its text, shortcuts, icon, when it
// is offered and what it does. CommandActions turns it into one QAction per
// command (per pane for the pane's commands), which the menu bar, the context
// menus, the pane's buttons and the keys all trigger, so a command reads and
// behaves the same wherever it is reached.
enum class CommandId {
    // Context menu of a folder's empty area.
    newFolder,
    newFile,
    // Context menu of items (paste also appears in the empty-area menu).
    copyPath,
    copy,
    cut,
    paste,
    copyToOtherPane,
    moveToOtherPane,
    duplicate,
    bulkRename,
    getInfo,
    preview,
    rename,
    moveToTrash,
    compress,
    extract,
    reveal,
    // Application menus and window-wide keys.
    undo,
    redo,
    floatOnTop,
    toggleRightPane,
    showTransfers,
    copySelectionPaths,
    toggleHidden,
    focusLeftPane,
    focusRightPane,
    // The application's own menus.
    newTab,
    closeTab,
    nextTab,
    previousTab,
    // Alt+1 to Alt+8: the tab of that number; Alt+9: the last tab.
    goToTab1,
    goToTab2,
    goToTab3,
    goToTab4,
    goToTab5,
    goToTab6,
    goToTab7,
    goToTab8,
    goToLastTab,
    goBack,
    goForward,
    goUp,
    reload,
    settings,
    about,
    quit,
    // Commander keys.
    openItem,
    swapPanes,
    switchPane,
    // The pane's view and the window's path field.
    selectAll,
    selectMatching,
    deselectMatching,
    invertSelection,
    showFilter,
    findAnything,
    findFiles,
    findFilesInFolder,
    editPath,
    // The pane's header.
    toggleFilter,
    openTerminal,
    // The item menu's "Open With" submenu; as a command, the chooser.
    openWith,
    // How the pane's tab shows its folder.
    viewAsList,
    viewAsColumns,
    viewAsIcons,
    largerIcons,
    smallerIcons,
    connectToServer,
    // A page's own keys (see PageActions).
    activateItem,
    goToParentFolder,
};

// Which menu a context menu is for.
enum class MenuTarget { items, emptyArea };

// Where a command's shortcuts apply. Item commands use plain keys (Space,
// Delete, F2) that text fields need, so they belong to the item views only:
// their actions are one set per pane, on that pane's item views. View
// commands (Return, Backspace) mean something different on each page: each
// page has its own set, on its own item widgets, acting on that page.
enum class ShortcutScope { window, itemView, view };

// Which of the pane's pages the command acts in.
enum class PaneContent { none, list, columns, trash, search };

// What a command acts on. Any pointer may be null where the caller has no
// such object; a command whose needs are missing is not present.
struct CommandContext {
    WorkspaceModel* workspace = nullptr;
    PaneModel* pane = nullptr;
    TabModel* tab = nullptr;       // the tab whose folder is shown; reloaded by item commands
    PaneActions* actions = nullptr;
    FileItemList items;            // the target items, in listing order; empty for the empty area
    Path directory;                // the folder the menu was opened in; Paste goes here
    MenuTarget target = MenuTarget::items;
    Localization loc = Localization::english();
    ShellActions* shell = nullptr;  // only the main window's menus and keys set it
    PaneViewActions* view = nullptr;  // the pane's view, for the commands on its widgets
    PaneContent content = PaneContent::none;
    PageActions* page = nullptr;  // the page whose own keys these are; view commands only
};

struct Command {
    CommandId id;
    L10nKey text;
    QList<QKeySequence> shortcuts;  // first is the one a menu shows
    const char* iconName;           // freedesktop icon-theme name; may be empty
    // Whether the command is offered at all; null means always. Context menus
    // leave out what is not present, never showing it disabled.
    std::function<bool(const CommandContext&)> present;
    std::function<void(const CommandContext&)> run;
    // A present command may still be greyed out (undo with nothing to undo);
    // context menus show only what is present. Null means enabled.
    std::function<bool(const CommandContext&)> enabled = {};
    // A text that follows state ("Show Hidden" / "Hide Hidden"); null means `text`.
    std::function<L10nKey(const CommandContext&)> dynamicText = {};
    // A check mark for toggles; null means not checkable.
    std::function<bool(const CommandContext&)> checked = {};
    ShortcutScope scope = ShortcutScope::itemView;
    // Fills %1 of the text where it has one (the number of a tab).
    int textNumber = 0;
    // Whether a held key runs the command again and again.
    bool autoRepeat = true;
};

namespace CommandTable {

// The whole table, in CommandId order.
std::span<const Command> all();
const Command& command(CommandId id);

bool isPresent(CommandId id, const CommandContext& context);
QString textFor(const Command& command, const CommandContext& context);
QIcon iconFor(const Command& command);

// The layout of a context menu: commands in order, separators as nullopt.
// Builders drop separators that would lead, trail or double up once absent
// commands are left out.
using MenuLayout = std::vector<std::optional<CommandId>>;
const MenuLayout& itemMenuLayout();
const MenuLayout& emptyAreaMenuLayout();

// The commands a context menu would show for `context`, with separators
// (nullopt) already tidied; what buildContextMenu turns into actions.
MenuLayout contextMenuEntries(const CommandContext& context);

// The context for a menu on `items` (empty: the empty area) of `directory`,
// with the workspace and pane taken from `actions`.
CommandContext contextFor(PaneActions* actions, TabModel* tab, FileItemList items, Path directory,
                          const Localization& loc);
// The list view's menu: the items of `tab` whose URLs are in `selection`, in
// the tab's listing order, in the tab's current folder.
CommandContext contextForSelection(PaneActions* actions, TabModel* tab, const std::set<Path>& selection,
                                   const Localization& loc);

// The pane other than the context's, whose active tab receives Copy and Move
// to Other Pane; null with a single pane.
PaneModel* otherPane(const CommandContext& context);

// Whether `command` is offered and, where it is, not greyed out: what its
// action's enabled state shows and what running it requires.
bool isEnabled(const Command& command, const CommandContext& context);

}  // namespace CommandTable

}  // namespace corvane
