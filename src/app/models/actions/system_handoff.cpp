#include "app/models/actions/system_handoff.h"


#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "app/models/desktop/file_manager_service.h"
#include "app/models/settings/error_messages.h"
#include "core/paths/file_uri.h"

namespace corvane {

namespace {

void openParentFolders(const std::vector<Path>& urls)
{
    std::set<Path> opened;
    for (const Path& url : urls) {
        const Path parent = url.parent_path();
        if (opened.insert(parent).second)
            QDesktopServices::openUrl(QUrl::fromEncoded(FileUri::encode(parent)));
    }
}

// The program's full path: as given when it holds a slash, else the first
// executable of that name on PATH.
std::optional<std::string> findProgram(const std::string& name)
{
    auto executable = [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string::npos)
        return executable(name) ? std::optional(name) : std::nullopt;
    const char* pathEnv = std::getenv("PATH");
    const std::string path = pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find(':', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string dir = end == begin ? "." : path.substr(begin, end - begin);
        const std::string candidate = dir + '/' + name;
        if (executable(candidate))
            return candidate;
        begin = end + 1;
    }
    return std::nullopt;
}

// The command line of the terminal to start, in the order users expect:
// their own choice first, then the system's default, then common ones.
std::optional<std::vector<std::string>> findTerminal()
{
    if (const char* env = std::getenv("TERMINAL"); env != nullptr && *env != '\0') {
        std::vector<std::string> command;
        for (const QString& part : QProcess::splitCommand(QString::fromLocal8Bit(env)))
            command.push_back(part.toLocal8Bit().toStdString());
        if (!command.empty()) {
            if (auto program = findProgram(command.front())) {
                command.front() = *program;
                return command;
            }
        }
    }
    for (const char* name : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal",
                             "lxqt-terminal", "alacritty", "kitty", "xterm"}) {
        if (auto program = findProgram(name))
            return std::vector<std::string>{*program};
    }
    return std::nullopt;
}

// Starts the command detached (its own session, reparented to init) with
// `folder` as working folder. Returns 0 once it runs, else the errno of the
// failed chdir or exec. Everything the child needs is prepared before fork:
// between fork and exec only async-signal-safe calls are allowed.
int startDetached(const std::vector<std::string>& command, const Path& folder)
{
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const char* dir = folder.c_str();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return error;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            struct sigaction dflt {};
            dflt.sa_handler = SIG_DFL;
            ::sigaction(SIGPIPE, &dflt, nullptr);
            if (::chdir(dir) == 0)
                ::execv(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] auto n = ::write(pipeFds[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] auto n = ::write(pipeFds[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without data when exec succeeds (close-on-exec).
    int error = 0;
    ssize_t n;
    while ((n = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    return n == sizeof error ? error : 0;
}

}  // namespace

void SystemHandoff::revealInFileManager(const std::vector<Path>& urls)
{
    if (urls.empty())
        return;
    // While Corvane itself is the desktop's file manager, asking the bus would
    // only call back into this process; answer the request here.
    if (FileManagerService* self = FileManagerService::registered()) {
        emit self->itemsRequested(urls);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openParentFolders(urls);
        return;
    }
    QStringList uris;
    for (const Path& url : urls)
        uris << QString::fromLatin1(FileUri::encode(url));
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << uris << QString();
    // Asynchronous, so that a slow or absent file manager never blocks the
    // window; when none answers (no such service), the folders are opened.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [urls](QDBusPendingCallWatcher* w) {
        if (w->isError())
            openParentFolders(urls);
        w->deleteLater();
    });
}

std::optional<QString> SystemHandoff::openInTerminal(const Path& folder)
{
    const auto command = findTerminal();
    if (!command) {
        return messageLocalization().text(L10nKey::errorNoTerminal);
    }
    if (const int error = startDetached(*command, folder)) {
        const Localization loc = messageLocalization();
        return loc.format(L10nKey::errorTerminalFailedFormat, QString::fromLocal8Bit(command->front()),
                          localizedReason(std::error_code(error, std::generic_category()), loc));
    }
    return std::nullopt;
}

}  // namespace corvane
