#include <functional>

#include <QClipboard>
#include <QGuiApplication>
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

void staysInRoot(ListViewFixture& f)
{
    EXPECT_EQ(f.tab()->currentDirectory(), f.tree.root());
}

void wentToParent(ListViewFixture& f)
{
    EXPECT_EQ(f.tab()->currentDirectory(), f.tree.root().parent_path());
}

// Return and Backspace are the list's own key commands (`handled`: one of
// them ran); navigation is the table's, and every other key belongs to the
// pane's command actions (see the command key tests), which this list alone
// does not have.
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
        {"BackspaceGoesToTheParent", Qt::Key_Backspace, none, {}, true, wentToParent},
        {"PlainUpIsTheTablesOwn", Qt::Key_Up, none, {}, false, staysInRoot},
        {"CtrlBackspaceIsTheTrashCommandsKey", Qt::Key_Backspace, ctrl, {"a.txt"}, false,
         [](ListViewFixture& f) {
             staysInRoot(f);
             EXPECT_TRUE(fs::exists(f.url("a.txt")));
         }},
        {"CtrlUpIsTheParentCommandsKey", Qt::Key_Up, ctrl, {}, false, staysInRoot},
        {"CtrlCIsTheCopyCommandsKey", Qt::Key_C, ctrl, {"a.txt"}, false,
         [](ListViewFixture& f) { EXPECT_FALSE(f.workspace.clipboard().has_value()); }},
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

// Without the pane's command actions a command key does nothing at all: the
// table's own handling of it (Ctrl+C copying a cell's text, Ctrl+A, Tab
// between cells) never runs in their place.
TEST_F(FileListViewTest, RealKeyPressesOtherThanNavigationAreLeftAlone)
{
    table()->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    select({"b.txt"});
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tabSelection(), std::set<std::string>{"b.txt"});
    const QModelIndex current = table()->currentIndex();
    QTest::keyClick(table(), Qt::Key_Tab);
    EXPECT_EQ(table()->currentIndex(), current);

    table()->setFocus();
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

// Space belongs to a name only while it is being typed; a click ends the name.
TEST_F(FileListViewTest, AClickEndsTheTypedName)
{
    table()->setFocus();
    const auto spaceIsTyped = [&] {
        QKeyEvent space(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        space.ignore();
        QApplication::sendEvent(table(), &space);
        return space.isAccepted();
    };
    EXPECT_FALSE(spaceIsTyped());
    QTest::keyClicks(table(), "d");
    ASSERT_EQ(tabSelection(), std::set<std::string>{"d.txt"});
    click("b.txt");
    EXPECT_FALSE(spaceIsTyped());
}

// A view taking the focus makes its first row current without selecting
// it; a key that moves onto the row it is already on still selects that row,
// so Home then F5 right after the start acts on the first item.
TEST_F(FileListViewTest, KeysThatStayOnTheCurrentRowSelectIt)
{
    struct Case {
        Qt::Key key;
        const char* current;  // made current, unselected, before the key
        const char* selected;
    };
    const Case cases[] = {
        {Qt::Key_Home, "alpha", "alpha"},
        {Qt::Key_Up, "alpha", "alpha"},
        {Qt::Key_PageUp, "alpha", "alpha"},
        {Qt::Key_End, "g.txt", "g.txt"},
        {Qt::Key_Down, "g.txt", "g.txt"},
    };
    for (ViewMode mode : {ViewMode::list, ViewMode::icons}) {
        tab()->setViewMode(mode);
        QCoreApplication::processEvents();
        QAbstractItemView* shown = view.itemView();
        shown->setFocus();
        for (const Case& c : cases) {
            SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + (mode == ViewMode::icons ? " (icons)" : ""));
            tab()->setSelection({});
            shown->selectionModel()->setCurrentIndex(model()->index(row(c.current), 0), QItemSelectionModel::NoUpdate);
            QTest::keyClick(shown, c.key);
            EXPECT_EQ(tabSelection(), std::set<std::string>{c.selected});
        }
    }
}

// The first key after the view takes the focus: nothing was selected.
TEST_F(FileListViewTest, HomeRightAfterTheFocusSelectsTheFirstRow)
{
    table()->clearFocus();
    table()->selectionModel()->clearCurrentIndex();
    tab()->setSelection({});
    table()->setFocus();
    ASSERT_EQ(table()->currentIndex().row(), 0) << "the view made its first row current";
    QTest::keyClick(table(), Qt::Key_Home);
    EXPECT_EQ(tabSelection(), std::set<std::string>{"alpha"});
}

}  // namespace corvane

namespace corvane {

using test::ListViewFixture;
using test::waitUntil;
namespace fs = std::filesystem;
using FileListCommandTest = ListViewFixture;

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
    EXPECT_FALSE(view.canGoToParent());
    EXPECT_FALSE(view.hasCurrentItem());
    EXPECT_FALSE(press(Qt::Key_Backspace));
    view.setTab(pane->activeTab());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view.listModel()->rowCount(), int(tab()->items().size()));
}

}  // namespace corvane
