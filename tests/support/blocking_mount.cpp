/*
 * Mounts a FUSE file system for one test and lets the test freeze it. The constructor forks and
 * runs the helper program on a fresh mount point inside a new temporary folder, then polls the
 * mount table until the mount shows up; any failure only sets a skip reason. block() creates the
 * gate file and starts a watchdog thread that deletes it after 20 seconds; unblock() deletes it
 * and joins that thread. The destructor unblocks, detaches the mount, stops the helper and deletes
 * the folder, in that order.
 */
#include "support/blocking_mount.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace corvane::test {

namespace {

// Both the mount point framed by spaces and the file system type must be on the same mountinfo
// line, so another mount at that path, or a path that merely starts with it, does not count.
bool mounted(const std::filesystem::path& point)
{
    std::ifstream file("/proc/self/mountinfo");
    std::string line;
    const std::string wanted = " " + point.native() + " ";
    while (std::getline(file, line))
        if (line.find(wanted) != std::string::npos && line.find(" fuse.corvanetest ") != std::string::npos)
            return true;
    return false;
}

}  // namespace

// Shared by the test thread and the watchdog. done is written only under mutex. fired is atomic
// because guardFired() reads it without taking the lock.
struct BlockingMount::Guard {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> fired{false};
    std::thread thread;
};

// Each failure only sets m_skipReason and leaves the object safe to destroy. If /dev/fuse is
// unusable, m_root stays empty.
BlockingMount::BlockingMount()
{
#ifndef CORVANE_BLOCKING_FUSE
    m_skipReason = "the FUSE test helper was not built (libfuse3-dev missing)";
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_skipReason = "/dev/fuse is missing or not usable";
        return;
    }
    // mkdtemp fills in the XXXXXX in place, which is why it gets the string's own writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuse-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_skipReason = "no temporary folder";
        return;
    }
    m_folder = pattern;
    m_root = m_folder / "mount";
    m_gate = m_folder / "gate";
    std::filesystem::create_directory(m_root);
    // The child runs the helper with the mount point and the gate path as its two arguments.
    // _exit(127) ends a child whose exec failed without running the parent's destructors or atexit
    // handlers.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::execl(CORVANE_BLOCKING_FUSE, CORVANE_BLOCKING_FUSE, m_root.c_str(), m_gate.c_str(), nullptr);
        ::_exit(127);
    }
    // Polls every 20 ms for up to 10 s. If the child has already exited, waitpid reaps it and
    // m_pid becomes -1, so the destructor will not signal a pid that may have been reused.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!mounted(m_root) && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!mounted(m_root))
        m_skipReason = "this machine does not allow a FUSE mount here";
#endif
}

// unblock() must come first: while the gate exists, the helper's requests never return. MNT_DETACH
// removes the mount even if it is still busy. Errors from remove_all go into an error_code instead
// of throwing from a destructor.
BlockingMount::~BlockingMount()
{
    unblock();
    if (!m_root.empty() && mounted(m_root))
        ::umount2(m_root.c_str(), MNT_DETACH);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::error_code ignored;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
}

// Every call rewrites the gate file, but only the first call after unblock() starts a watchdog.
void BlockingMount::block()
{
    std::ofstream(m_gate).put('x');
    if (m_guard)
        return;
    m_guard = new Guard;
    // The thread captures the Guard pointer and a copy of the gate path, not this.
    m_guard->thread = std::thread([guard = m_guard, gate = m_gate] {
        std::unique_lock lock(guard->mutex);
        // The predicate covers spurious wakeups and a done that was set before the wait began. On
        // timeout, deleting the gate releases every waiting request and records that the watchdog
        // had to step in.
        if (!guard->wake.wait_for(lock, std::chrono::seconds(20), [&] { return guard->done; })) {
            guard->fired = true;
            std::error_code ignored;
            std::filesystem::remove(gate, ignored);
        }
    });
}

// The gate goes first, so requests held by the helper resume even when no watchdog is running.
void BlockingMount::unblock()
{
    std::error_code ignored;
    if (!m_gate.empty())
        std::filesystem::remove(m_gate, ignored);
    if (!m_guard)
        return;
    {
        std::lock_guard lock(m_guard->mutex);
        m_guard->done = true;
    }
    m_guard->wake.notify_all();
    // Joining before delete ensures the thread no longer touches the Guard.
    m_guard->thread.join();
    // Keeps a firing from an earlier block, so guardFired() still reports it after the Guard is
    // deleted.
    m_firedBefore = m_firedBefore || m_guard->fired;
    delete m_guard;
    m_guard = nullptr;
}

bool BlockingMount::guardFired() const
{
    return m_firedBefore || (m_guard && m_guard->fired);
}

}  // namespace corvane::test
