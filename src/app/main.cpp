#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__  // defined by the C library's own headers above
#include <malloc.h>
#endif
#include <filesystem>

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QSettings>
#include <QSocketNotifier>

#include "app/models/gio/app_registry.h"
#include "app/models/gio/gvfs_paths.h"
#include "app/models/gio/server_mounts.h"
#include "app/models/gio/volume_monitor.h"
#include "app/models/desktop/file_manager_service.h"
#include "app/models/desktop/open_locations.h"
#include "app/models/actions/recovery_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/icon_cache.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/session/session_store.h"
#include "app/models/workspace/workspace_model.h"
#include "app/startup_trace.h"
#include "app/trace.h"
#include "app/views/shell/location_requests.h"
#include "app/views/shell/main_window.h"
#include "core/jobs/contained_process.h"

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
        if (corvane::GvfsPaths::isServerUri(QString::fromLocal8Bit(argument)))
            continue;  // opened once the window has its servers
        if (auto location = corvane::OpenLocations::fromArgument(argument, workingDirectory))
            locations.push_back(std::move(*location));
    }
    return locations;
}

QStringList serverArguments(int argc, char** argv)
{
    QStringList uris;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (corvane::GvfsPaths::isServerUri(argument))
            uris << argument;
    }
    return uris;
}

void describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("A two-pane file manager."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("locations"),
                                 QStringLiteral("Folders to open in new tabs, files to show selected in their folder "
                                                "(paths or file:// URIs)."),
                                 QStringLiteral("[locations...]"));
}

// Qt's own options, which QApplication takes out of the arguments: those
// that are followed by a value, then those that stand alone.
bool isQtOption(QByteArrayView name, bool& takesValue)
{
    static constexpr const char* withValue[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
        "qwindowtitle", "session", "display", "geometry", "title", "icon", "name", "style", "stylesheet"};
    static constexpr const char* alone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    for (const char* option : withValue)
        if (name == option) {
            takesValue = true;
            return true;
        }
    takesValue = false;
    for (const char* option : alone)
        if (name == option)
            return true;
    return name.startsWith("qmljsdebugger=") || name.startsWith("style=") || name.startsWith("stylesheet=");
}

// The arguments as Corvane's own parser sees them: Qt's options (with one or
// two dashes, as Qt accepts either) and their values left out.
QStringList argumentsWithoutQtOptions(int argc, char** argv)
{
    QStringList arguments{QStringLiteral("corvane")};
    for (int i = 1; i < argc; ++i) {
        QByteArrayView argument(argv[i]);
        if (argument == "--") {
            for (; i < argc; ++i)
                arguments << QString::fromLocal8Bit(argv[i]);
            break;
        }
        bool takesValue = false;
        const qsizetype dashes = argument.startsWith("--") ? 2 : argument.startsWith('-') ? 1 : 0;
        if (dashes > 0 && isQtOption(argument.sliced(dashes), takesValue)) {
            i += takesValue ? 1 : 0;
            continue;
        }
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// The command line is read before the GUI application (which needs a
// display) exists: --help and --version answer on the terminal, and an
// unknown option is reported rather than ignored or lost in a failed start.
void answerCommandLine(int argc, char** argv)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    if (!parser.parse(argumentsWithoutQtOptions(argc, argv))) {
        std::fprintf(stderr, "corvane: %s\n", qPrintable(parser.errorText()));
        std::fprintf(stderr, "Try 'corvane --help' for more information.\n");
        std::exit(2);
    }
    const bool help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    if (!help && !parser.isSet(QStringLiteral("version")))
        return;
    QCoreApplication app(argc, argv);  // names the program in the texts
    QCoreApplication::setApplicationName(QStringLiteral("corvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    if (help)
        parser.showHelp(0);
    parser.showVersion();
}

int quitSignalPipe[2] = {-1, -1};

// A logout or `kill` ends the app through the event loop, so the session is
// saved as on an ordinary quit. Only async-signal-safe work in the handler.
void quitGracefullyOnSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitSignalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(quitSignalPipe[0], &byte, 1);
    };
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Large blocks (a big folder's listing, its sort keys and orders, all
    // short-lived on the pool) get pages of their own that go back to the
    // system when freed. By default glibc raises this threshold after the first
    // such block is freed, and later ones then stay in the heap: a folder of
    // 100,000 files held some 4 MiB more at its peak that way.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    answerCommandLine(argc, argv);
    QApplication app(argc, argv);
    quitGracefullyOnSignals(app);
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
    const std::unique_ptr<QSettings> preferences = corvane::userPreferences();
    // The tabs the user had open at the last quit come back, opened straight
    // away (no default folder is listed first); locations given on the
    // command line open in addition to them.
    const std::optional<corvane::SessionState> session = corvane::SessionStore::load(*preferences);
    corvane::WorkspaceModel workspace(false, session.value_or(corvane::SessionState{}));
    corvane::AppSettings settings(*preferences);
    corvane::FavoritesStore favorites(*preferences);
    corvane::ServerMounts servers(*preferences);
    workspace.setServers(&servers);
    corvane::VolumeMonitor devices;
    workspace.setDevices(&devices);
    // Lives as long as the windows: their widgets read every text from it.
    corvane::LocalizationProvider localization(settings);

    corvane::MainWindow window(&workspace, &settings, &favorites);
    if (session && !session->windowGeometry.isEmpty())
        window.restoreGeometry(session->windowGeometry);
    // Thumbnailers and page renderers still running are killed, so the
    // threads that wait on them end at once and quitting waits for none.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { corvane::ContainedProcess::stopAll(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        corvane::SessionStore::save(*preferences, corvane::SessionStore::capture(workspace, window.saveGeometry()));
    });
    using corvane::OpenLocations::Placement;
    corvane::LocationRequests requests(&window, &workspace);
    requests.openArguments(locationsFromArguments(argc, argv),
                           session ? Placement::newTabs : Placement::firstInActiveTab);
    // A server's address connects first, then opens as another location would.
    // As many addresses connect as one request opens local folders.
    constexpr int maxAddresses = static_cast<int>(corvane::OpenLocations::maxNewTabs);
    servers.openAll(serverArguments(argc, argv), maxAddresses, &requests, [&requests](const corvane::Path& folder) {
        requests.request(corvane::LocationRequests::Kind::folders, {folder});
    });

    // Other applications' "show in folder" requests open tabs in the active
    // pane and bring the window forward.
    corvane::FileManagerService fileManager;
    requests.follow(&fileManager);
    QObject::connect(&fileManager, &corvane::FileManagerService::serversRequested, &requests,
                     [&servers, &requests, maxAddresses](const QStringList& uris, bool items) {
                         using Kind = corvane::LocationRequests::Kind;
                         servers.openAll(uris, maxAddresses, &requests, [&requests, items](const corvane::Path& location) {
                             requests.request(items ? Kind::items : Kind::folders, {location});
                         });
                     });
    fileManager.registerOnSessionBus();
    corvane::StartupTrace::watch(window, workspace);
    // The registry of applications is read while the window appears, so the
    // first "Open With" menu does not wait for it.
    corvane::AppRegistry::warmUp();
    corvane::TrashModel::removeOrphanEntriesInBackground();
    window.show();
    // Work a crash or a power cut interrupted is asked about once the window
    // is up; the journals are read meanwhile, off the UI thread.
    corvane::RecoveryModel recovery(&workspace);
    window.setRecovery(&recovery);
    recovery.start();
    return app.exec();
}
