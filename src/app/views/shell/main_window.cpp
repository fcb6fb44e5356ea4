#include "app/views/shell/main_window.h"

#include <QApplication>
#include <QSplitter>
#include <QStyleFactory>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/settings/theme.h"
#include "app/views/pane/pane_view.h"

namespace corvane {

MainWindow::MainWindow(WorkspaceModel* workspace, AppSettings* settings, LocalizationProvider* localization,
                       QWidget* parent)
    : QMainWindow(parent), m_workspace(workspace), m_localization(localization)
{
    setWindowTitle(QStringLiteral("Corvane"));
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_left = new PaneView(workspace, workspace->panes()[0], settings, localization, splitter);
    m_right = new PaneView(workspace, workspace->panes()[1], settings, localization, splitter);
    splitter->addWidget(m_left);
    splitter->addWidget(m_right);
    setCentralWidget(splitter);
    resize(1100, 700);

    // The window keeps the workspace's hidden-files flag equal to the setting.
    workspace->applyShowHidden(settings->showHidden());
    connect(settings, &AppSettings::showHiddenChanged, this,
            [this, settings] { m_workspace->applyShowHidden(settings->showHidden()); });
}

void applyDarkTheme()
{
    const Theme& theme = Theme::standardDark();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
}

}  // namespace corvane
