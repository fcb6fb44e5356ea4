#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/listing/file_item.h"

namespace corvane {

// What changed in a watched folder since the last report: the names of the
// entries created, removed, renamed, written to or changed, or, when that is
// not known (events were lost, the folder itself was replaced, too many
// names), only that the folder must be listed again.
struct DirectoryChange {
    std::vector<std::string> names;  // sorted, each once
    bool relist = false;
};

// Tells its owner, after a quiet period, that the entries of one folder changed
// (created, removed, renamed, written to, or the folder itself deleted/moved).
// A folder that never falls quiet (a log rewritten without pause) is still
// reported at least once a second, and a new or removed entry is reported
// after its own quiet period however busy the files inside are.
//
// A watched folder that disappears is waited for: when a folder appears again
// at the same path (made again, moved back, its parents made again), it is
// watched from then on and the owner is told, so that it can list it again.
//
// A folder on a network or FUSE mount (see MountTable) is not watched: inotify
// would miss its server's changes, and a call there may hang with the server.
// Its owner lists it again from time to time instead (isRemote()).
//
// All watchers of the process share one inotify instance and one thread (the
// kernel allows only a few instances per user), with one watch per folder.
// start() and stop() are called from the owner's thread; start() touches the
// folder and may block on a dead mount, so it is not for the UI thread, while
// stop() and the destructor never touch the file system and may run anywhere. onChange runs on the
// shared watcher thread, never on the caller's: it must hop to its own thread
// before touching state, and should return quickly. Once stop() (or the
// destructor) returns, onChange is not running and will not be called again.
class DirectoryWatcher {
public:
    explicit DirectoryWatcher(std::chrono::milliseconds debounce);
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    // Stops any previous watch, then watches `folder`. A folder that does not
    // exist yet is waited for (onChange once it appears); one that cannot be
    // watched otherwise (no permission) leaves the watcher idle, silently.
    void start(const Path& folder, std::function<void()> onChange);
    // The same, telling which entries changed.
    void start(const Path& folder, std::function<void(DirectoryChange)> onChange);
    // Ends watching and drops a pending notification. Safe when idle.
    void stop();
    // Whether the folder itself is watched right now (not while waiting for it).
    bool isWatching() const;
    // Whether the folder lies on a network or FUSE mount and is not watched.
    bool isRemote() const { return m_remote; }
    std::chrono::milliseconds debounce() const { return m_debounce; }

private:
    std::chrono::milliseconds m_debounce;
    std::uint64_t m_subscription = 0;
    bool m_remote = false;
};

}  // namespace corvane
