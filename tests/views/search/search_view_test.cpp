/*
 * Drives the search view inside a full main window built by WindowParts over a tree with docs,
 * docs/deep, other and data. SetUp turns off trash confirmation, moves the left pane's tab to
 * docs, waits for it to load and focuses the file list, so each test starts from a listed docs
 * folder. searchFor opens the search with Ctrl+Shift+F, types into the content field and waits
 * until results exist and the search has stopped. The tests then cover result columns, status
 * texts, the path bar, Return, Back and Up, layout in both languages, reported failures, and
 * Delete on a result.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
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
#include "support/test_language.h"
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
        // With confirmation off, Delete on a result removes the file without a dialog waiting for
        // an answer.
        settings.setConfirmBeforeTrash(false);
        tab()->navigate(tree / "docs");
        ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
        window.show();
        QApplication::setActiveWindow(&window);
        // The window must be active for key clicks and the focus checks in searchFor to reach the
        // intended widgets.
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
        // The shortcut must put focus in the name field, even though the word is then typed into
        // the content field.
        ASSERT_EQ(QApplication::focusWidget(), view()->nameField());
        QTest::keyClicks(view()->contentField(), word);
        // Both conditions are awaited together, so the rows read afterwards are final and not a
        // partial count from a running search.
        ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() > 0 && !view()->search()->isRunning(); }));
    }
    // Returns the display text of one result cell.
    QString cell(int row, int column) { return table()->model()->index(row, column).data().toString(); }

};

TEST_F(SearchViewTest, ResultsShowWhereAndWhatMatchedAndReturnReveals)
{
    tree.file("docs/deep/plan.txt", "first\nthe walrus line\n");
    tree.file("docs/other.txt", "nothing\n");
    searchFor("walrus");
    ASSERT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, SearchItemModel::NameColumn), "plan.txt");
    // The folder column shows "deep" for a match found under docs/deep.
    EXPECT_EQ(cell(0, SearchItemModel::FolderColumn), "deep");
    EXPECT_EQ(cell(0, SearchItemModel::LineColumn), "the walrus line");
    // LineMatchRole gives the match as a point: "walrus" starts at index 4 of "the walrus line"
    // and is 6 characters long.
    EXPECT_EQ(table()->model()->index(0, SearchItemModel::LineColumn).data(SearchItemModel::LineMatchRole).toPoint(),
              QPoint(4, 6));
    EXPECT_EQ(view()->statusLabel()->text(), "1 found");
    // The pane's status bar counts the results as items.
    EXPECT_EQ(left()->statusBar()->leadingText(), "1 item");
    // The path bar shows the folder searched, then the results as its last step.
    const auto crumbs = left()->pathBar()->crumbButtons();
    ASSERT_FALSE(crumbs.isEmpty());
    EXPECT_EQ(crumbs.back()->text(), "docs");
    // The trailing step is a plain label, so it is searched for among the path bar's labels rather
    // than its buttons.
    bool resultsStep = false;
    for (const QLabel* label : left()->pathBar()->findChildren<QLabel*>())
        resultsStep = resultsStep || label->text() == "Search Results";
    EXPECT_TRUE(resultsStep);

    table()->setFocus();
    table()->setCurrentIndex(table()->model()->index(0, 0));
    // Return on a result reveals it: the tab moves to its folder, selects the file and shows the
    // list again.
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

// The bar of the default window's pane shows every option whole, in either
// language: none is cut to fit.
TEST_F(SearchViewTest, TheBarFitsAPaneInEitherLanguage)
{
    QTest::keyClick(left()->listContent()->table(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(left()->currentContent(), view());
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
        // The language is set, delivered and its events processed, so the relabelled controls are
        // laid out before their widths are read.
        settings.setLanguage(language);
        test::deliverLanguageChange();
        QApplication::processEvents();
        SCOPED_TRACE(view()->accessibleName().toStdString());
        QList<QWidget*> controls;
        for (QWidget* w : view()->findChildren<QWidget*>()) {
            // Every visible check box, combo box, push button, spin box and label is measured,
            // except the status label.
            if (w->isVisible() && (qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w)
                                   || qobject_cast<QPushButton*>(w) || qobject_cast<QSpinBox*>(w)
                                   || (qobject_cast<QLabel*>(w) && w != view()->statusLabel())))
                controls << w;
        }
        // At least 13 controls guards against the filter catching too few widgets for the check to
        // mean anything.
        ASSERT_GE(controls.size(), 13);
        for (QWidget* w : controls) {
            SCOPED_TRACE(w->accessibleName().toStdString());
            // Each control must get at least its preferred width and must end within the view's
            // right edge.
            EXPECT_GE(w->width(), w->sizeHint().width());
            EXPECT_LE(w->mapTo(view(), QPoint(w->width(), 0)).x(), view()->width());
        }
    }
    settings.setLanguage(AppLanguage::english);
    test::deliverLanguageChange();
}

// A file on which the regular expression gives up is among the items that
// could not be searched, with that reason, and the count and reasons follow
// a change of language.
TEST_F(SearchViewTest, WhatCouldNotBeSearchedIsToldInTheLanguageInForce)
{
    std::string runaway;
    // Fifty lines of 40 a's followed by b. The pattern (a+)+$ can never match before the b, and
    // its nested repetition makes the engine give up on such lines.
    for (int i = 0; i < 50; ++i)
        runaway += std::string(40, 'a') + "b\n";
    tree.file("docs/runaway.txt", runaway);
    tree.file("docs/deep/runaway.log", runaway);
    QTest::keyClick(left()->listContent()->table(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    view()->regexBox()->setChecked(true);
    QTest::keyClicks(view()->contentField(), "(a+)+$");
    QTest::keyClick(view()->contentField(), Qt::Key_Return);
    // Both files, including the one in docs/deep, must be reported as failures before the labels
    // are checked.
    ASSERT_TRUE(waitUntil([&] { return view()->search()->failures().size() == 2 && !view()->search()->isRunning(); }));
    QLabel* failures = view()->failuresLabel();
    const auto tip = [&] { return failures->toolTip().toStdString(); };
    EXPECT_TRUE(failures->isVisible());
    EXPECT_EQ(failures->text(), "Couldn't search 2 items");
    // The tooltip lists each file with its reason, and the label gives only the count.
    EXPECT_TRUE(failures->toolTip().contains("runaway.txt”: Too complex to search")) << tip();
    EXPECT_TRUE(failures->toolTip().contains("runaway.log”: Too complex to search")) << tip();

    // After the switch the count, the accessible name and the reasons in the tooltip are all in
    // the new language.
    settings.setLanguage(AppLanguage::japanese);
    test::deliverLanguageChange();
    EXPECT_EQ(failures->text(), "2 項目を検索できませんでした");
    EXPECT_EQ(failures->accessibleName(), failures->text());
    EXPECT_TRUE(failures->toolTip().contains("runaway.txt」: 複雑すぎて検索できません")) << tip();
    settings.setLanguage(AppLanguage::english);
    test::deliverLanguageChange();
    EXPECT_EQ(failures->text(), "Couldn't search 2 items");
}

TEST_F(SearchViewTest, ItemCommandsActOnTheSelectedResults)
{
    tree.file("docs/a.txt", "walrus\n");
    tree.file("docs/deep/b.txt", "walrus\n");
    searchFor("walrus");
    ASSERT_EQ(table()->model()->rowCount(), 2);
    const auto model = static_cast<SearchItemModel*>(table()->model());
    // The row is found by path rather than assumed to be a fixed position.
    const int row = model->rowOf(tree / "docs/deep/b.txt");
    table()->setFocus();
    table()->selectRow(row);
    // The status bar reads selected over total once a result row is selected.
    EXPECT_EQ(left()->statusBar()->leadingText(), "1 item selected / 2 items");
    // Delete acts only on the selected result: b.txt leaves the disk and its row leaves the
    // results, so a.txt is left.
    QTest::keyClick(table(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(tree / "docs/deep/b.txt"));
    EXPECT_EQ(cell(0, SearchItemModel::NameColumn), "a.txt");
}

}  // namespace

}  // namespace corvane
