/*
 * Keeps one GVolumeMonitor on a dedicated thread that runs its own GLib main loop, and carries its
 * signals to the UI thread. get() builds that thread once, through a function-local static, and
 * hands out counted references. A Subscription connects relayChange to each named signal with its
 * Relay as user data, and each emission queues the Relay's notify on the application object.
 */
#include "app/models/gio/gio_support.h"
#include "app/models/gio/volume_monitor_start.h"

#include <future>
#include <thread>

#include <QCoreApplication>

namespace corvane::VolumeMonitorStart {

namespace {

class MonitorThread {
public:
    MonitorThread()
        : m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE))
    {
        std::promise<GVolumeMonitor*> made;
        std::future<GVolumeMonitor*> monitor = made.get_future();
        // The constructor blocks on the future below, so the monitor is made with m_context as the
        // thread default before construction ends.
        m_thread = std::thread([this, &made] {
            g_main_context_push_thread_default(m_context);
            made.set_value(g_volume_monitor_get());
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
        m_monitor = monitor.get();
    }

    ~MonitorThread()
    {
        g_main_loop_quit(m_loop);
        m_thread.join();
        g_main_loop_unref(m_loop);
        // The monitor stays: GIO keeps it for the process, and finishing it
        // here would talk to D-Bus at exit.
    }

    GVolumeMonitor* monitor() const { return m_monitor; }

private:
    GMainContext* m_context;
    GMainLoop* m_loop;
    GVolumeMonitor* m_monitor = nullptr;
    std::thread m_thread;
};

}  // namespace

std::shared_ptr<void> get()
{
    static MonitorThread thread;
    return std::shared_ptr<void>(g_object_ref(thread.monitor()), [](void* object) { g_object_unref(object); });
}

void Relay::post() const
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = receiver, notify = notify] {
            // The captured QPointer becomes null once the receiver is destroyed, so notifications
            // queued before that are dropped.
            if (receiver)
                notify();
        },
        Qt::QueuedConnection);
}

namespace {

void relayChange(GVolumeMonitor*, gpointer, Relay* relay)
{
    relay->post();
}

}  // namespace

Subscription::~Subscription()
{
    // Matching on the user-data pointer removes only this subscription's handlers, not others on
    // the shared monitor.
    if (m_monitor)
        g_signal_handlers_disconnect_by_data(m_monitor.get(), &m_relay);
}

void Subscription::start(std::shared_ptr<void> monitor, QObject* receiver, std::initializer_list<const char*> names,
                         std::function<void()> changed)
{
    m_monitor = std::move(monitor);
    m_relay = {receiver, std::move(changed)};
    for (const char* signal : names)
        g_signal_connect(m_monitor.get(), signal, G_CALLBACK(relayChange), &m_relay);
}

}  // namespace corvane::VolumeMonitorStart
