/*
 * Keeps the volumes that GIO's shared volume monitor reports as a list of Device values, and
 * mounts, unmounts, ejects or stops them on request. The monitor is obtained on the background
 * pool. Once it has arrived, refresh runs on each volume, mount or drive signal and emits
 * devicesChanged, then unmounted for each mount path that disappeared. Volumes are addressed by
 * the id idOf derives, which Native::find matches against the live monitor. Each operation creates
 * a MountQuestions, announces it through questionsStarted and hands its GMountOperation to GIO.
 * The three removals share one callback, removalEnded, which passes the outcome to finishRemoval
 * for the message.
 */
#include "app/models/gio/gio_support.h"
#include "app/models/gio/volume_monitor.h"

#include <QPointer>

#include "app/models/gio/mount_questions.h"
#include "app/models/gio/volume_monitor_start.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/async.h"

namespace corvane {

namespace {

// The first name of a themed icon; any other icon, or none, falls back to drive-harddisk.
QString iconNameOf(GIcon* icon)
{
    if (icon != nullptr && G_IS_THEMED_ICON(icon)) {
        const char* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        if (names != nullptr && names[0] != nullptr)
            return QString::fromUtf8(names[0]);
    }
    return QStringLiteral("drive-harddisk");
}

// The first identifier present, in the order UUID, device node, label, and otherwise the volume
// name; a disk without a UUID is known by its device path.
QString idOf(GVolume* volume)
{
    for (const char* kind : {G_VOLUME_IDENTIFIER_KIND_UUID, G_VOLUME_IDENTIFIER_KIND_UNIX_DEVICE,
                             G_VOLUME_IDENTIFIER_KIND_LABEL})
        if (char* id = g_volume_get_identifier(volume, kind))
            return gio::takeString(id);
    return gio::takeString(g_volume_get_name(volume));
}

// A mount's folder; a volume's mount is local (a block device), so this asks
// nothing of a server.
Path pathOf(GMount* mount)
{
    const gio::Ref<GFile> root = gio::Ref<GFile>::adopt(g_mount_get_root(mount));
    char* path = g_file_get_path(root.get());
    Path result = path ? Path(path) : Path();
    g_free(path);
    return result;
}

// Snapshots a volume's state. The mount path and canUnmount come only from a mounted volume, and
// canSafelyRemove only from a volume on a drive; otherwise they keep Device's defaults.
Device deviceOf(GVolume* volume)
{
    Device device;
    device.id = idOf(volume);
    device.name = gio::takeString(g_volume_get_name(volume));
    const gio::Ref<GIcon> icon = gio::Ref<GIcon>::adopt(g_volume_get_icon(volume));
    device.iconName = iconNameOf(icon.get());
    device.canMount = g_volume_can_mount(volume);
    device.canEject = g_volume_can_eject(volume);
    if (GMount* mount = g_volume_get_mount(volume)) {
        device.mountPath = pathOf(mount);
        device.canUnmount = g_mount_can_unmount(mount);
        g_object_unref(mount);
    }
    if (GDrive* drive = g_volume_get_drive(volume)) {
        device.canSafelyRemove = g_drive_can_stop(drive);
        g_object_unref(drive);
    }
    return device;
}

enum class Removal { unmount, eject, safelyRemove };

// What removalEnded needs to finish a removal; self and questions are QPointers, so it can tell
// whether they still exist.
struct RemovalRequest {
    QPointer<VolumeMonitor> self;
    QString name;
    QPointer<MountQuestions> questions;
    Removal kind;

    GMountOperation* operation() const { return static_cast<GMountOperation*>(questions->nativeOperation()); }
};

}  // namespace

struct VolumeMonitor::Native {
    VolumeMonitorStart::Subscription subscription;

    GVolumeMonitor* monitor() const { return static_cast<GVolumeMonitor*>(subscription.monitor()); }

    // Returns a new reference to the first volume whose id matches, or null, and the caller must
    // unref it; before the monitor has started, it returns null.
    GVolume* find(const QString& id) const
    {
        if (!monitor())
            return nullptr;
        GVolume* found = nullptr;
        GList* volumes = g_volume_monitor_get_volumes(monitor());
        for (GList* item = volumes; item != nullptr; item = item->next)
            if (found == nullptr && idOf(static_cast<GVolume*>(item->data)) == id)
                found = static_cast<GVolume*>(g_object_ref(item->data));
        g_list_free_full(volumes, g_object_unref);
        return found;
    }

