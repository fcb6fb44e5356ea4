#include <gtest/gtest.h>

#include <QSettings>
#include <QTableView>
#include <QToolButton>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/pane/pane_header.h"
#include "app/views/pane/pane_view.h"
#include "app/views/pane/placeholder_list_view.h"
#include "app/views/shell/main_window.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

TEST(MainWindowTest, ShowsTheWorkspacePanesAndRelabelsOnLanguageChange)
{
    TempTree settingsDir;
    QSettings store(QString::fromStdString((settingsDir / "s.ini").native()), QSettings::IniFormat);
    AppSettings settings(store);
    LocalizationProvider localization(settings, {QStringLiteral("en-US")});
    WorkspaceModel workspace(false);
    MainWindow window(&workspace, &settings, &localization);

    EXPECT_EQ(window.leftPane()->pane(), workspace.panes()[0]);
    EXPECT_EQ(window.rightPane()->pane(), workspace.panes()[1]);
    auto header = [&] {
        return window.leftPane()->listContent()->table()->model()->headerData(0, Qt::Horizontal).toString();
    };
    auto backName = [&] { return window.rightPane()->header()->backButton()->accessibleName(); };
    EXPECT_EQ(header(), "Name");
    EXPECT_EQ(backName(), "Back");
    settings.setLanguage(AppLanguage::japanese);
    EXPECT_EQ(header(), QStringLiteral("名前"));
    EXPECT_EQ(backName(), QStringLiteral("戻る"));

    settings.setShowHidden(true);
    EXPECT_TRUE(workspace.panes()[1]->activeTab()->showHidden());
}

}  // namespace corvane
