#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/models/actions/pane_actions.h"
#include "app/models/search/search_item_model.h"
#include "app/models/search/search_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/list/file_list_view.h"
#include "app/views/pane/pane_view.h"
#include "app/views/path_bar/path_bar_view.h"
#include "app/views/pane/status_bar_view.h"
#include "app/views/search/search_view.h"
#include "app/views/shell/main_window.h"
#include "support/temp_tree.h"
#include "support/window_parts.h"

namespace corvane {

namespace {

using test::TempTree;
using test::waitUntil;

class SearchViewTest : public ::testing::Test, protected test::WindowParts {
protected:
    SearchViewTest() : WindowParts({"docs/", "docs/deep/", "other/", "data/"}) {}

    void SetUp() override
    {
        settings.setConfirmBeforeTrash(false);
        tab()->navigate(tree / "docs");
        ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        left()->listContent()->table()->setFocus();
    }
    PaneView* left() { return window.leftPane(); }
    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    SearchView* view() { return left()->searchContent(); }
    QTableView* table() { return view()->table(); }
    // Opens the search from the list and searches the contents for `word`.
    void searchFor(const QString& word)
    {
        QTest::keyClick(left()->listContent()->table(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(left()->currentContent(), view());
        ASSERT_EQ(QApplication::focusWidget(), view()->nameField());
        QTest::keyClicks(view()->contentField(), word);
        ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() > 0 && !view()->search()->isRunning(); }));
    }
    QString cell(int row, int column) { return table()->model()->index(row, column).data().toString(); }

};

TEST_F(SearchViewTest, ResultsShowWhereAndWhatMatchedAndReturnReveals)
{
    tree.file("docs/deep/plan.txt", "first\nthe walrus line\n");
    tree.file("docs/other.txt", "nothing\n");
    searchFor("walrus");
    ASSERT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, SearchItemModel::NameColumn), "plan.txt");
    EXPECT_EQ(cell(0, SearchItemModel::FolderColumn), "deep");
    EXPECT_EQ(cell(0, SearchItemModel::LineColumn), "the walrus line");
    EXPECT_EQ(table()->model()->index(0, SearchItemModel::LineColumn).data(SearchItemModel::LineMatchRole).toPoint(),
              QPoint(4, 6));
    EXPECT_EQ(view()->statusLabel()->text(), "1 found");
    EXPECT_EQ(left()->statusBar()->leadingText(), "1 item");
    // The path bar shows the folder searched, then the results as its last step.
    const auto crumbs = left()->pathBar()->crumbButtons();
    ASSERT_FALSE(crumbs.isEmpty());
    EXPECT_EQ(crumbs.back()->text(), "docs");
    bool resultsStep = false;
    for (const QLabel* label : left()->pathBar()->findChildren<QLabel*>())
        resultsStep = resultsStep || label->text() == "Search Results";
    EXPECT_TRUE(resultsStep);

    table()->setFocus();
    table()->setCurrentIndex(table()->model()->index(0, 0));
    QTest::keyClick(table(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return tab()->currentDirectory() == tree / "docs/deep" && !tab()->isLoading(); }));
    ASSERT_TRUE(waitUntil([&] { return tab()->selection() == UrlSet{tree / "docs/deep/plan.txt"}; }));
    EXPECT_EQ(left()->currentContent(), left()->listContent());

    // Back finds the results as they were left.
    tab()->goBack();
    EXPECT_EQ(left()->currentContent(), view());
    EXPECT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(view()->contentField()->text(), "walrus");
    // Up from the results goes to the folder searched.
    QTest::keyClick(table(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(tab()->currentDirectory(), tree / "docs");
}

TEST_F(SearchViewTest, ItemCommandsActOnTheSelectedResults)
{
    tree.file("docs/a.txt", "walrus\n");
    tree.file("docs/deep/b.txt", "walrus\n");
    searchFor("walrus");
    ASSERT_EQ(table()->model()->rowCount(), 2);
    const auto model = static_cast<SearchItemModel*>(table()->model());
    const int row = model->rowOf(tree / "docs/deep/b.txt");
    table()->setFocus();
    table()->selectRow(row);
    EXPECT_EQ(left()->statusBar()->leadingText(), "1 item selected / 2 items");
    QTest::keyClick(table(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(tree / "docs/deep/b.txt"));
    EXPECT_EQ(cell(0, SearchItemModel::NameColumn), "a.txt");
}

}  // namespace

}  // namespace corvane
