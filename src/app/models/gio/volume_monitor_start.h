#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include <QObject>
#include <QPointer>

namespace corvane::VolumeMonitorStart {

// GIO's volume monitor, made on first use. Making it asks each of GVfs's
// volume monitor services for its list over D-Bus, synchronously, and may
// start them; and its D-Bus proxies belong to the main context of the thread
// that made it. So it is made on a thread of its own that runs its own GLib
// loop for the whole run (stopped and joined at exit): nothing it does waits
// on the UI thread, and nothing the UI thread does waits on it. Blocks until
// the monitor exists: call from the pool. Holds a reference to the
// GVolumeMonitor (a void pointer, so that no GLib header is needed here).
std::shared_ptr<void> get();

// A GLib signal handler's way to the UI thread: the monitor's signals are
// emitted on its own thread, so a handler only queues `notify` on the UI
// thread, where it runs while `receiver` lives. Made on the UI thread.
struct Relay {
    QPointer<QObject> receiver;
    std::function<void()> notify;
    void post() const;
};

// One object's hold on the monitor get() made: handlers for the signals
// `names` (each passing the monitor and one object) relay to `changed` on the
// UI thread, and are disconnected when the subscription goes. UI thread only.
class Subscription {
public:
    Subscription() = default;
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void start(std::shared_ptr<void> monitor, QObject* receiver, std::initializer_list<const char*> names,
               std::function<void()> changed);
    // The GVolumeMonitor, or null before start().
    void* monitor() const { return m_monitor.get(); }

private:
    std::shared_ptr<void> m_monitor;
    Relay m_relay;  // the handlers' user data
};

}  // namespace corvane::VolumeMonitorStart
