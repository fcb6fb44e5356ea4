/*
 * Checks how FileListView turns clicks, key presses and changes to the tab into the tab's
 * selection, and how its table mirrors that selection back. Each test drives the fixture's view
 * with QTest events. It then compares the names the tab holds as selected (tabSelection) with the
 * rows the table's selection model marks (tableSelection), and for range clicks with the anchor
 * the view keeps. Tables of steps or cases run in order on one view, so each step starts from the
 * selection, anchor and current row the step before it left. Reloads, sorts, filters, navigation
 * and rebinding check that the table follows the tab instead of keeping a selection of its own.
 */
#include <functional>

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include "list_view_fixture.h"

namespace corvane {

using test::ListViewFixture;
using test::waitUntil;
namespace fs = std::filesystem;

using FileListSelectionTest = ListViewFixture;

using Names = std::set<std::string>;

// Rows: alpha, beta, a.txt … g.txt (folders first).
TEST_F(FileListSelectionTest, ClicksFollowTheAnchorRules)
{
    // One click: the row to click by name, the modifiers held, the names selected afterwards and
    // the row expected to be the anchor.
    struct Step {
        const char* row;
        Qt::KeyboardModifiers mods;
        Names selected;
        const char* anchor;
    };
    // A trace of the shared state: step two makes a.txt the anchor, and step three Shift-clicks
    // e.txt and selects a.txt through e.txt. Step four Shift-clicks beta, which lies above a.txt
    // because folders come first, so the range becomes beta and a.txt. The last step Shift-clicks
    // e.txt from anchor c.txt and replaces beta, c.txt and g.txt with c.txt, d.txt and e.txt.
    const Step steps[] = {
        {"c.txt", Qt::ShiftModifier, {"c.txt"}, "c.txt"},  // no anchor yet: a plain click
        {"a.txt", Qt::NoModifier, {"a.txt"}, "a.txt"},
        {"e.txt", Qt::ShiftModifier, {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}, "a.txt"},
        {"beta", Qt::ShiftModifier, {"beta", "a.txt"}, "a.txt"},  // extends from the same anchor
        {"g.txt", Qt::ControlModifier, {"beta", "a.txt", "g.txt"}, "g.txt"},
        {"a.txt", Qt::ControlModifier, {"beta", "g.txt"}, "a.txt"},  // toggled off, still the anchor
        {"c.txt", Qt::ControlModifier | Qt::ShiftModifier, {"beta", "c.txt", "g.txt"}, "c.txt"},  // Ctrl wins
        {"e.txt", Qt::ShiftModifier, {"c.txt", "d.txt", "e.txt"}, "c.txt"},
    };
    for (const Step& step : steps) {
        // The trace names the row and prints the modifier flags as an integer, so a failure points
        // at its step.
        SCOPED_TRACE(std::string(step.row) + " mods " + std::to_string(int(step.mods)));
        click(step.row, step.mods);
        EXPECT_EQ(tabSelection(), step.selected);
        EXPECT_EQ(tableSelection(), step.selected) << "the table mirrors the tab";
        // Fatal here because the next line dereferences the anchor.
        ASSERT_TRUE(view.anchor().has_value());
        EXPECT_EQ(*view.anchor(), url(step.anchor));
    }
}

TEST_F(FileListSelectionTest, ShiftClickAfterTheAnchorLeftTheFolderActsAsAPlainClick)
{
    // Makes b.txt the anchor, then leaves its folder. In alpha the anchor names no listed row, so
    // the Shift-click below has nothing to extend from and selects only the row it hits.
    click("b.txt");
    tab()->navigate(url("alpha"));
    ASSERT_TRUE(loaded());
    // Clicks by position, since click() resolves names against the tree root and would not find
    // alpha's inner.txt; row 0 is inner.txt, alpha's only entry.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      table()->visualRect(model()->index(0, 0)).center());
    EXPECT_EQ(tabSelection(), Names{"inner.txt"});
    EXPECT_EQ(*view.anchor(), url("alpha") / "inner.txt");
}

TEST_F(FileListSelectionTest, PressingInsideASelectionKeepsItForADragUntilRelease)
{
    select({"a.txt", "b.txt", "c.txt"});
    // The same point serves the press and the release, so no drag starts between them.
    const QPoint at = table()->visualRect(model()->index(row("b.txt"), 0)).center();
    QTest::mousePress(table()->viewport(), Qt::LeftButton, {}, at);
    // Between press and release all three rows stay selected, so a drag started here would carry
    // them all.
    EXPECT_EQ(tabSelection(), (Names{"a.txt", "b.txt", "c.txt"}));
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(tabSelection(), Names{"b.txt"});
}

TEST_F(FileListSelectionTest, RightClickSelectsTheRowUnlessItIsSelectedAndAsksForTheMenu)
{
    // Counts menu requests over the whole test; the check at the end expects exactly one.
    QSignalSpy menus(&view, &FileListView::contextMenuRequested);
    select({"a.txt", "b.txt"});
    // b.txt is already selected, so its right-click keeps both rows; d.txt is not, so its
    // right-click replaces the selection with d.txt alone.
    click("b.txt", {}, Qt::RightButton);
    EXPECT_EQ(tabSelection(), (Names{"a.txt", "b.txt"}));
    click("d.txt", {}, Qt::RightButton);
    EXPECT_EQ(tabSelection(), Names{"d.txt"});
    // A right-click emits the menu request from the table's context-menu event.
    const QPoint at = table()->visualRect(model()->index(row("d.txt"), 0)).center();
    // The event carries the local point and the same point mapped to global coordinates, and goes
    // straight to the viewport.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table()->viewport(), &event);
    EXPECT_EQ(menus.count(), 1);
}

TEST_F(FileListSelectionTest, AClickMakesThePaneActive)
{
    // The view shows pane 0's tab; pane 1 is made active first so the click has to move activation
    // back.
    workspace.setActivePaneID(workspace.panes()[1]->id());
    QSignalSpy activated(&view, &FileListView::activated);
    click("a.txt");
    EXPECT_EQ(workspace.activePaneID(), workspace.panes()[0]->id());
    // Only at least one activated signal is required, not an exact count.
    EXPECT_GE(activated.count(), 1);

    // The empty area below the rows: active too, and a plain click there
    // clears the selection while a Ctrl-click keeps it.
    workspace.setActivePaneID(workspace.panes()[1]->id());
    // Five pixels above the viewport's bottom edge, in the area under the rows.
    const QPoint below(20, table()->viewport()->height() - 5);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ControlModifier, below);
    EXPECT_EQ(workspace.activePaneID(), workspace.panes()[0]->id());
    EXPECT_EQ(tabSelection(), Names{"a.txt"});
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, below);
    EXPECT_TRUE(tab()->selection().empty());
}

