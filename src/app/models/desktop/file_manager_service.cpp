/*
 * Puts this object on the session bus under the FileManager1 name and path and turns incoming
 * "show" calls into signals. registerOnSessionBus exports the scriptable slots first and then
 * claims the name, and it takes the export back if the claim fails. On success it records the
 * instance in a file-level pointer that registered() returns. Each Show* call splits its URIs in
 * two: local paths, which are plain paths or decoded file URIs, go to the matching signal, and
 * server URIs go to serversRequested. The destructor releases the object and the name only when
 * registration succeeded.
 */
#include "app/models/desktop/file_manager_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "app/models/gio/gvfs_paths.h"
#include "core/paths/file_uri.h"

namespace corvane {

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
// The instance whose registration succeeded, read by registered() and cleared by that instance's
// destructor.
FileManagerService* s_registered = nullptr;
}  // namespace

FileManagerService::FileManagerService(QObject* parent) : QObject(parent) {}

FileManagerService::~FileManagerService()
{
    // An instance that never registered has nothing on the bus to release.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(serviceName);
    // Cleared only when the pointer still names this instance.
    if (s_registered == this)
        s_registered = nullptr;
}

bool FileManagerService::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // When already registered this returns true without exporting again; with no bus connection or
    // no bus interface it returns false.
    if (m_registered || !bus.isConnected() || !bus.interface())
        return m_registered;
    // ExportScriptableSlots exposes only the Q_SCRIPTABLE slots ShowFolders, ShowItems and
    // ShowItemProperties.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    // Never queue for the name or take it over: another file manager that
    // owns it keeps answering, and we simply do without.
    const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    // Any reply other than a valid ServiceRegistered, such as the name being owned elsewhere,
    // removes the exported object so no half-registered state stays on the bus.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(objectPath);
        return false;
    }
    m_registered = true;
    s_registered = this;
    return true;
}

FileManagerService* FileManagerService::registered() { return s_registered; }

std::vector<Path> FileManagerService::localPaths(const QStringList& uris)
{
    std::vector<Path> paths;
    for (const QString& uri : uris) {
        // URIs on the bus are percent-encoded ASCII; a plain path is accepted too.
        const QByteArray bytes = uri.startsWith(QLatin1Char('/')) ? uri.toLocal8Bit() : uri.toLatin1();
        // A leading '/' marks a plain path, kept byte for byte in the local encoding. Anything
        // else goes to FileUri::decode, and the URI is dropped when that yields nothing.
        if (bytes.startsWith('/'))
            paths.emplace_back(bytes.toStdString());
        else if (auto path = FileUri::decode(bytes))
            paths.push_back(std::move(*path));
    }
    return paths;
}

namespace {

// Picks out the server addresses that localPaths drops, so they can be opened by connecting first.
QStringList serverUris(const QStringList& uris)
{
    QStringList servers;
    for (const QString& uri : uris)
        if (GvfsPaths::isServerUri(uri))
            servers << uri;
    return servers;
}

}  // namespace

// startupId is ignored. Local folders and server URIs from one call are emitted separately, each
// only when non-empty; `false` marks the servers as folders to open.
void FileManagerService::ShowFolders(const QStringList& uris, const QString&)
{
    if (auto folders = localPaths(uris); !folders.empty())
        emit foldersRequested(folders);
    if (const QStringList servers = serverUris(uris); !servers.isEmpty())
        emit serversRequested(servers, false);
}

// The same split as ShowFolders, with `true` so the servers' items are shown selected.
void FileManagerService::ShowItems(const QStringList& uris, const QString&)
{
    if (auto items = localPaths(uris); !items.empty())
        emit itemsRequested(items);
    if (const QStringList servers = serverUris(uris); !servers.isEmpty())
        emit serversRequested(servers, true);
}

// Only local items are forwarded; server URIs get no properties request.
void FileManagerService::ShowItemProperties(const QStringList& uris, const QString&)
{
    if (auto items = localPaths(uris); !items.empty())
        emit itemPropertiesRequested(items);
}

}  // namespace corvane
