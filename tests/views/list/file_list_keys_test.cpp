#include <functional>

#include <QLineEdit>

#include "app/views/list/filter_bar.h"
#include "list_view_fixture.h"

namespace corvane {

using test::ListViewFixture;
using test::waitUntil;
namespace fs = std::filesystem;

namespace {

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    std::vector<const char*> selected;
    bool handled;
    std::function<void(ListViewFixture&)> check;
    bool confirmTrash = false;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c)
{
    return out << c.name;
}

const Qt::KeyboardModifiers none = Qt::NoModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers alt = Qt::AltModifier;

void staysInRoot(ListViewFixture& f)
{
    EXPECT_EQ(f.tab()->currentDirectory(), f.tree.root());
}

void wentToParent(ListViewFixture& f)
{
    EXPECT_EQ(f.tab()->currentDirectory(), f.tree.root().parent_path());
}

std::vector<KeyCase> keyCases()
{
    return {
        {"ReturnOnOneFolderEntersIt", Qt::Key_Return, none, {"alpha"}, true,
         [](ListViewFixture& f) { EXPECT_EQ(f.tab()->currentDirectory(), f.url("alpha")); }},
        {"EnterOnOneFileOpensIt", Qt::Key_Enter, Qt::KeypadModifier, {"b.txt"}, true,
         [](ListViewFixture& f) {
             EXPECT_EQ(f.opened, std::vector<Path>{f.url("b.txt")});
             staysInRoot(f);
         }},
        {"ReturnWithTwoSelectedDoesNothing", Qt::Key_Return, none, {"alpha", "b.txt"}, false,
         [](ListViewFixture& f) {
             staysInRoot(f);
             EXPECT_TRUE(f.opened.empty());
         }},
        {"ReturnOnAnItemNoLongerListedDoesNothing", Qt::Key_Return, none, {"gone.txt"}, false, staysInRoot},
        {"CtrlBackspaceTrashesTheSelection", Qt::Key_Backspace, ctrl, {"a.txt", "b.txt"}, true,
         [](ListViewFixture& f) {
             ASSERT_TRUE(waitUntil([&] { return !fs::exists(f.url("a.txt")) && !fs::exists(f.url("b.txt")); }));
             EXPECT_TRUE(fs::exists(f.url("c.txt")));
         }},
        {"CtrlBackspaceWithConfirmationOnlyAsks", Qt::Key_Backspace, ctrl, {"a.txt"}, true,
         [](ListViewFixture& f) {
             ASSERT_TRUE(f.actions.pendingTrash().has_value());
             EXPECT_EQ(f.actions.pendingTrash()->size(), 1u);
             EXPECT_TRUE(fs::exists(f.url("a.txt")));
         },
         true},
        {"CtrlBackspaceWithNothingSelectedIsStillHandled", Qt::Key_Backspace, ctrl, {}, true,
         [](ListViewFixture& f) {
             EXPECT_FALSE(f.actions.pendingTrash().has_value());
             staysInRoot(f);
         }},
        {"DeleteTrashesLikeCtrlBackspace", Qt::Key_Delete, none, {"c.txt"}, true,
         [](ListViewFixture& f) { EXPECT_TRUE(waitUntil([&] { return !fs::exists(f.url("c.txt")); })); }},
        {"ShiftDeleteIsLeftAlone", Qt::Key_Delete, Qt::ShiftModifier, {"c.txt"}, false,
         [](ListViewFixture& f) { EXPECT_TRUE(fs::exists(f.url("c.txt"))); }},
        {"BackspaceGoesToTheParent", Qt::Key_Backspace, none, {}, true, wentToParent},
        {"CtrlUpGoesToTheParent", Qt::Key_Up, ctrl, {}, true, wentToParent},
        {"AltUpGoesToTheParent", Qt::Key_Up, alt, {}, true, wentToParent},
        {"PlainUpIsTheTablesOwn", Qt::Key_Up, none, {}, false, staysInRoot},
        {"SpaceOnOneItemAsksForThePreview", Qt::Key_Space, none, {"b.txt"}, true,
         [](ListViewFixture& f) { EXPECT_EQ(f.previews, 1); }},
        {"SpaceWithTwoItemsIsNotHandled", Qt::Key_Space, none, {"a.txt", "b.txt"}, false,
         [](ListViewFixture& f) { EXPECT_EQ(f.previews, 0); }},
        {"CtrlCCopiesTheSelection", Qt::Key_C, ctrl, {"a.txt", "b.txt"}, true,
         [](ListViewFixture& f) {
             ASSERT_TRUE(f.workspace.clipboard().has_value());
             EXPECT_EQ(f.workspace.clipboard()->operation, ClipboardOperation::copy);
             EXPECT_EQ(f.workspace.clipboard()->urls.size(), 2u);
         }},
        {"CtrlXCutsTheSelection", Qt::Key_X, ctrl, {"a.txt"}, true,
         [](ListViewFixture& f) {
             ASSERT_TRUE(f.workspace.clipboard().has_value());
             EXPECT_EQ(f.workspace.clipboard()->operation, ClipboardOperation::move);
             EXPECT_TRUE(f.workspace.isCut(f.url("a.txt")));
         }},
        {"CtrlShiftCIsNotTheCopyLetter", Qt::Key_C, ctrl | Qt::ShiftModifier, {"a.txt"}, false,
         [](ListViewFixture& f) { EXPECT_FALSE(f.workspace.clipboard().has_value()); }},
        {"CtrlDDuplicates", Qt::Key_D, ctrl, {"a.txt"}, true,
         [](ListViewFixture& f) {
             EXPECT_TRUE(waitUntil([&] { return fs::exists(f.url("a copy.txt")); }));
         }},
        {"CtrlIAsksForInfo", Qt::Key_I, ctrl, {"d.txt"}, true,
         [](ListViewFixture& f) {
             ASSERT_TRUE(f.actions.infoTarget().has_value());
             EXPECT_EQ(f.actions.infoTarget()->url, f.url("d.txt"));
         }},
        {"CtrlASelectsEveryVisibleRow", Qt::Key_A, ctrl, {}, true,
         [](ListViewFixture& f) {
             EXPECT_EQ(f.tab()->selection().size(), f.tab()->items().size());
             EXPECT_EQ(f.tableSelection().size(), f.tab()->items().size());
         }},
        {"CtrlTOpensATabOnTheSameFolder", Qt::Key_T, ctrl, {}, true,
         [](ListViewFixture& f) {
             ASSERT_EQ(f.workspace.panes()[0]->tabs().size(), 2u);
             EXPECT_EQ(f.workspace.panes()[0]->activeTab()->currentDirectory(), f.tree.root());
         }},
        {"CtrlFOpensTheFilter", Qt::Key_F, ctrl, {}, true,
         [](ListViewFixture& f) {
             EXPECT_TRUE(f.tab()->filterActive());
             EXPECT_TRUE(f.view.filterBar()->field()->hasFocus());
         }},
        {"CtrlPAsksForThePalette", Qt::Key_P, ctrl, {}, true, [](ListViewFixture& f) { EXPECT_EQ(f.palettes, 1); }},
        {"F2RenamesTheSelectedItem", Qt::Key_F2, none, {"e.txt"}, true,
         [](ListViewFixture& f) {
             ASSERT_TRUE(f.actions.renameTarget().has_value());
             EXPECT_EQ(f.actions.renameTarget()->url, f.url("e.txt"));
         }},
        {"F2WithSeveralSelectedRenamesThemTogether", Qt::Key_F2, none, {"b.txt", "e.txt"}, true,
         [](ListViewFixture& f) {
             EXPECT_FALSE(f.actions.renameTarget().has_value());
             ASSERT_TRUE(f.actions.renameBatch().has_value());
             EXPECT_EQ(test::names(f.actions.renameBatch()->items), (std::vector<std::string>{"b.txt", "e.txt"}));
         }},
        {"CtrlShiftNAsksForANewFolder", Qt::Key_N, ctrl | Qt::ShiftModifier, {}, true,
         [](ListViewFixture& f) { EXPECT_EQ(f.newFolders, 1); }},
        {"CtrlAltNAsksForANewFile", Qt::Key_N, ctrl | alt, {}, true,
         [](ListViewFixture& f) { EXPECT_EQ(f.newFiles, 1); }},
        {"AnotherCtrlLetterIsNotHandled", Qt::Key_K, ctrl, {}, false, staysInRoot},
    };
}

using FileListViewTest = ListViewFixture;

class FileListKeyTest : public ListViewFixture, public ::testing::WithParamInterface<KeyCase> {};

}  // namespace

