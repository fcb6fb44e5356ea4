/*
 * Watches folders for changes through one shared inotify descriptor and a background thread,
 * calling each subscriber's callback once after its debounce period has passed without further
 * events. DirectoryWatcher subscribes to the hub on start and unsubscribes on stop or destruction.
 * The hub's thread polls the descriptor, moves the deadline of every subscription on an affected
 * watch descriptor, and runs due callbacks one at a time outside the lock. All hub state is
 * guarded by one mutex, and m_firing lets unsubscribe wait for a callback that is running.
 */
#include "core/directory_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace corvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

// IN_ONLYDIR makes inotify_add_watch fail on anything but a folder, so subscribe returns 0 for it.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The process-wide inotify instance. Created on first use and never destroyed,
// so that no watcher can outlive it during static destruction.
class InotifyHub {
public:
    static InotifyHub& instance()
    {
        static InotifyHub* hub = new InotifyHub;
        return *hub;
    }

    std::uint64_t subscribe(const Path& folder, std::chrono::milliseconds debounce,
                            std::function<void()> onChange)
    {
        // When inotify could not be created, every subscribe gives 0, the id DirectoryWatcher
        // treats as not subscribed.
        if (m_inotifyFd < 0)
            return 0;
        std::lock_guard lock(m_mutex);
        // inotify returns the same descriptor for a folder that is already watched, so several
        // subscriptions can share one wd; m_watchers maps it to all of their ids.
        const int wd = ::inotify_add_watch(m_inotifyFd, folder.c_str(), kWatchMask);
        if (wd < 0)
            return 0;
        // Ids start at 1, so 0 stays free to mean no subscription and no running callback.
        const std::uint64_t id = ++m_nextId;
        m_subscriptions[id] = Subscription{wd, debounce, std::move(onChange), std::nullopt};
        m_watchers[wd].insert(id);
        return id;
    }

    void unsubscribe(std::uint64_t id)
    {
        std::unique_lock lock(m_mutex);
        // Wait for a notification of this subscription that is running right
        // now, unless we are that notification.
        if (std::this_thread::get_id() != m_thread.get_id())
            m_idle.wait(lock, [&] { return m_firing != id; });
        auto it = m_subscriptions.find(id);
        if (it == m_subscriptions.end())
            return;
        const int wd = it->second.wd;
        m_subscriptions.erase(it);
        auto watcher = m_watchers.find(wd);
        if (watcher == m_watchers.end())
            return;
        watcher->second.erase(id);
        // Only the last subscription on a descriptor removes the kernel watch.
        if (watcher->second.empty()) {
            ::inotify_rm_watch(m_inotifyFd, wd);
            m_watchers.erase(watcher);
        }
    }

private:
    struct Subscription {
        int wd;
        std::chrono::milliseconds debounce;
        std::function<void()> onChange;
        std::optional<SteadyClock::time_point> deadline;
    };

    InotifyHub()
    {
        m_inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotifyFd >= 0)
            m_thread = std::thread([this] { run(); });
    }

    void run()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd pfd{m_inotifyFd, POLLIN, 0};
            ::poll(&pfd, 1, timeoutMs());
            if (pfd.revents & POLLIN) {
                for (;;) {
                    // The descriptor is non-blocking, so reading until read returns 0 or less
                    // drains every queued event before deadlines are checked.
                    const ssize_t n = ::read(m_inotifyFd, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    handleEvents(buffer, static_cast<std::size_t>(n));
                }
            }
            fireDue();
        }
    }

    int timeoutMs()
    {
        std::lock_guard lock(m_mutex);
        std::optional<SteadyClock::time_point> earliest;
        for (const auto& [id, sub] : m_subscriptions)
            if (sub.deadline && (!earliest || *sub.deadline < *earliest))
                earliest = sub.deadline;
        if (!earliest)
            return -1;
        // Rounding up keeps poll from waking just before the deadline: 2.3 ms left gives 3. A
        // deadline already past clamps to 0.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*earliest - SteadyClock::now());
        return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, INT_MAX));
    }

    void handleEvents(const char* buffer, std::size_t length)
    {
        std::lock_guard lock(m_mutex);
        const auto now = SteadyClock::now();
        for (std::size_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Each record is the fixed header followed by len bytes of name.
            offset += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: tell everyone.
                for (auto& [id, sub] : m_subscriptions)
                    sub.deadline = now + sub.debounce;
                continue;
            }
            auto watcher = m_watchers.find(event->wd);
            if (watcher == m_watchers.end())
                continue;
            for (std::uint64_t id : watcher->second) {
                Subscription& sub = m_subscriptions.at(id);
                // Each event pushes the deadline back, so a burst of events ending at time t fires
                // once, at t plus the debounce.
                sub.deadline = now + sub.debounce;
            }
            if (event->mask & IN_IGNORED) {
                // The kernel dropped the watch (folder deleted or unmounted);
                // the number may be reused, so forget it.
                for (std::uint64_t id : watcher->second)
                    m_subscriptions.at(id).wd = -1;
                m_watchers.erase(watcher);
            }
        }
    }

    void fireDue()
    {
        for (;;) {
            std::function<void()> callback;
            {
                std::lock_guard lock(m_mutex);
                const auto now = SteadyClock::now();
                for (auto& [id, sub] : m_subscriptions) {
                    if (sub.deadline && *sub.deadline <= now) {
                        sub.deadline.reset();
                        // The callback is copied and the lock released before it runs, so it may
                        // call start or stop itself.
                        callback = sub.onChange;
                        m_firing = id;
                        break;
                    }
                }
            }
            if (!callback)
                return;
            callback();
            {
                std::lock_guard lock(m_mutex);
                m_firing = 0;
            }
            // Wakes unsubscribe calls waiting on this subscription.
            m_idle.notify_all();
        }
    }

    int m_inotifyFd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::uint64_t m_nextId = 0;
    std::uint64_t m_firing = 0;
    std::map<std::uint64_t, Subscription> m_subscriptions;
    std::map<int, std::set<std::uint64_t>> m_watchers;
};

}  // namespace

DirectoryWatcher::DirectoryWatcher(std::chrono::milliseconds debounce) : m_debounce(debounce) {}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

void DirectoryWatcher::start(const Path& folder, std::function<void()> onChange)
{
    // Stopping first keeps one watcher to at most one subscription.
    stop();
    m_subscription = InotifyHub::instance().subscribe(folder, m_debounce, std::move(onChange));
}

void DirectoryWatcher::stop()
{
    if (m_subscription == 0)
        return;
    InotifyHub::instance().unsubscribe(m_subscription);
    m_subscription = 0;
}

}  // namespace corvane
