#include "core/watch/directory_watcher.h"
#include "core/watch/mount_table.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Events that change the folder's entries, as opposed to the contents or
// attributes of what is in it.
constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// Beyond this many changed names a report asks for a fresh listing instead:
// looking at each name would cost more than reading the folder.
constexpr std::size_t kMostNames = 20000;

// However busy a folder is, its owner hears about it at least this often.
constexpr std::chrono::milliseconds kLongestDelay{1000};

// The process-wide inotify instance. Created on first use and never destroyed,
// so that no watcher can outlive it during static destruction.
//
// A watched folder that disappears (deleted, moved away, its parent deleted)
// is waited for: the subscription watches the nearest folder above it that
// still exists and, at every change there, tries the folder's path again, so
// that a folder made again under the same name is watched and reported.
class InotifyHub {
public:
    static InotifyHub& instance()
    {
        static InotifyHub* hub = new InotifyHub;
        return *hub;
    }

    std::uint64_t subscribe(const Path& folder, std::chrono::milliseconds debounce,
                            std::function<void(DirectoryChange)> onChange)
    {
        if (m_inotifyFd < 0)
            return 0;
        // The watch is made without the lock: on a folder reached through a
        // slow mount it may take long, and every other watcher, stopping ones
        // included, must not wait for it. Watches given up meanwhile are kept
        // until no watch is being made, as the new one may share their number.
        {
            std::lock_guard lock(m_mutex);
            ++m_settingUp;
        }
        const int wd = ::inotify_add_watch(m_inotifyFd, folder.c_str(), kWatchMask);
        const int error = errno;
        std::lock_guard lock(m_mutex);
        --m_settingUp;
        m_doomed.erase(wd);
        const std::uint64_t id = registerSubscription(folder, wd, error, debounce, std::move(onChange));
        if (m_settingUp == 0)
            removeDoomed();
        return id;
    }

    bool isLive(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_subscriptions.find(id);
        return it != m_subscriptions.end() && !it->second.waiting && it->second.wd >= 0;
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
        detach(id, it->second.wd);
        m_subscriptions.erase(it);
    }

private:
    struct Subscription {
        Path folder;
        int wd = -1;           // on the folder, or while waiting on the folder above it
        bool waiting = false;  // the folder is gone; wd watches its nearest existing ancestor
        std::string awaitedName;  // while waiting: the ancestor's entry that leads to the folder
        std::chrono::milliseconds debounce{};
        std::function<void(DirectoryChange)> onChange;
        // Gathered until the next report.
        std::set<std::string> pendingNames;
        bool pendingRelist = false;
        // Entry changes and content writes keep separate quiet periods, so a
        // file rewritten without pause cannot hold back news of a new entry.
        std::optional<SteadyClock::time_point> entryDeadline, contentDeadline;
        std::optional<SteadyClock::time_point> burstStart;

        std::optional<SteadyClock::time_point> deadline() const
        {
            if (entryDeadline && contentDeadline)
                return std::min(*entryDeadline, *contentDeadline);
            return entryDeadline ? entryDeadline : contentDeadline;
        }

        void schedule(bool entryChange, SteadyClock::time_point now)
        {
            if (!burstStart)
                burstStart = now;
            const auto latest = *burstStart + std::max(debounce, kLongestDelay);
            (entryChange ? entryDeadline : contentDeadline) = std::min(now + debounce, latest);
        }

        void clearSchedule()
        {
            entryDeadline.reset();
            contentDeadline.reset();
            burstStart.reset();
        }

        void noteName(const char* name)
        {
            if (pendingRelist)
                return;
            pendingNames.emplace(name);
            if (pendingNames.size() > kMostNames)
                noteRelist();
        }

        void noteRelist()
        {
            pendingRelist = true;
            pendingNames.clear();
        }