TEST_P(FileListKeyTest, KeyHasItsEffect)
{
    const KeyCase& c = GetParam();
    settings.setConfirmBeforeTrash(c.confirmTrash);
    UrlSet selection;
    for (const char* name : c.selected)
        selection.insert(url(name));
    tab()->setSelection(selection);
    EXPECT_EQ(press(c.key, c.mods), c.handled);
    c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Keys, FileListKeyTest, ::testing::ValuesIn(keyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileListViewTest, BackAndForwardFollowTheHistoryAndCtrlWClosesTheTab)
{
    tab()->navigate(url("alpha"));
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(press(Qt::Key_Left, Qt::AltModifier));
    EXPECT_EQ(tab()->currentDirectory(), tree.root());
    EXPECT_TRUE(press(Qt::Key_Right, Qt::AltModifier));
    EXPECT_EQ(tab()->currentDirectory(), url("alpha"));
    EXPECT_FALSE(press(Qt::Key_Left)) << "plain Left is the table's own";

    PaneModel* pane = workspace.panes()[0];
    pane->addTab(tree.root(), false);
    view.setTab(pane->activeTab());
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(press(Qt::Key_W, Qt::ControlModifier));
    EXPECT_EQ(pane->tabs().size(), 1u);
}

TEST_F(FileListViewTest, CtrlVPastesIntoTheFolderShown)
{
    test::TempTree other({"pasted.txt"});
    workspace.writeClipboard({other / "pasted.txt"}, ClipboardOperation::copy);
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(url("pasted.txt")); }));
    EXPECT_TRUE(fs::exists(other / "pasted.txt"));
}

