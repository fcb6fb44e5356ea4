/*
 * Checks that SimplePaneView's table drives its TabModel from the keyboard. Return on the current
 * row opens sub, Alt+Left and Alt+Right move back and forward through the tab's history, and
 * Backspace goes up to the parent.
 */
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include "app/models/file_list_model.h"
#include "app/views/simple_pane_view.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

TEST(SimplePaneViewTest, KeysNavigateTheTab)
{
    TempTree tree({"sub/", "sub/inner.txt"});
    TabModel tab(tree.root(), false);
    SimplePaneView view(&tab);
    view.show();
    auto* table = view.table();
    // The root lists one entry, sub, which must appear before it can be made current.
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));

    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(tab.currentDirectory(), tree / "sub");

    QTest::keyClick(table, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(tab.currentDirectory(), tree.root());
    QTest::keyClick(table, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(tab.currentDirectory(), tree / "sub");
    QTest::keyClick(table, Qt::Key_Backspace);
    EXPECT_EQ(tab.currentDirectory(), tree.root());
}

}  // namespace corvane