        // What to report now; the next report starts empty.
        DirectoryChange takeChange()
        {
            DirectoryChange change{{std::make_move_iterator(pendingNames.begin()),
                                    std::make_move_iterator(pendingNames.end())},
                                   pendingRelist};
            pendingNames.clear();
            pendingRelist = false;
            return change;
        }
    };

    // Called with the mutex held, once the watch on `folder` was tried.
    std::uint64_t registerSubscription(const Path& folder, int wd, int error, std::chrono::milliseconds debounce,
                                       std::function<void(DirectoryChange)> onChange)
    {
        // A folder that is not there yet is waited for; one we may not read
        // is not watched at all.
        if (wd < 0 && error != ENOENT && error != ENOTDIR)
            return 0;
        const std::uint64_t id = ++m_nextId;
        Subscription sub;
        // "/a/b/" waits for "b" in "/a", like "/a/b".
        sub.folder = folder.has_filename() || !folder.has_relative_path() ? folder : folder.parent_path();
        sub.wd = wd;
        sub.waiting = wd < 0;
        sub.debounce = debounce;
        sub.onChange = std::move(onChange);
        m_subscriptions.emplace(id, std::move(sub));
        if (wd >= 0)
            m_watchers[wd].insert(id);
        else
            reattach(id, SteadyClock::now());
        return id;
    }