    // A removal of `name` begins: its questions are shown first.
    static RemovalRequest* request(VolumeMonitor* self, QString name, Removal kind)
    {
        auto* questions = new MountQuestions(self);
        emit self->questionsStarted(questions);
        return new RemovalRequest{self, std::move(name), questions, kind};
    }
    // GIO's answer to an unmount, an eject or a stop; `data` is the request.
    static void removalEnded(GObject* source, GAsyncResult* result, gpointer data);
};

// Gets the monitor off the UI thread, then subscribes to the volume, mount and drive signals and
// refreshes once.
VolumeMonitor::VolumeMonitor(QObject* parent) : QObject(parent), m_native(new Native)
{
    runInBackground(this, [] { return VolumeMonitorStart::get(); }, [this](std::shared_ptr<void> monitor) {
        m_native->subscription.start(std::move(monitor), this,
                                     {"volume-added", "volume-removed", "volume-changed", "mount-added",
                                      "mount-removed", "mount-changed", "drive-disconnected", "drive-changed"},
                                     [this] { refresh(); });
        refresh();
    });
}

VolumeMonitor::~VolumeMonitor()
{
    delete m_native;
}

// Rebuilds the whole list and returns if it equals the last one, so the signals fire only on a
// change.
void VolumeMonitor::refresh()
{
    std::vector<Device> devices;
    GList* volumes = g_volume_monitor_get_volumes(m_native->monitor());
    for (GList* item = volumes; item != nullptr; item = item->next)
        devices.push_back(deviceOf(static_cast<GVolume*>(item->data)));
    g_list_free_full(volumes, g_object_unref);
    if (devices == m_devices)
        return;
    std::vector<Path> gone;
    for (const Device& before : m_devices) {
        if (before.mountPath.empty())
            continue;
        // Compared by path, not by id, so a device whose mount path changed counts as gone at its
        // old path.
        const bool still = std::any_of(devices.begin(), devices.end(),
                                       [&](const Device& now) { return now.mountPath == before.mountPath; });
        if (!still)
            gone.push_back(before.mountPath);
    }
    m_devices = std::move(devices);
    emit devicesChanged();
    for (const Path& path : gone)
        emit unmounted(path);
}

// An unknown id does nothing, and an already mounted device gets opened at once, synchronously.
// Otherwise the volume is mounted, and the callback passes the new path to opened.
void VolumeMonitor::open(const QString& id, QObject* context, std::function<void(const Path&)> opened)
{
    const auto device = std::find_if(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.id == id; });
    if (device == m_devices.end())
        return;
    if (!device->mountPath.empty()) {
        opened(device->mountPath);
        return;
    }
    GVolume* volume = m_native->find(id);
    if (volume == nullptr)
        return;
    auto* questions = new MountQuestions(this);
    emit questionsStarted(questions);
    struct Request {
        QPointer<VolumeMonitor> self;
        QString name;
        QPointer<MountQuestions> questions;
        QPointer<QObject> context;
        std::function<void(const Path&)> opened;
    };
    // The name is copied now, since the iterator into m_devices would not survive a refresh.
    auto* request = new Request{this, device->name, questions, context, std::move(opened)};
    g_volume_mount(
        volume, G_MOUNT_MOUNT_NONE, static_cast<GMountOperation*>(questions->nativeOperation()), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> request(static_cast<Request*>(data));
            gio::Error error;
            g_volume_mount_finish(G_VOLUME(source), result, error.out());
            // The questions end with the mount, whatever its outcome.
            delete request->questions;
            if (!request->self)
                return;
            if (error) {
                // A declined question was answered by the user, so no message is shown.
                if (!error.matches(G_IO_ERROR, G_IO_ERROR_FAILED_HANDLED))
                    emit request->self->failed(
                        currentLocalization().format(L10nKey::errorMountVolumeFormat, request->name,
                                                     gio::reason(error, currentLocalization())));
                return;
            }
            GMount* mount = g_volume_get_mount(G_VOLUME(source));
            const Path path = mount ? pathOf(mount) : Path();
            if (mount)
                g_object_unref(mount);
            // Refreshed at once, so m_devices holds the new mount before opened runs.
            request->self->refresh();
            if (!path.empty() && request->context && request->opened)
                request->opened(path);
        },
        request);
    g_object_unref(volume);
}

