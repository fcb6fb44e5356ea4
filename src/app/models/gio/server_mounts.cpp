/*
 * Connects to servers through GVfs and keeps two lists for the UI: the server mounts the shared
 * volume monitor reports, and the recently used addresses kept in QSettings. A request goes from
 * openAll to connectTo, which checks each address and starts g_file_mount_enclosing_volume with a
 * fresh MountQuestions for its dialogs. On success, resolve looks up the FUSE folder on the
 * background pool and hands it to the caller. All addresses of one request share a Batch, and
 * settle counts them down so the last one to end emits a single failed message. refresh runs again
 * on each mount signal, and a generation counter drops the results of runs that a later one has
 * replaced.
 */
#include "app/models/gio/gio_support.h"
#include "app/models/gio/server_mounts.h"

#include <algorithm>

#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QUrl>

#include "app/models/gio/gvfs_paths.h"
#include "app/models/gio/mount_questions.h"
#include "app/models/gio/volume_monitor_start.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/async.h"

namespace corvane {

namespace {

// The QSettings key of the recent list, read in the constructor and rewritten by remember and
// forgetRecent.
const QString recentKey = QStringLiteral("recentServers");

// A mount counts as a server mount when its root URI passes GvfsPaths::isServerUri; the root
// reference and the URI string are both taken over, so they are freed on return.
bool isServerMount(GMount* mount)
{
    const gio::Ref<GFile> root = gio::Ref<GFile>::adopt(g_mount_get_root(mount));
    const QString uri = gio::takeString(g_file_get_uri(root.get()));
    return GvfsPaths::isServerUri(uri);
}

// What the user typed, as GIO wants it: percent-encoded, with the spaces and
// non-ASCII letters a person types left as they are.
QByteArray encodedUri(const QString& text)
{
    return QUrl(text.trimmed(), QUrl::TolerantMode).toEncoded();
}

// GIO's error as text in the current localization.
QString reason(const gio::Error& error)
{
    return gio::reason(error, currentLocalization());
}

// Enough lines to see what went wrong without the message growing with the
// request.
constexpr qsizetype shownLines = 5;

// Quotes at most shownLines addresses: with 7 addresses, the first 5 are joined by the separator
// and the other 2 are counted through namesAndMoreFormat.
QString addressList(const QStringList& addresses, const Localization& tr)
{
    QStringList quoted;
    for (qsizetype i = 0; i < std::min(addresses.size(), shownLines); ++i)
        quoted << tr.format(L10nKey::quotedNameFormat, addresses[i]);
    const QString line = quoted.join(tr.text(L10nKey::nameListSeparator));
    if (addresses.size() <= shownLines)
        return line;
    return tr.format(L10nKey::namesAndMoreFormat, line, static_cast<qlonglong>(addresses.size() - shownLines));
}

// One message for what a request could not open: each failure once (when
// GVfs is missing, every address fails alike), then the addresses it left out.
QString batchMessage(QStringList failures, const QStringList& leftOut, int tried, const Localization& tr)
{
    QStringList parts;
    // Counted before duplicates are removed, so the header gives how many addresses failed, not
    // how many different messages there were. For example, with 3 tried and all 3 failing with one
    // identical text, only that one line is shown.
    const qsizetype failed = failures.size();
    failures.removeDuplicates();
    if (failures.size() == 1) {
        parts << failures.front();
    } else if (failures.size() > 1) {
        QStringList lines{tr.format(L10nKey::errorConnectManyFormat, static_cast<qlonglong>(failed), tried)};
        // At most shownLines distinct messages follow the header, and the rest are only counted
        // through andMoreFormat.
        lines += failures.first(std::min(failures.size(), shownLines));
        if (failures.size() > shownLines)
            lines << tr.format(L10nKey::andMoreFormat, static_cast<qlonglong>(failures.size() - shownLines));
        parts << lines.join(QLatin1Char('\n'));
    }
    // The left-out addresses get a paragraph of their own, naming how many were tried and a list
    // that addressList shortens.
    if (!leftOut.isEmpty())
        parts << tr.format(L10nKey::serversLeftOutFormat, tried, addressList(leftOut, tr));  // all it could
    // Empty when nothing failed and nothing was left out, which settle takes to mean no message.
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace

// Holds the subscription to the shared volume monitor; refresh and unmount check monitor() for
// null and do nothing then.
struct ServerMounts::Native {
    VolumeMonitorStart::Subscription subscription;

    GVolumeMonitor* monitor() const { return static_cast<GVolumeMonitor*>(subscription.monitor()); }
};

// Loads the recent list without passwords and without duplicates, then gets the volume monitor on
// the background pool. Back on the UI thread, it subscribes to the three mount signals and runs a
// first refresh.
ServerMounts::ServerMounts(QSettings& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_native(new Native)
{
    // A password never stays in the list, even one kept by an older version.
    const QStringList stored = m_defaults.value(recentKey).toStringList();
    for (const QString& uri : stored)
        m_recent << GvfsPaths::withoutPassword(uri);
    m_recent.removeDuplicates();
    // The list is written back only when stripping or deduplicating changed it, so an ordinary
    // start leaves the settings untouched.
    if (m_recent != stored)
        m_defaults.setValue(recentKey, m_recent);
    runInBackground(this, [] { return VolumeMonitorStart::get(); },
                    [this](std::shared_ptr<void> monitor) {
                        m_native->subscription.start(std::move(monitor), this,
                                                     {"mount-added", "mount-removed", "mount-changed"},
                                                     [this] { refresh(); });
                        refresh();
                    });
}

ServerMounts::~ServerMounts()
{
    delete m_native;
}

bool ServerMounts::gvfsAvailable()
{
    // The local VFS alone knows only file:// and resource://.
    const char* const* schemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default());
    for (int i = 0; schemes != nullptr && schemes[i] != nullptr; ++i)
        if (g_str_equal(schemes[i], "sftp"))
            return true;
    return false;
}

// The mounts are read here; their FUSE folders on the pool, as finding one
// may ask gvfsd over D-Bus.
void ServerMounts::refresh()
{
    // Before the monitor has started there is nothing to read.
    if (!m_native->monitor())
        return;
    // Names, URIs and root references are gathered on the UI thread; each root stays referenced so
    // the background task can ask it for its path.
    struct Found {
        QString name;
        QString uri;
        gio::Ref<GFile> root;
    };
    auto found = std::make_shared<std::vector<Found>>();
    GList* mounts = g_volume_monitor_get_mounts(m_native->monitor());
    for (GList* item = mounts; item != nullptr; item = item->next) {
        auto* mount = static_cast<GMount*>(item->data);
        if (!isServerMount(mount))
            continue;
        gio::Ref<GFile> root = gio::Ref<GFile>::adopt(g_mount_get_root(mount));
        found->push_back({gio::takeString(g_mount_get_name(mount)), gio::takeString(g_file_get_uri(root.get())), root});
    }
    g_list_free_full(mounts, g_object_unref);
    // Each refresh takes a new generation, and a result is dropped when a later refresh has
    // started since; a slower, older lookup therefore cannot overwrite a newer list.
    const std::uint64_t generation = ++m_refreshGeneration;
    runInBackground(
        this,
        [found] {
            std::vector<ConnectedServer> servers;
            for (const Found& server : *found) {
                // A null path means the mount has no FUSE folder; the server is still listed, with
                // an empty folder.
                char* path = g_file_get_path(server.root.get());
                servers.push_back({server.name, server.uri, path ? Path(path) : Path()});
                g_free(path);
            }
            return servers;
        },
        [this, generation](std::vector<ConnectedServer> servers) {
            // Also skipped when nothing changed, so serversChanged fires only on a real
            // difference.
            if (generation != m_refreshGeneration || servers == m_servers)
                return;
            m_servers = std::move(servers);
            emit serversChanged();
        });
}

// Moves uri to the front, drops its older copy and anything past recentLimit, and saves and
// signals only when the list differs. Remembering the third of 10 entries moves it first and keeps
// 10 entries.
void ServerMounts::remember(const QString& uri)
{
    QStringList recent = m_recent;
    recent.removeAll(uri);
    recent.prepend(uri);
    while (recent.size() > recentLimit)
        recent.removeLast();
    if (recent == m_recent)
        return;
    m_recent = recent;
    m_defaults.setValue(recentKey, m_recent);
    emit recentServersChanged();
}

void ServerMounts::forgetRecent(const QString& uri)
{
    // removeAll returns the count removed; zero means the address was not listed, so nothing is
    // saved or signalled.
    if (m_recent.removeAll(uri) == 0)
        return;
    m_defaults.setValue(recentKey, m_recent);
    emit recentServersChanged();
}

// Shared by every Part of one request; the last Part to settle reads it to build the message.
struct ServerMounts::Batch {
    int pending = 0;
    // A message per address tried, in the request's order; empty for those
    // that opened.
    std::vector<QString> failures;
    QStringList leftOut;  // the addresses not connected, as shown
};

// A single address is a batch of one, with limit 1.
void ServerMounts::open(const QString& uri, QObject* context, std::function<void(const Path&)> opened)
{
    openAll({uri}, 1, context, std::move(opened));
}

void ServerMounts::openAll(const QStringList& uris, int limit, QObject* context,
                           std::function<void(const Path&)> opened)
{
    auto batch = std::make_shared<Batch>();
    QStringList chosen;
    QSet<QString> seen;
    for (const QString& uri : uris) {
        if (seen.contains(uri.trimmed()))
            continue;
        seen.insert(uri.trimmed());
        if (chosen.size() < limit)
            chosen << uri;
        else
            batch->leftOut << GvfsPaths::withoutPassword(uri.trimmed());
    }
    // pending and the failure slots are set before any connection starts, because connectTo can
    // settle at once on a bad address.
    batch->pending = static_cast<int>(chosen.size());
    batch->failures.resize(chosen.size());
    for (int i = 0; i < chosen.size(); ++i)
        connectTo(chosen[i], context, opened, Part{batch, i});
}

// Stores the failure at the Part's position, so the message keeps the request's order, and builds
// the message from the non-empty slots only when pending reaches zero.
void ServerMounts::settle(const Part& part, const std::optional<QString>& failure)
{
    Batch& batch = *part.batch;
    if (failure)
        batch.failures[static_cast<std::size_t>(part.position)] = *failure;
    // Every Part but the last one to end returns here.
    if (--batch.pending > 0)
        return;
    QStringList failures;
    for (const QString& message : batch.failures)
        if (!message.isEmpty())
            failures << message;
    const QString message =
        batchMessage(failures, batch.leftOut, static_cast<int>(batch.failures.size()), currentLocalization());
    if (!message.isEmpty())
        emit failed(message);
}

// Checks the address, then mounts its enclosing volume with a new MountQuestions announced through
// questionsStarted. Each early return settles this Part with a message naming the address without
// its password.
void ServerMounts::connectTo(const QString& uri, QObject* context, std::function<void(const Path&)> opened,
                             Part part)
{
    const Localization tr = currentLocalization();
    const QString shown = GvfsPaths::withoutPassword(uri.trimmed());
    if (!GvfsPaths::isServerUri(uri))
        return settle(part, tr.format(L10nKey::errorUnsupportedAddressFormat, shown));
    // Checked again as re-encoded, the text GIO is given: the two parsers
    // could otherwise disagree on where the host or the user begins.
    if (!GvfsPaths::hasSafeServer(uri) || !GvfsPaths::hasSafeServer(QString::fromLatin1(encodedUri(uri))))
        return settle(part, tr.format(L10nKey::errorServerAddressFormat, shown));
    // Without GVfs every address fails alike, and batchMessage folds those messages into one line.
    if (!gvfsAvailable())
        return settle(part, tr.text(L10nKey::errorNoGvfs));
    gio::Ref<GFile> file = gio::Ref<GFile>::adopt(g_file_new_for_uri(encodedUri(uri).constData()));
    // Parented to this object; the mount callback or resolve deletes it when the operation ends.
    auto* questions = new MountQuestions(this);
    emit questionsStarted(questions);
    struct Request {
        QPointer<ServerMounts> self;
        QString shown;
        gio::Ref<GFile> file;
        QPointer<MountQuestions> questions;
        QPointer<QObject> context;
        std::function<void(const Path&)> opened;
        Part part;
    };
    // The C callback gets only this pointer, so the Request carries all it needs, and the callback
    // takes ownership through unique_ptr. The QPointers let it tell whether ServerMounts, the
    // questions and the context still exist.
    auto* request = new Request{this, shown, file, questions, context, std::move(opened), std::move(part)};
    g_file_mount_enclosing_volume(
        file.get(), G_MOUNT_MOUNT_NONE, static_cast<GMountOperation*>(questions->nativeOperation()), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> request(static_cast<Request*>(data));
            gio::Error error;
            g_file_mount_enclosing_volume_finish(G_FILE(source), result, error.out());
            // With ServerMounts gone there is nothing to settle or remember, and only the
            // questions object is deleted.
            if (!request->self) {
                delete request->questions;
                return;
            }
            // ALREADY_MOUNTED counts as success, because the address can still be opened.
            if (error && !error.matches(G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED)) {
                delete request->questions;
                std::optional<QString> failure;
                // A question the user declined has been answered: no message.
                if (!error.matches(G_IO_ERROR, G_IO_ERROR_FAILED_HANDLED))
                    failure = currentLocalization().format(L10nKey::errorConnectFormat, request->shown,
                                                           GvfsPaths::withoutPassword(reason(error)));
                // A declined question settles with no failure, so it only counts down.
                request->self->settle(request->part, failure);
                return;
            }
            // Remembered only once mounted, under the shown text without a password.
            request->self->remember(request->shown);
            request->self->resolve(request->shown, request->file.get(), request->questions, request->context,
                                   std::move(request->opened), std::move(request->part));
        },
        request);
}

// The FUSE folder of a mounted URI. GVfs answers from its cache once the
// mount is known, but may ask gvfsd over D-Bus first: so on the pool.
void ServerMounts::resolve(const QString& uri, void* file, MountQuestions* questions, QObject* context,
                           std::function<void(const Path&)> opened, Part part)
{
    // The questions end with the mount, so they are deleted before the path lookup.
    delete questions;
    QPointer<QObject> target(context);
    // A reference of its own keeps the GFile alive for the background task after the mount
    // callback frees its Request.
    gio::Ref<GFile> shared = gio::Ref<GFile>::share(static_cast<GFile*>(file));
    runInBackground(
        this,
        [shared] {
            char* path = g_file_get_path(shared.get());
            Path folder = path ? Path(path) : Path();
            g_free(path);
            return folder;
        },
        [this, uri, target, opened = std::move(opened), part = std::move(part)](Path folder) {
            // An empty folder means GVfs gave no local path, and this is reported as a failure
            // naming the address.
            if (folder.empty())
                return settle(part, currentLocalization().format(L10nKey::errorNoFuseFormat, uri));
            // opened runs only while the context lives, but the Part settles either way so the
            // batch still counts down.
            if (target && opened)
                opened(folder);
            settle(part, std::nullopt);
        });
}

// Finds the mount whose root URI equals uri exactly and unmounts it with its own MountQuestions;
// an unknown URI, or a monitor not yet started, does nothing.
void ServerMounts::unmount(const QString& uri)
{
    if (!m_native->monitor())
        return;
    GMount* found = nullptr;
    GList* mounts = g_volume_monitor_get_mounts(m_native->monitor());
    for (GList* item = mounts; item != nullptr; item = item->next) {
        auto* mount = static_cast<GMount*>(item->data);
        const gio::Ref<GFile> root = gio::Ref<GFile>::adopt(g_mount_get_root(mount));
        // Only the first match is kept, with a reference taken so it outlives the freed list.
        if (found == nullptr && gio::takeString(g_file_get_uri(root.get())) == uri)
            found = static_cast<GMount*>(g_object_ref(mount));
    }
    g_list_free_full(mounts, g_object_unref);
    if (found == nullptr)
        return;
    auto* questions = new MountQuestions(this);
    emit questionsStarted(questions);
    struct Request {
        QPointer<ServerMounts> self;
        QString name;
        QPointer<MountQuestions> questions;
    };
    // The name is read now for the failure message.
    auto* request = new Request{this, gio::takeString(g_mount_get_name(found)), questions};
    g_mount_unmount_with_operation(
        found, G_MOUNT_UNMOUNT_NONE, static_cast<GMountOperation*>(questions->nativeOperation()), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> request(static_cast<Request*>(data));
            gio::Error error;
            g_mount_unmount_with_operation_finish(G_MOUNT(source), result, error.out());
            delete request->questions;
            // The questions are deleted whatever the outcome; a declined question, or ServerMounts
            // gone, gives no message.
            if (error && request->self && !error.matches(G_IO_ERROR, G_IO_ERROR_FAILED_HANDLED))
                emit request->self->failed(
                    currentLocalization().format(L10nKey::errorUnmountFormat, request->name, reason(error)));
        },
        request);
    // Drops the reference taken in the loop.
    g_object_unref(found);
}

}  // namespace corvane
