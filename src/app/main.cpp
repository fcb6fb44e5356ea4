#include <QApplication>
#include <QSettings>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/support/icon_cache.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/workspace_model.h"
#include "app/trace.h"
#include "app/views/shell/main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvane::installTrace(app);  // only with CORVANE_TRACE set
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    corvane::applyDarkTheme();
    corvane::installIconTheme();

    // Created in this order and kept for the whole run; nothing is saved at
    // exit because settings and bookmarks are written on every change.
    corvane::WorkspaceModel workspace(false);
    const std::unique_ptr<QSettings> preferences = corvane::userPreferences();
    corvane::AppSettings settings(*preferences);
    corvane::FavoritesStore favorites(*preferences);
    corvane::LocalizationProvider localization(settings);

    corvane::MainWindow window(&workspace, &settings, &localization);
    window.show();
    return app.exec();
}