// Reads the busy programs before deleting the questions. When something holds the volume busy, the
// message names the programs or just says the volume is in use; otherwise GIO's reason is wrapped
// in the unmount message. Busy with programs "a" and "b", it gives errorInUseByFormat with "a, b".
void VolumeMonitor::finishRemoval(const QString& name, MountQuestions* questions, bool failedNow, const QString& reason,
                                  bool busy)
{
    const QStringList programs = questions ? questions->busyPrograms() : QStringList();
    delete questions;
    if (!failedNow)
        return;
    const Localization tr = currentLocalization();
    QString why = reason;
    if (busy || !programs.isEmpty())
        why = programs.isEmpty() ? tr.format(L10nKey::errorInUseFormat, name)
                                 : tr.format(L10nKey::errorInUseByFormat, name, programs.join(QStringLiteral(", ")));
    emit failed(busy || !programs.isEmpty() ? why : tr.format(L10nKey::errorUnmountFormat, name, why));
}

void VolumeMonitor::Native::removalEnded(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<RemovalRequest> request(static_cast<RemovalRequest*>(data));
    gio::Error error;
    switch (request->kind) {
    case Removal::unmount:
        g_mount_unmount_with_operation_finish(G_MOUNT(source), result, error.out());
        break;
    case Removal::eject:
        g_volume_eject_with_operation_finish(G_VOLUME(source), result, error.out());
        break;
    case Removal::safelyRemove:
        g_drive_stop_finish(G_DRIVE(source), result, error.out());
        break;
    }
    // A FAILED_HANDLED error is a declined question and is not reported, unless programs were
    // named or the questions object is gone; then it counts as a failure, so that finishRemoval
    // can say what holds the volume.
    const bool failed = error && !(error.matches(G_IO_ERROR, G_IO_ERROR_FAILED_HANDLED) && request->questions
                                   && request->questions->busyPrograms().isEmpty());
    // Busy comes either from GIO's error code or from programs having been named.
    const bool busy = error.matches(G_IO_ERROR, G_IO_ERROR_BUSY)
                      || (request->questions && !request->questions->busyPrograms().isEmpty());
    // With the monitor gone, only the request is freed; its questions were parented to the
    // monitor.
    if (request->self)
        request->self->finishRemoval(request->name, request->questions, failed, gio::reason(error, currentLocalization()), busy);
}

// Looks the volume up by id and keeps only its mount; an unknown or unmounted volume does nothing.
void VolumeMonitor::unmount(const QString& id)
{
    GVolume* volume = m_native->find(id);
    GMount* mount = volume ? g_volume_get_mount(volume) : nullptr;
    if (volume)
        g_object_unref(volume);
    if (mount == nullptr)
        return;
    RemovalRequest* request = Native::request(this, gio::takeString(g_mount_get_name(mount)), Removal::unmount);
    g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, request->operation(), nullptr, &Native::removalEnded,
                                   request);
    g_object_unref(mount);
}

// An unknown id does nothing; otherwise the whole volume is ejected under its own name.
void VolumeMonitor::eject(const QString& id)
{
    GVolume* volume = m_native->find(id);
    if (volume == nullptr)
        return;
    RemovalRequest* request = Native::request(this, gio::takeString(g_volume_get_name(volume)), Removal::eject);
    g_volume_eject_with_operation(volume, G_MOUNT_UNMOUNT_NONE, request->operation(), nullptr, &Native::removalEnded,
                                  request);
    g_object_unref(volume);
}

// Stops the drive that holds the volume, named after the volume; a volume without a drive does
// nothing.
void VolumeMonitor::safelyRemove(const QString& id)
{
    GVolume* volume = m_native->find(id);
    GDrive* drive = volume ? g_volume_get_drive(volume) : nullptr;
    const QString name = volume ? gio::takeString(g_volume_get_name(volume)) : QString();
    if (volume)
        g_object_unref(volume);
    if (drive == nullptr)
        return;
    RemovalRequest* request = Native::request(this, name, Removal::safelyRemove);
    g_drive_stop(drive, G_MOUNT_UNMOUNT_NONE, request->operation(), nullptr, &Native::removalEnded, request);
    g_object_unref(drive);
}

}  // namespace corvane