TEST_F(FileListViewTest, RealKeyPressesReachTheKeyMapBeforeWindowShortcuts)
{
    // A window-wide shortcut on the same key must not swallow the table's key.
    QAction competing(&view);
    competing.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    competing.setShortcutContext(Qt::WindowShortcut);
    view.addAction(&competing);
    int stolen = 0;
    QObject::connect(&competing, &QAction::triggered, [&] { ++stolen; });

    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(stolen, 0);
    EXPECT_EQ(tab()->selection().size(), tab()->items().size());

    select({"alpha"});
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_EQ(tab()->currentDirectory(), url("alpha"));
    QTest::keyClick(table(), Qt::Key_Backspace);
    EXPECT_EQ(tab()->currentDirectory(), tree.root());
}

TEST_F(FileListViewTest, TypingJumpsToTheFirstMatchingName)
{
    table()->setFocus();
    QTest::keyClicks(table(), "d");
    EXPECT_EQ(tabSelection(), std::set<std::string>{"d.txt"});
    EXPECT_EQ(table()->currentIndex().row(), row("d.txt"));
}

}  // namespace corvane

namespace corvane {

using test::ListViewFixture;
using test::waitUntil;
namespace fs = std::filesystem;
using FileListCommandTest = ListViewFixture;

TEST_F(FileListCommandTest, EditMenuCommandsWriteTheClipboardAndPasteIntoTheFolderShown)
{
    const int rewrites = workspace.pendingSelfPasteboardRewrites();
    view.copy();
    EXPECT_FALSE(workspace.clipboard().has_value()) << "nothing selected, nothing written";
    EXPECT_EQ(workspace.pendingSelfPasteboardRewrites(), rewrites + 1) << "but the rewrite is still expected";

    select({"a.txt", "b.txt"});
    view.cut();
    ASSERT_TRUE(workspace.clipboard().has_value());
    EXPECT_EQ(workspace.clipboard()->operation, ClipboardOperation::move);
    EXPECT_EQ(workspace.clipboard()->urls.size(), 2u);

    test::TempTree other({"from-menu.txt"});
    workspace.writeClipboard({other / "from-menu.txt"}, ClipboardOperation::copy);
    view.paste();
    EXPECT_TRUE(waitUntil([&] { return fs::exists(url("from-menu.txt")); }));
}

TEST_F(FileListCommandTest, FocusFollowsThePaneBecomingActive)
{
    QLineEdit elsewhere(&view);
    elsewhere.hide();
    workspace.setActivePaneID(workspace.panes()[1]->id());
    view.filterBar()->setFocus();
    QApplication::focusWidget()->clearFocus();
    workspace.setActivePaneID(workspace.panes()[0]->id());
    EXPECT_TRUE(table()->hasFocus());

    // A field the user is typing in keeps its focus.
    tab()->setFilterActive(true);
    ASSERT_TRUE(view.filterBar()->field()->hasFocus());
    workspace.setActivePaneID(workspace.panes()[1]->id());
    workspace.setActivePaneID(workspace.panes()[0]->id());
    EXPECT_TRUE(view.filterBar()->field()->hasFocus());
}

TEST_F(FileListCommandTest, ClosingTheShownTabLeavesTheViewEmptyAndSafe)
{
    PaneModel* pane = workspace.panes()[0];
    TabModel* second = pane->addTab(url("alpha"), false);
    view.setTab(second);
    ASSERT_TRUE(loaded());
    QPointer<TabModel> closed(second);
    pane->closeTab(second->id());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closed.isNull());
    EXPECT_EQ(view.tab(), nullptr);
    EXPECT_EQ(view.listModel(), nullptr);
    EXPECT_FALSE(view.handleKeyPress(QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier)));
    view.setTab(pane->activeTab());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view.listModel()->rowCount(), int(tab()->items().size()));
}

}  // namespace corvane