TEST_F(FileListSelectionTest, KeyboardMovesWriteTheTabSelection)
{
    click("a.txt");
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_EQ(tabSelection(), Names{"b.txt"});
    EXPECT_EQ(*view.anchor(), url("b.txt")) << "a plain move makes the new row the anchor";
    // Two Shift+Down presses from anchor b.txt reach d.txt. The Shift+Up after them measures from
    // the same anchor, so it drops d.txt instead of adding a row above.
    QTest::keyClick(table(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(tabSelection(), (Names{"b.txt", "c.txt", "d.txt"}));
    QTest::keyClick(table(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(tabSelection(), (Names{"b.txt", "c.txt"})) << "shrinking works too";
    // The Shift-click also measures from b.txt, the anchor the plain Down set, giving b.txt
    // through f.txt.
    click("f.txt", Qt::ShiftModifier);
    EXPECT_EQ(tabSelection(), (Names{"b.txt", "c.txt", "d.txt", "e.txt", "f.txt"}));
}

// Home and End go to the first and last row, Page Up and Page Down by a page
// of rows; each selects the row it reaches, in the name column.
TEST_F(FileListSelectionTest, HomeEndAndPageKeysMoveByRowsAndSelect)
{
    // Eight default row heights for the whole view, of which the header and frame take a share. A
    // page therefore holds fewer rows than the list, and the Page keys stop short of its ends.
    view.resize(640, 8 * table()->verticalHeader()->defaultSectionSize());  // a page of a few rows
    // Lets the resize reach the table's layout before any key is pressed.
    QCoreApplication::processEvents();
    const int last = model()->rowCount() - 1;
    click("c.txt");
    struct Step {
        int key;
        int lowest, highest;  // the row reached lies in [lowest, highest]
    };
    // Run in order from c.txt: End reaches the last row and Home reaches row 0. Page Down from row
    // 0 moves at least two rows but not to the end. After End again, Page Up lands between row 1
    // and two rows above the last. The page size depends on the row height, so only a range is
    // checked.
    const Step steps[] = {
        {Qt::Key_End, last, last},
        {Qt::Key_Home, 0, 0},
        {Qt::Key_PageDown, 2, last - 1},
        {Qt::Key_End, last, last},
        {Qt::Key_PageUp, 1, last - 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(table(), Qt::Key(step.key));
        const int row = table()->currentIndex().row();
        EXPECT_GE(row, step.lowest);
        EXPECT_LE(row, step.highest);
        EXPECT_EQ(table()->currentIndex().column(), 0) << "the cursor stays in the name column";
        // The selection must be exactly the row the cursor reached, compared by that row's item
        // name.
        EXPECT_EQ(tabSelection(), Names{model()->itemAt(row)->name});
    }
}

TEST_F(FileListSelectionTest, TheSelectionSurvivesReloadsAndSortsButNotTheFilter)
{
    // Selects d.txt, then Ctrl-clicks b.txt in, leaving b.txt as the current row.
    click("d.txt");
    click("b.txt", Qt::ControlModifier);
    // A new file and a removed one change which row each item sits on once the tab reloads.
    tree.file("0-new.txt");
    fs::remove(url("d.txt"));
    tab()->reload();
    ASSERT_TRUE(loaded());
    ASSERT_GE(row("0-new.txt"), 0);
    EXPECT_EQ(tabSelection(), (Names{"b.txt", "d.txt"})) << "a vanished item stays selected in the tab";
    // d.txt has no row any more, so only b.txt can be marked in the table while the tab keeps
    // both.
    EXPECT_EQ(tableSelection(), Names{"b.txt"});
    EXPECT_EQ(table()->currentIndex().row(), row("b.txt")) << "the current row follows its item";

    // Row inserts and removals re-mirror the selection once per event-loop turn.
    tab()->setSortOrder({SortComparator{SortComparator::Key::name, SortDirection::reverse}});
    // Lets the queued re-mirror run after the sort has moved the rows.
    QCoreApplication::processEvents();
    EXPECT_EQ(tableSelection(), Names{"b.txt"});
    // The query hides b.txt, so the selection cannot stay on it.
    tab()->setFilterQuery("c");
    QCoreApplication::processEvents();
    EXPECT_EQ(tableSelection(), Names{"c.txt"});
    EXPECT_EQ(tabSelection(), Names{"c.txt"}) << "what the filter hides is no longer selected; the first match is";
    EXPECT_EQ(table()->currentIndex().row(), row("c.txt"));
    tab()->setFilterQuery("");
    QCoreApplication::processEvents();
    EXPECT_EQ(tableSelection(), Names{"c.txt"}) << "and clearing the filter does not select the hidden ones again";
}

// However the tab's selection was made for the user, the keyboard carries on
// from it: the current row is the selected one, and Down goes to the next.
TEST_F(FileListSelectionTest, ASelectionMadeElsewhereTakesTheCurrentRow)
{
    // One way the selection is set outside the list: the label for the trace, the action, the only
    // name selected after it and the name Down moves to.
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* selected;
        const char* below;  // where Down goes from there
    };
    // Cases share the view in order, starting from g.txt. Backing out of alpha selects alpha, and
    // Down goes to beta. Going up out of beta selects beta, and Down goes to a.txt, the first
    // file. Revealing c.txt leaves Down on d.txt, which the next case trashes, so e.txt takes the
    // selection and Down goes to f.txt. The filter "g" leaves one row, so Down stays on g.txt.
    const Case cases[] = {
        {"back out of a folder", [&] { tab()->navigate(url("alpha")); ASSERT_TRUE(loaded()); tab()->goBack(); },
         "alpha", "beta"},
        {"up out of a folder", [&] { tab()->navigate(url("beta")); ASSERT_TRUE(loaded()); press(Qt::Key_Backspace); },
         "beta", "a.txt"},
        {"a revealed item", [&] { tab()->reveal(url("c.txt")); }, "c.txt", "d.txt"},
        {"a trashed item", [&] { actions.trash(actions.fileItems({url("d.txt")}), tab()); }, "e.txt", "f.txt"},
        {"a filter hiding the selection", [&] { tab()->setFilterQuery("g"); }, "g.txt", "g.txt"},
    };
    click("g.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // Navigation, reloads and trashing finish later, so the expected selection is polled for
        // before the listing and the event queue are settled.
        ASSERT_TRUE(waitUntil([&] { return tabSelection() == Names{c.selected}; }));
        ASSERT_TRUE(loaded());
        QCoreApplication::processEvents();
        // The current row must have moved to the selected item, or the Down below would start from
        // the old position.
        EXPECT_EQ(table()->currentIndex().row(), row(c.selected)) << "the keyboard stayed where it was";
        QTest::keyClick(table(), Qt::Key_Down);
        EXPECT_EQ(tabSelection(), Names{c.below});
    }
}

TEST_F(FileListSelectionTest, RebindingToAnotherTabShowsThatTabsSelection)
{
    select({"a.txt"});
    PaneModel* pane = workspace.panes()[0];
    TabModel* first = tab();
    // A second tab on alpha in the same pane; the view is then bound to it explicitly.
    TabModel* second = pane->addTab(url("alpha"), false);
    view.setTab(second);
    ASSERT_TRUE(loaded());
    // Set on the tab, not through the view; the bound table shows it anyway.
    second->setSelection({url("alpha") / "inner.txt"});
    EXPECT_EQ(tableSelection(), Names{"inner.txt"});
    // Rebinding to the first tab brings back its a.txt selection without a new click.
    view.setTab(first);
    EXPECT_EQ(tableSelection(), Names{"a.txt"});
    click("c.txt");
    EXPECT_EQ(second->selection(), UrlSet{url("alpha") / "inner.txt"}) << "clicks reach only the shown tab";
    EXPECT_EQ(first->selection(), UrlSet{url("c.txt")});
}

TEST_F(FileListSelectionTest, DoubleClickOpensFoldersInThisTabAndFilesWithTheirApplication)
{
    // A plain click makes the row current before the double-click event arrives at the same point.
    auto doubleClick = [&](const std::string& name) {
        const QPoint at = table()->visualRect(model()->index(row(name), 0)).center();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick("b.txt");
    // Files go to the opener the fixture installed, which records each path in opened.
    EXPECT_EQ(opened, std::vector<Path>{url("b.txt")});
    doubleClick("alpha");
    EXPECT_EQ(tab()->currentDirectory(), url("alpha"));
}

// Nothing may scroll the rows between a press and its release: the row under
// the pointer would change, and a double-click would open its neighbour.
TEST_F(FileListSelectionTest, ClicksNeverScrollTheRows)
{
    // Four and a half rows show: the fifth (c.txt) is cut at the bottom.
    const int rowHeight = table()->rowHeight(0);
    // Four and a half row heights; with rows 30 px high that is 135 px.
    const int wanted = rowHeight * 9 / 2;
    // The view's height minus the viewport's is what the frame and header take, so adding the
    // wanted height sizes the viewport exactly.
    view.resize(640, view.height() - table()->viewport()->height() + wanted);
    // The resize reaches the viewport through layout, so its height is polled.
    ASSERT_TRUE(waitUntil([&] { return table()->viewport()->height() == wanted; }));
    QScrollBar* scroll = table()->verticalScrollBar();

    click("alpha");
    scroll->setValue(scroll->maximum());
    const int bottom = scroll->value();
    ASSERT_GT(bottom, 0);
    // The first Ctrl-click adds g.txt and the second removes it again. g.txt stays current while
    // unselected, and the rows must not scroll for it.
    click("g.txt", Qt::ControlModifier);
    click("g.txt", Qt::ControlModifier);
    EXPECT_EQ(tabSelection(), Names{"alpha"});
    EXPECT_EQ(scroll->value(), bottom) << "deselecting the current row left the rows in place";

    scroll->setValue(0);
    const QRect cut = table()->visualRect(model()->index(row("c.txt"), 0));
    ASSERT_GT(cut.bottom(), table()->viewport()->height()) << "the row is only partly shown";
    // A point halfway between the cut row's top and the viewport's bottom lies in the visible part
    // of c.txt. Scrolling that row fully into view would move a different row under the pointer.
    const QPoint at(cut.center().x(), (cut.top() + table()->viewport()->height()) / 2);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(opened, std::vector<Path>{url("c.txt")});
    EXPECT_EQ(scroll->value(), 0);
}

TEST_F(FileListSelectionTest, HeaderClicksSetTheTabsSortOrderAndFollowIt)
{
    QHeaderView* header = table()->horizontalHeader();
    // Clicks five pixels inside a section's left edge, halfway down the header.
    auto clickSection = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    // The first click on a section sorts by it forward; a second click on the same section
    // reverses it.
    clickSection(FileListModel::SizeColumn);
    EXPECT_EQ(tab()->sortOrder(), (SortOrder{{SortComparator::Key::size, SortDirection::forward}}));
    clickSection(FileListModel::SizeColumn);
    EXPECT_EQ(tab()->sortOrder(), (SortOrder{{SortComparator::Key::size, SortDirection::reverse}}));

    // Set on the tab: the header must show the modification column with a descending indicator for
    // the reverse direction.
    tab()->setSortOrder({{SortComparator::Key::modificationDate, SortDirection::reverse}});
    EXPECT_EQ(header->sortIndicatorSection(), FileListModel::ModifiedColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(tab()->sortOrder(), (SortOrder{{SortComparator::Key::modificationDate, SortDirection::reverse}}))
        << "following the tab does not write it back";
}

}  // namespace corvane
