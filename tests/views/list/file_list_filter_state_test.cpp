/*
 * Checks how the list view's filter bar and its state overlay follow the tab model, and what the
 * table exposes to accessibility and to a change of language. Each test drives the shared
 * fixture's tab through the model or through real key and mouse events, then reads the bar, the
 * state view and the table model back. A listing is awaited with loaded() before any state is
 * read, because the state view reflects what the listing produced.
 */
#include <QAccessible>
#include <QLineEdit>
#include <QToolButton>

#include "app/views/list/filter_bar.h"
#include "app/views/list/list_state_view.h"
#include "list_view_fixture.h"

namespace corvane {

using test::ListViewFixture;
using test::waitUntil;
namespace fs = std::filesystem;

using FileListFilterTest = ListViewFixture;

TEST_F(FileListFilterTest, ReturnKeepsTheFilterAndEscapeClosesIt)
{
    QLineEdit* field = view.filterBar()->field();
    // Opening the filter from the view both activates it on the tab and puts the keyboard focus in
    // the field.
    view.focusFilter();
    EXPECT_TRUE(tab()->filterActive());
    EXPECT_TRUE(view.filterBar()->isVisible());
    EXPECT_TRUE(field->hasFocus());

    // Only one name in the fixture's listing matches "c.t", so the model narrows to a single row.
    QTest::keyClicks(field, "c.t");
    EXPECT_EQ(tab()->filterQuery(), "c.t");
    EXPECT_EQ(model()->rowCount(), 1);

    // Return hands the focus back to the table but leaves the filter active with its query intact.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(table()->hasFocus());
    EXPECT_TRUE(tab()->filterActive());
    EXPECT_EQ(tab()->filterQuery(), "c.t");

    view.focusFilter();
    EXPECT_TRUE(field->hasFocus()) << "Ctrl+F returns to an open filter";
    EXPECT_EQ(field->text(), "c.t");

    // Escape both hides the bar and clears the query, so every item of the tab is listed again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(tab()->filterActive());
    EXPECT_EQ(tab()->filterQuery(), "");
    EXPECT_FALSE(view.filterBar()->isVisible());
    EXPECT_TRUE(table()->hasFocus());
    EXPECT_EQ(model()->rowCount(), int(tab()->items().size()));
}

TEST_F(FileListFilterTest, TheCloseButtonAndTheTabDriveTheBar)
{
    // Opening the filter through the tab model rather than the view must still focus the field.
    tab()->setFilterActive(true);
    EXPECT_TRUE(view.filterBar()->field()->hasFocus()) << "opening from the model focuses the field too";
    tab()->setFilterQuery("beta");
    EXPECT_EQ(view.filterBar()->field()->text(), "beta");
    // The close button acts like Escape: the filter is cleared, not just hidden.
    QTest::mouseClick(view.filterBar()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(tab()->filterActive());
    EXPECT_EQ(tab()->filterQuery(), "");
    EXPECT_TRUE(table()->hasFocus());

    // Navigating clears the filter; the bar follows.
    tab()->setFilterActive(true);
    tab()->navigate(url("alpha"));
    EXPECT_FALSE(view.filterBar()->isVisible());
}

using FileListStateTest = ListViewFixture;

TEST_F(FileListStateTest, EachConditionShowsItsState)
{
    // "empty" is created as a folder, while "missing" never exists, so navigating to it fails to
    // load.
    tree.folder("empty");
    const std::string missing = (tree / "missing").native();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        ListState state;
        QString title;
    };
    // The cases share one tab and run in order; the last one leaves it on the missing folder,
    // which the checks after the loop rely on.
    const Case cases[] = {
        {"rows", [&] { tab()->navigate(tree.root()); }, ListState::rows, {}},
        {"empty folder", [&] { tab()->navigate(url("empty")); }, ListState::empty, "Empty Folder"},
        {"filter that matches nothing",
         [&] {
             // The ASSERT inside the lambda only returns from the lambda, so the loop's own
             // loaded() check still runs afterwards.
             tab()->navigate(tree.root());
             ASSERT_TRUE(loaded());
             tab()->setFilterActive(true);
             tab()->setFilterQuery("zzz");
         },
         ListState::noMatches, "No Matches"},
        {"missing folder", [&] { tab()->navigate(missing); }, ListState::error, "Can't Open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        ASSERT_TRUE(loaded());
        EXPECT_EQ(view.stateView()->state(), c.state);
        // The state view is hidden only while there are rows to show.
        EXPECT_EQ(view.stateView()->isVisible(), c.state != ListState::rows);
        if (c.state != ListState::rows) {
            EXPECT_EQ(view.stateView()->title(), c.title);
        }
    }
    EXPECT_EQ(view.stateView()->explanation(), *tab()->loadError()) << "the error names its reason";
    EXPECT_FALSE(view.stateView()->explanation().isEmpty());

    // Keys still work over a state: the table keeps focus and Backspace leaves.
    table()->setFocus();
    // The tab is still on tree/missing, so Backspace goes to its parent, the tree's root.
    QTest::keyClick(table(), Qt::Key_Backspace);
    EXPECT_EQ(tab()->currentDirectory(), tree.root());
}

TEST_F(FileListStateTest, ANewTabShowsOnlyTheSpinnerUntilItsListingArrives)
{
    TabModel* fresh = workspace.panes()[0]->addTab(tree.root(), false);
    view.setTab(fresh);
    // Before the new tab's listing arrives, its state is loading with the spinner shown.
    EXPECT_EQ(view.stateView()->state(), ListState::loading);
    EXPECT_TRUE(view.stateView()->busyShown());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view.stateView()->state(), ListState::rows);
    EXPECT_FALSE(view.stateView()->isVisible());
}

TEST_F(FileListStateTest, TextsAndAccessibleNamesFollowTheLanguage)
{
    // A view made after the switch, and one that was there before it.
    language.set(AppLanguage::japanese);
    // `later` is built after the switch to Japanese and `view` before it, so both paths of
    // applying the language are covered.
    FileListView later(&actions);
    later.setIconCache(&icons);
    later.setTab(tab());
    for (FileListView* shown : {&later, &view}) {
        EXPECT_EQ(shown->table()->accessibleName(), "ファイル一覧");
        EXPECT_EQ(shown->table()->model()->headerData(2, Qt::Horizontal).toString(), "更新日");
        EXPECT_EQ(shown->filterBar()->field()->placeholderText(), "絞り込み");
        EXPECT_EQ(shown->filterBar()->closeButton()->accessibleName(), "絞り込みを閉じる");
    }

    tab()->navigate(tree / "missing");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view.stateView()->title(), "開けません");
    // Switching back must retitle the existing state view without navigating again.
    language.set(AppLanguage::english);
    EXPECT_EQ(view.stateView()->title(), "Can't Open");
    EXPECT_EQ(later.table()->accessibleName(), "Files");
    EXPECT_EQ(later.table()->model()->headerData(0, Qt::Horizontal).toString(), "Name");
}

TEST_F(FileListStateTest, TheTableExposesRowsAndCellsToAccessibility)
{
    // Accessibility is turned on first so that the query below returns an interface for the table.
    QAccessible::setActive(true);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "Files");
    QAccessibleTableInterface* tableIface = iface->tableInterface();
    ASSERT_NE(tableIface, nullptr);
    EXPECT_EQ(tableIface->rowCount(), int(tab()->items().size()));
    QAccessibleInterface* cell = tableIface->cellAt(row("c.txt"), 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "c.txt");
    EXPECT_EQ(tableIface->columnDescription(0), "Name");
}

}  // namespace corvane
