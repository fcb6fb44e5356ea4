#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

class MountQuestions;

// One volume GIO knows of (a partition, a loop-attached image, a USB stick),
// mounted or not.
struct Device {
    QString id;        // stable for the volume while it is attached
    QString name;      // its label, or what the desktop calls it
    QString iconName;  // freedesktop icon-theme name
    Path mountPath;    // empty while not mounted
    bool canMount = false;
    bool canUnmount = false;
    bool canEject = false;
    bool canSafelyRemove = false;  // the drive can be powered off
    bool operator==(const Device&) const = default;
};

// The sidebar's devices, from GIO's volume monitor (GVfs's udisks2 monitor on
// a desktop), following hot-plug live: volumes appear and go, and mount and
// unmount, as the system reports. Mounting, unmounting, ejecting and safe
// removal are asynchronous; their questions come through questionsStarted,
// their failures through failed with a message naming the device and the
// reason ("in use", with the programs holding it when GIO names them).
// UI thread only.
class VolumeMonitor : public QObject {
    Q_OBJECT
public:
    explicit VolumeMonitor(QObject* parent = nullptr);
    ~VolumeMonitor() override;

    const std::vector<Device>& devices() const { return m_devices; }

    // Mounts when needed, then hands the mount's folder to `opened` while
    // `context` lives.
    void open(const QString& id, QObject* context, std::function<void(const Path&)> opened);
    void unmount(const QString& id);
    void eject(const QString& id);
    void safelyRemove(const QString& id);

signals:
    void devicesChanged();
    // A mounted device went (unmounted, ejected or pulled): what was under
    // `mountPath` is gone.
    void unmounted(const corvane::Path& mountPath);
    void questionsStarted(corvane::MountQuestions* questions);
    void failed(const QString& message);

private:
    struct Native;
    void refresh();
    void finishRemoval(const QString& name, MountQuestions* questions, bool failed, const QString& reason, bool busy);

    Native* m_native;
    std::vector<Device> m_devices;
};

}  // namespace corvane
