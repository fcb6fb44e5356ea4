#pragma once

#include <filesystem>
#include <string>

#include <QTimer>

namespace corvane::test {

// A FUSE file system mounted for one test (tests/support/blocking_fuse.c):
// root() holds note.txt, sub/ and sub/inside.txt. While blocked, every call
// on it waits, as on a network mount whose server stopped answering.
//
// A test that blocks it and then blocks itself would hang; so block() starts
// a guard that lifts the block after a long while, and guardFired() tells the
// test that it had to (the code under test waited on the mount).
class BlockingMount {
public:
    BlockingMount();
    ~BlockingMount();
    BlockingMount(const BlockingMount&) = delete;
    BlockingMount& operator=(const BlockingMount&) = delete;

    // Why the mount could not be made (no helper built, no /dev/fuse, not
    // allowed to mount); empty when mounted.
    const std::string& skipReason() const { return m_skipReason; }
    const std::filesystem::path& root() const { return m_root; }

    void block();
    void unblock();
    bool guardFired() const;

private:
    struct Guard;
    std::string m_skipReason;
    std::filesystem::path m_folder;  // holds the mount point and the gate file
    std::filesystem::path m_root;
    std::filesystem::path m_gate;
    int m_pid = -1;
    Guard* m_guard = nullptr;
    bool m_firedBefore = false;
};

// Counts turns of the thread's event loop through a 10 ms timer: a test that
// blocks the mount sees the count stop if the code under test waits on it.
class Heartbeat {
public:
    Heartbeat()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(10);
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

}  // namespace corvane::test
