/*
 * Checks the command table behind the file manager's context menus. It checks that entries are
 * indexed by id and which entries a menu offers for a given selection, clipboard and page. It also
 * checks that menus built by CommandActions relabel, read correctly to screen readers and send
 * their triggers to PaneActions. The fixture navigates the first pane to a temporary "work" folder
 * and the other pane to "other", waits for both to load, and builds each CommandContext from the
 * current tab, language and page. The clipboard is cleared before and after every test, so one
 * test's copy or cut cannot add a Paste entry to another test's menu.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QMimeData>

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSettings>

#include "app/models/actions/pane_actions.h"
#include "app/models/settings/app_settings.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/commands/command_table.h"
#include "app/views/commands/command_actions.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

// Short names for readable expectations; "|" is a separator.
std::string shortName(const std::optional<CommandId>& id)
{
    // A nullopt entry in a menu layout is a separator, shown as "|".
    if (!id)
        return "|";
    // Built once. at() throws std::out_of_range for an id not in this map, so an unlisted command
    // in a layout fails the test loudly instead of printing a blank name.
    static const std::map<CommandId, std::string> names = {
        {CommandId::newFolder, "newFolder"},   {CommandId::newFile, "newFile"},
        {CommandId::copyPath, "copyPath"},     {CommandId::copy, "copy"},
        {CommandId::cut, "cut"},               {CommandId::paste, "paste"},
        {CommandId::copyToOtherPane, "copyOther"}, {CommandId::moveToOtherPane, "moveOther"},
        {CommandId::duplicate, "duplicate"},   {CommandId::bulkRename, "bulkRename"},
        {CommandId::getInfo, "info"},          {CommandId::preview, "preview"},
        {CommandId::rename, "rename"},         {CommandId::moveToTrash, "trash"},
        {CommandId::compress, "compress"},     {CommandId::extract, "extract"},
        {CommandId::reveal, "reveal"},         {CommandId::openTerminal, "terminal"},
        {CommandId::openWith, "openWith"},
    };
    return names.at(*id);
}

// Joins names with single spaces. For example, {newFolder, newFile, nullopt, openTerminal} gives
// "newFolder newFile | terminal".
std::string joined(const CommandTable::MenuLayout& entries)
{
    std::string out;
    for (const auto& entry : entries)
        out += (out.empty() ? "" : " ") + shortName(entry);
    return out;
}

}  // namespace

class CommandTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts with an empty system clipboard, so Paste is offered only where a test fills the
        // clipboard itself.
        QGuiApplication::clipboard()->clear();
        // The first pane goes to "work", which the tests act on; the other pane goes to "other",
        // the target of the other-pane commands.
        for (PaneModel* pane : workspace.panes())
            pane->activeTab()->navigate(pane == workspace.panes()[0] ? tree / "work" : tree / "other");
        // Waits only after every navigation has started, so the loads overlap; a failed wait
        // aborts SetUp and the test.
        for (PaneModel* pane : workspace.panes())
            ASSERT_TRUE(waitUntil([&] { return !pane->activeTab()->isLoading(); }));
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    // Returns items in the order of `wanted`, not listing order. A name not in the listing fails
    // through EXPECT_EQ but still returns the shorter list.
    FileItemList itemsNamed(std::initializer_list<std::string> wanted)
    {
        FileItemList out;
        for (const std::string& name : wanted)
            for (const FileItem& item : tab()->items())
                if (item.name == name)
                    out.push_back(item);
        EXPECT_EQ(out.size(), wanted.size());
        return out;
    }
    // The target follows from the selection: no items means the empty area, any items means the
    // item menu.
    CommandContext context(FileItemList items)
    {
        CommandContext c;
        c.loc = loc;
        c.workspace = &workspace;
        c.pane = workspace.panes()[0];
        c.tab = tab();
        c.actions = &actions;
        c.target = items.empty() ? MenuTarget::emptyArea : MenuTarget::items;
        c.items = std::move(items);
        // The context reads the tab's folder, language and page at call time, so tests change
        // `loc` or `content` before building a context.
        c.directory = tab()->currentDirectory();
        c.content = content;
        return c;
    }

    // The tree fixes what the menus see: two text files, an archive whose extension has mixed
    // case, one folder, and "other" as the second pane's folder.
    TempTree tree{"work/", "work/a.txt", "work/b.txt", "work/Backup.Zip", "work/Docs/", "other/"};
    TempTree settingsDir;
    // Settings live in an ini file inside a temporary folder, so their changes stay with the test.
    QSettings store{QString::fromStdString((settingsDir / "settings.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    WorkspaceModel workspace{false};
    // Members are initialized in declaration order, so `actions` must follow `workspace` and
    // `settings`, which it is given.
    PaneActions actions{&workspace, workspace.panes()[0], &settings};
    // The language in force.
    Localization loc = Localization::english();
    // The page the menus are opened on.
    PaneContent content = PaneContent::list;
    // The pane's actions, out of any menu, acting on the empty area.
    CommandActions menus{ShortcutScope::itemView, [this] { return context({}); }};
};

// Position in all() must equal the enum value, so a command can be looked up by id as an index,
// and every command must have a run function.
TEST_F(CommandTableTest, TableIsIndexedById)
{
    int index = 0;
    for (const Command& command : CommandTable::all()) {
        EXPECT_EQ(static_cast<int>(command.id), index++);
        // On failure, names the text key of the command that lacks a run function.
        EXPECT_TRUE(command.run) << Localization::keyName(command.text);
    }
}

TEST_F(CommandTableTest, MenuEntriesPerSelectionAndClipboard)
{
    const std::string folderMenu =
        "copyPath | copy cut | copyOther moveOther | duplicate bulkRename info preview rename trash | compress";
    // A single file adds openWith in front of the entries a folder gets.
    const std::string fullWithoutPasteAndExtract = "openWith | " + folderMenu;
    struct Case {
        const char* name;
        std::initializer_list<std::string> items;
        bool clipboardFilled;
        bool rightPaneHidden;
        std::string expected;
        PaneContent content = PaneContent::list;
    };
    // Across these cases: a two-item selection drops info, preview and rename; extract appears
    // only for one archive, whatever the case of its extension; reveal appears only on the search
    // page; paste appears only when the clipboard holds files.
    const Case cases[] = {
        {"empty area, empty clipboard", {}, false, false, "newFolder newFile | terminal"},
        {"empty area after a copy", {}, true, false, "newFolder newFile | paste | terminal"},
        {"one file", {"a.txt"}, false, false, fullWithoutPasteAndExtract},
        {"one file after a copy", {"a.txt"}, true, false,
         "openWith | copyPath | copy cut paste | copyOther moveOther | duplicate bulkRename info preview rename trash | "
         "compress"},
        {"two files", {"a.txt", "b.txt"}, false, false,
         "openWith | copyPath | copy cut | copyOther moveOther | duplicate bulkRename trash | compress"},
        {"archive with an upper-case extension", {"Backup.Zip"}, false, false,
         "openWith | copyPath | copy cut | copyOther moveOther | duplicate bulkRename info preview rename trash | "
         "compress extract"},
        {"archive among two", {"Backup.Zip", "a.txt"}, false, false,
         "openWith | copyPath | copy cut | copyOther moveOther | duplicate bulkRename trash | compress"},
        {"found in a search: shown in its folder on request", {"a.txt", "b.txt"}, false, false,
         "openWith | copyPath | copy cut | copyOther moveOther | duplicate bulkRename trash | compress reveal",
         PaneContent::search},
        {"one folder opens in the tab, not with an application", {"Docs"}, false, false, folderMenu},
        {"right pane hidden keeps the other-pane entries", {"a.txt"}, false, true, fullWithoutPasteAndExtract},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, because the previous case's writeClipboard would otherwise carry over.
        QGuiApplication::clipboard()->clear();
        if (c.clipboardFilled)
            workspace.writeClipboard({tree / "work/a.txt"}, ClipboardOperation::copy);
        // Set on every case, so a hidden right pane from one case does not leak into the next.
        settings.setRightPaneHidden(c.rightPaneHidden);
        // Must be set before context() runs, which copies `content` into the context.
        content = c.content;
        EXPECT_EQ(joined(CommandTable::contextMenuEntries(context(itemsNamed(c.items)))), c.expected);
    }
}

TEST_F(CommandTableTest, MenuIsRebuiltFromTheClipboardOfEachOpening)
{
    QWidget parent;
    // Built once, before any clipboard change, so the changes seen below can only come from the
    // menu reading the clipboard each time it is built.
    const CommandContext empty = context({});
    // The entries of a menu opened now, all enabled.
    auto opened = [&] {
        // The menu is deleted at the end of each call, so every call builds a new menu.
        std::unique_ptr<QMenu> menu(menus.buildContextMenu(empty, &parent));
        QStringList out;
        for (QAction* action : menu->actions()) {
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
            out << (action->isSeparator() ? QStringLiteral("|") : action->text());
        }
        return out.join(u',');
    };
    EXPECT_EQ(opened(), QStringLiteral("New Folder,New File,|,Open in Terminal"));
    workspace.writeClipboard({tree / "work/a.txt"}, ClipboardOperation::copy);
    EXPECT_EQ(opened(), QStringLiteral("New Folder,New File,|,Paste,|,Open in Terminal"));
    // Plain text from elsewhere replaces the file list, so Paste must go again.
    QGuiApplication::clipboard()->setText(QStringLiteral("not files"));
    EXPECT_EQ(opened(), QStringLiteral("New Folder,New File,|,Open in Terminal"));
}

// Only a paste may drop our cut; opening a menu, which asks whether Paste is
// available, must leave the clipboard and its cut marks as they were.
TEST_F(CommandTableTest, AskingWhetherPasteIsAvailableLeavesTheClipboardAsItIs)
{
    struct Case {
        const char* name;
        const char* format;
        QByteArray data;
        bool pasteOffered;
    };
    // Text alone offers no Paste, but a uri-list from another program does.
    const Case cases[] = {
        {"another program's text", "text/plain", "not files", false},
        {"another program's files", "text/uri-list", "file:///elsewhere/x\r\n", true},
    };
    QWidget parent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Path> cut{tree / "work/a.txt", tree / "work/b.txt"};
        // Marks a.txt and b.txt as cut before another program's data takes the system clipboard.
        workspace.writeClipboard(cut, ClipboardOperation::move);
        // setMimeData gives ownership of the data to the clipboard, so there is no delete here.
        auto* other = new QMimeData;
        other->setData(QString::fromLatin1(c.format), c.data);
        QGuiApplication::clipboard()->setMimeData(other);
        // Checks both the empty-area menu and a folder's menu, which both can offer Paste.
        for (const CommandContext& menuContext : {context({}), context(itemsNamed({"Docs"}))}) {
            std::unique_ptr<QMenu> menu(menus.buildContextMenu(menuContext, &parent));
            const QList<QAction*> actions = menu->actions();
            const bool offered = std::any_of(actions.begin(), actions.end(),
                                             [](QAction* a) { return a->text() == QStringLiteral("Paste"); });
            EXPECT_EQ(offered, c.pasteOffered);
        }
        // The workspace's own record of the cut and its marks must survive both the other data and
        // the two menu openings.
        ASSERT_TRUE(workspace.clipboard().has_value());
        EXPECT_EQ(*workspace.clipboard(), (FileClipboard{cut, ClipboardOperation::move}));
        EXPECT_TRUE(workspace.isCut(tree / "work/a.txt"));
    }
}

TEST_F(CommandTableTest, MenuTextsFollowTheLanguageAndNameTheFileManager)
{
    QWidget parent;
    // On the search page the last entry is Show in Folder, the entry this test reads.
    loc = Localization::japanese();
    content = PaneContent::search;
    std::unique_ptr<QMenu> menu(menus.buildContextMenu(context(itemsNamed({"a.txt"})), &parent));
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("フォルダ内に表示"));
    // A change of language while the menu is open relabels it.
    loc = Localization::english();
    // `menus` was built with a callback returning context({}), which reads `loc` now set to
    // English; refresh is expected to relabel the menu that is already open.
    menus.refresh();
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Show in Folder"));
}

// Screen readers read a menu entry through an interface kept per action and
// tied to the menu the action was first shown in. Every opening of a menu
// must read as it shows: each entry named, enabled and inside that menu.
TEST_F(CommandTableTest, EveryOpeningOfTheMenuReadsAsItShows)
{
    QWidget parent;
    content = PaneContent::search;
    const CommandContext archive = context(itemsNamed({"Backup.Zip"}));
    // Two openings, because the per-action interface is tied to the first menu; a second opening
    // would expose a stale parent or a disabled state.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        std::unique_ptr<QMenu> menu(menus.buildContextMenu(archive, &parent));
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(menu.get());
        ASSERT_NE(shown, nullptr);
        QStringList read;
        for (int i = 0; i < shown->childCount(); ++i) {
            QAccessibleInterface* entry = shown->child(i);
            ASSERT_NE(entry, nullptr);
            // Separators have no name and are skipped.
            if (entry->role() == QAccessible::Separator)
                continue;
            EXPECT_TRUE(entry->isValid()) << entry->text(QAccessible::Name).toStdString();
            EXPECT_FALSE(entry->state().disabled) << entry->text(QAccessible::Name).toStdString();
            // The parent must be this opening's menu, not the one the action was first shown in.
            EXPECT_EQ(entry->parent(), shown);
            read << entry->text(QAccessible::Name);
        }
        EXPECT_EQ(read, QStringList({"Open With", "Copy Path", "Copy", "Cut", "Copy to Other Pane",
                                     "Move to Other Pane", "Duplicate", "Bulk Rename\u2026", "Get Info", "Preview",
                                     "Rename\u2026", "Move to Trash", "Compress", "Extract", "Show in Folder"}));
    }
}

TEST_F(CommandTableTest, EntriesReachTheController)
{
    QWidget parent;
    // Finds the entry whose data() holds the command id as an int and triggers it. It returns
    // false when the menu lacks that entry, and the callers' ASSERT turns that into a failure.
    auto trigger = [&](const CommandContext& c, CommandId id) {
        std::unique_ptr<QMenu> menu(menus.buildContextMenu(c, &parent));
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == static_cast<int>(id)) {
                action->trigger();
                return true;
            }
        return false;
    };
    const CommandContext one = context(itemsNamed({"a.txt"}));

    ASSERT_TRUE(trigger(one, CommandId::getInfo));
    ASSERT_TRUE(actions.infoTarget());
    EXPECT_EQ(actions.infoTarget()->url, tree / "work/a.txt");
    // Each Get Info gets a new id, so the second trigger is compared with this one.
    const QUuid firstInfo = actions.infoTarget()->id;
    ASSERT_TRUE(trigger(one, CommandId::getInfo));
    EXPECT_NE(actions.infoTarget()->id, firstInfo) << "choosing it again opens a fresh sheet";

    ASSERT_TRUE(trigger(one, CommandId::preview));
    ASSERT_TRUE(actions.preview());
    EXPECT_EQ(actions.preview()->url, tree / "work/a.txt");

    ASSERT_TRUE(trigger(one, CommandId::rename));
    ASSERT_TRUE(actions.renameTarget());
    EXPECT_EQ(actions.renameText(), QStringLiteral("a.txt"));

    ASSERT_TRUE(trigger(context(itemsNamed({"a.txt", "b.txt"})), CommandId::bulkRename));
    ASSERT_TRUE(actions.renameBatch());
    EXPECT_EQ(actions.renameBatch()->items.size(), 2u);

    // With confirmation on, Move to Trash only leaves a pending request, and the file stays on
    // disk.
    settings.setConfirmBeforeTrash(true);
    ASSERT_TRUE(trigger(one, CommandId::moveToTrash));
    ASSERT_TRUE(actions.pendingTrash()) << "the confirmation rule applies";
    EXPECT_TRUE(std::filesystem::exists(tree / "work/a.txt"));

    ASSERT_TRUE(trigger(one, CommandId::copy));
    ASSERT_TRUE(workspace.clipboard());
    EXPECT_EQ(workspace.clipboard()->operation, ClipboardOperation::copy);
    // A cut replaces the earlier copy on the clipboard and changes its operation to move.
    ASSERT_TRUE(trigger(one, CommandId::cut));
    EXPECT_EQ(workspace.clipboard()->operation, ClipboardOperation::move);

    settings.setRightPaneHidden(true);
    // The copy finishes asynchronously, hence the wait for the file to appear in "other".
    ASSERT_TRUE(trigger(one, CommandId::copyToOtherPane));
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(tree / "other/a.txt"); }))
        << "copies into the other pane's folder, even with the right pane hidden";
    EXPECT_TRUE(std::filesystem::exists(tree / "work/a.txt"));

    // New Folder only emits a signal; counting it shows exactly one request per trigger.
    int newFolderRequests = 0;
    QObject::connect(&actions, &PaneActions::newFolderRequested, [&] { ++newFolderRequests; });
    ASSERT_TRUE(trigger(context({}), CommandId::newFolder));
    EXPECT_EQ(newFolderRequests, 1);
}

// The label of a toggle is chosen from the current setting, and running the command flips that
// setting.
TEST_F(CommandTableTest, ToggleTextsFollowTheirSettings)
{
    const CommandContext c = context({});
    const Command& hidden = CommandTable::command(CommandId::toggleHidden);
    settings.setShowHidden(false);
    EXPECT_EQ(CommandTable::textFor(hidden, c), c.loc.text(L10nKey::showHiddenShow));
    hidden.run(c);
    EXPECT_TRUE(settings.showHidden());
    EXPECT_EQ(CommandTable::textFor(hidden, c), c.loc.text(L10nKey::showHiddenHide));

    const Command& pane = CommandTable::command(CommandId::toggleRightPane);
    settings.setRightPaneHidden(true);
    EXPECT_EQ(CommandTable::textFor(pane, c), c.loc.text(L10nKey::showRightPane));

    const Command& undo = CommandTable::command(CommandId::undo);
    // `enabled` is an optional function, so the test asserts it is set before calling it.
    ASSERT_TRUE(undo.enabled);
    EXPECT_FALSE(undo.enabled(c)) << "nothing to undo at start";
}

}  // namespace corvane

namespace corvane {

// contextForSelection is given a set of paths. It keeps the tab's listing order rather than set
// order and drops paths that are not listed, such as gone.txt.
TEST_F(CommandTableTest, SelectionContextKeepsListingOrderAndIgnoresUnlistedUrls)
{
    const std::set<Path> selection{tree / "work/b.txt", tree / "work/a.txt", tree / "work/gone.txt"};
    const CommandContext c = CommandTable::contextForSelection(&actions, tab(), selection, Localization::japanese());
    // Built from the listing itself, so the test does not depend on how the tab sorts.
    std::vector<std::string> expected;
    for (const FileItem& item : tab()->items())
        if (item.name == "a.txt" || item.name == "b.txt")
            expected.push_back(item.name);
    EXPECT_EQ(test::names(c.items), expected);
    EXPECT_EQ(c.target, MenuTarget::items);
    EXPECT_EQ(c.directory, tab()->currentDirectory());
    EXPECT_EQ(c.workspace, &workspace);
    EXPECT_EQ(c.pane, workspace.panes()[0]);
    EXPECT_EQ(c.loc, Localization::japanese());

    // An empty selection gives the empty-area target and that menu.
    const CommandContext none = CommandTable::contextForSelection(&actions, tab(), {}, Localization::english());
    EXPECT_EQ(none.target, MenuTarget::emptyArea);
    EXPECT_EQ(joined(CommandTable::contextMenuEntries(none)), "newFolder newFile | terminal");
}

}  // namespace corvane