    // Removes the watches given up while another was being made, unless one
    // of them is in use again. Called with the mutex held.
    void removeDoomed()
    {
        for (int wd : m_doomed)
            if (!m_watchers.count(wd))
                ::inotify_rm_watch(m_inotifyFd, wd);
        m_doomed.clear();
    }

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
        for (const auto& [id, sub] : m_subscriptions) {
            const auto deadline = sub.deadline();
            if (deadline && (!earliest || *deadline < *earliest))
                earliest = deadline;
        }
        if (!earliest)
            return -1;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*earliest - SteadyClock::now());
        return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, INT_MAX));
    }

    // Takes subscription `id` off watch `wd`, removing the watch when nobody
    // else uses it. Called with the mutex held.
    void detach(std::uint64_t id, int wd)
    {
        auto watcher = m_watchers.find(wd);
        if (watcher == m_watchers.end())
            return;
        watcher->second.erase(id);
        if (watcher->second.empty()) {
            if (m_settingUp > 0)
                m_doomed.insert(wd);
            else
                ::inotify_rm_watch(m_inotifyFd, wd);
            m_watchers.erase(watcher);
        }
    }

    // Watches the subscription's folder again if it exists, otherwise the
    // nearest folder above it that does. Reports the folder's return. Called
    // with the mutex held.
    void reattach(std::uint64_t id, SteadyClock::time_point now)
    {
        Subscription& sub = m_subscriptions.at(id);
        // A few rounds, in case the folder comes back while we move the watch.
        for (int round = 0; round < 3; ++round) {
            int wd = ::inotify_add_watch(m_inotifyFd, sub.folder.c_str(), kWatchMask);
            const bool gone = wd < 0;
            Path below = sub.folder;
            for (Path above = sub.folder.parent_path(); gone && !above.empty(); above = above.parent_path()) {
                wd = ::inotify_add_watch(m_inotifyFd, above.c_str(), kWatchMask);
                if (wd >= 0) {
                    sub.awaitedName = below.filename().native();
                    break;
                }
                if (above == above.root_path())
                    break;
                below = above;
            }
            if (wd != sub.wd) {
                detach(id, sub.wd);
                sub.wd = wd;
                if (wd >= 0)
                    m_watchers[wd].insert(id);
            }
            if (!gone) {
                if (sub.waiting) {
                    sub.noteRelist();
                    sub.schedule(true, now);
                }
                sub.waiting = false;
                return;
            }
            sub.waiting = true;
            std::error_code ec;
            if (wd < 0 || !std::filesystem::is_directory(sub.folder, ec))
                return;  // with nothing left to watch, the subscription stays quiet
        }
    }

    // Whether an event on a waiting subscription's ancestor may have brought
    // the folder back; anything else there (a busy home folder, say) is not
    // worth a look.
    static bool awaited(const Subscription& sub, const inotify_event& event)
    {
        if (event.mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF))
            return true;
        return (event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len > 0 && sub.awaitedName == event.name;
    }

    void handleEvents(const char* buffer, std::size_t length)
    {
        std::lock_guard lock(m_mutex);
        const auto now = SteadyClock::now();
        std::set<std::uint64_t> retry;
        for (std::size_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: tell everyone, and look for lost folders.
                for (auto& [id, sub] : m_subscriptions) {
                    if (sub.waiting || sub.wd < 0) {
                        retry.insert(id);
                    } else {
                        sub.noteRelist();
                        sub.schedule(true, now);
                    }
                }
                continue;
            }
            if (event->mask & IN_IGNORED)
                m_doomed.erase(event->wd);  // the kernel dropped it and may reuse the number
            auto watcher = m_watchers.find(event->wd);
            if (watcher == m_watchers.end())
                continue;
            const bool entryChange = (event->mask & kEntryEvents) != 0;
            for (std::uint64_t id : watcher->second) {
                Subscription& sub = m_subscriptions.at(id);
                if (!sub.waiting) {
                    // An event on an entry names it; one on the folder itself
                    // (deleted, moved, unwatched) leaves only a fresh listing.
                    if (event->len > 0)
                        sub.noteName(event->name);
                    else
                        sub.noteRelist();
                    sub.schedule(entryChange, now);
                } else if (awaited(sub, *event)) {
                    retry.insert(id);
                }
            }
            if (event->mask & (IN_IGNORED | IN_MOVE_SELF)) {
                // The folder is gone, or moved to a name nobody asked for:
                // wait for a folder at the watched path instead. After
                // IN_IGNORED the kernel has dropped the watch and may reuse
                // its number.
                for (std::uint64_t id : watcher->second) {
                    m_subscriptions.at(id).wd = -1;
                    retry.insert(id);
                }
                if (event->mask & IN_MOVE_SELF)
                    ::inotify_rm_watch(m_inotifyFd, event->wd);
                m_watchers.erase(watcher);
            }
        }
        for (std::uint64_t id : retry)
            if (m_subscriptions.count(id))
                reattach(id, now);
    }

    void fireDue()
    {
        for (;;) {
            std::function<void(DirectoryChange)> callback;
            DirectoryChange change;
            {
                std::lock_guard lock(m_mutex);
                const auto now = SteadyClock::now();
                for (auto& [id, sub] : m_subscriptions) {
                    const auto deadline = sub.deadline();
                    if (deadline && *deadline <= now) {
                        sub.clearSchedule();
                        callback = sub.onChange;
                        change = sub.takeChange();
                        m_firing = id;
                        break;
                    }
                }
            }
            if (!callback)
                return;
            callback(std::move(change));
            {
                std::lock_guard lock(m_mutex);
                m_firing = 0;
            }
            m_idle.notify_all();
        }
    }

    int m_inotifyFd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::uint64_t m_nextId = 0;
    std::uint64_t m_firing = 0;
    int m_settingUp = 0;      // watches being made without the lock
    std::set<int> m_doomed;   // watches to remove once none is being made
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
    start(folder, [onChange = std::move(onChange)](DirectoryChange) { onChange(); });
}

void DirectoryWatcher::start(const Path& folder, std::function<void(DirectoryChange)> onChange)
{
    stop();
    m_remote = MountTable::isRemote(folder);
    if (!m_remote)
        m_subscription = InotifyHub::instance().subscribe(folder, m_debounce, std::move(onChange));
}

bool DirectoryWatcher::isWatching() const
{
    return m_subscription != 0 && InotifyHub::instance().isLive(m_subscription);
}

void DirectoryWatcher::stop()
{
    m_remote = false;
    if (m_subscription == 0)
        return;
    InotifyHub::instance().unsubscribe(m_subscription);
    m_subscription = 0;
}

}  // namespace corvane
