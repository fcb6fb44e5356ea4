#include <filesystem>

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QUuid>

#include "app/models/actions/pane_actions.h"
#include "app/models/desktop/file_manager_service.h"
#include "app/models/desktop/open_locations.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/icon_cache.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/startup_trace.h"
#include "app/trace.h"
#include "app/views/pane/pane_view.h"
#include "app/views/shell/main_window.h"

namespace {

// Arguments are bytes: a name that is not valid UTF-8 must open as given.
std::vector<corvane::Path> locationsFromArguments(int argc, char** argv)
{
    std::vector<corvane::Path> locations;
    std::error_code error;
    const corvane::Path workingDirectory = std::filesystem::current_path(error);
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && argument.startsWith('-'))
            continue;  // Qt's own options (-style, -platform...) were taken out already
        if (auto location = corvane::OpenLocations::fromArgument(argument, workingDirectory))
            locations.push_back(std::move(*location));
    }
    return locations;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvane::installTrace(app);  // only with CORVANE_TRACE set
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("corvane"));
    corvane::applyDarkTheme();
    corvane::installIconTheme();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("corvane"), QIcon(QStringLiteral(":/corvane.svg"))));

    // Created in this order and kept for the whole run; nothing is saved at
    // exit because settings and bookmarks are written on every change.
    corvane::WorkspaceModel workspace(false);
    const std::unique_ptr<QSettings> preferences = corvane::userPreferences();
    corvane::AppSettings settings(*preferences);
    corvane::FavoritesStore favorites(*preferences);
    corvane::LocalizationProvider localization(settings);

    corvane::MainWindow window(&workspace, &settings, &favorites, &localization);
    using corvane::OpenLocations::Placement;
    if (const auto locations = locationsFromArguments(argc, argv); !locations.empty()) {
        workspace.setActivePaneID(workspace.panes().front()->id());
        corvane::OpenLocations::show(*workspace.panes().front(), locations, workspace.showHidden(),
                                     Placement::firstInActiveTab);
    }

    // Other applications' "show in folder" requests open new tabs in the
    // active pane and bring the window forward.
    corvane::FileManagerService fileManager;
    const auto showRequested = [&](const std::vector<corvane::Path>& locations) {
        corvane::OpenLocations::show(*workspace.activePane(), locations, workspace.showHidden(),
                                     Placement::newTabs);
        // Out of the minimized state, but a maximized window stays maximized.
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    };
    QObject::connect(&fileManager, &corvane::FileManagerService::foldersRequested, showRequested);
    QObject::connect(&fileManager, &corvane::FileManagerService::itemsRequested, showRequested);
    QObject::connect(&fileManager, &corvane::FileManagerService::itemPropertiesRequested, &window,
                     [&](const std::vector<corvane::Path>& items) {
                         showRequested(items);
                         window.activePaneView()->actions()->setInfoTarget(
                             corvane::InfoTarget{QUuid::createUuid(), items.front()});
                     });
    fileManager.registerOnSessionBus();
    corvane::StartupTrace::watch(window, workspace);
    window.show();
    return app.exec();
}
