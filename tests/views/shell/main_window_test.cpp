#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include "app/models/items/file_list_model.h"
#include "app/views/pane/simple_pane_view.h"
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

#include <QSettings>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/shell/main_window.h"

namespace corvane {

TEST(MainWindowTest, ShowsTheWorkspacePanesAndRelabelsOnLanguageChange)
{
    TempTree settingsDir;
    QSettings store(QString::fromStdString((settingsDir / "s.ini").native()), QSettings::IniFormat);
    AppSettings settings(store);
    LocalizationProvider localization(settings, {QStringLiteral("en-US")});
    WorkspaceModel workspace(false);
    MainWindow window(&workspace, &settings, &localization);

    EXPECT_EQ(window.leftPane()->tab(), workspace.panes()[0]->activeTab());
    EXPECT_EQ(window.rightPane()->tab(), workspace.panes()[1]->activeTab());
    auto header = [&] { return window.leftPane()->table()->model()->headerData(0, Qt::Horizontal).toString(); };
    EXPECT_EQ(header(), "Name");
    settings.setLanguage(AppLanguage::japanese);
    EXPECT_EQ(header(), QStringLiteral("名前"));

    settings.setShowHidden(true);
    EXPECT_TRUE(workspace.panes()[1]->activeTab()->showHidden());
}

}  // namespace corvane
