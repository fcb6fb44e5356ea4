#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {

// How urgently a task should run, most urgent first. Tasks are taken in this
// order (oldest first within one), and each runs on a thread niced for it:
// background work gives the window's thread a processor first. Each priority
// also has a cap on how many of its tasks run at once, so that one kind of
// work stuck on a dead disk cannot hold up the others.
enum class Priority {
    interactive,  // what the user waits for: a listing, a size, an icon
    jobs,         // copies, moves, archives, thumbnails
    background,   // what nobody waits for: a search left running
};

// Shared by the one who asks for work and the work itself: cancelled work
// that has not started is dropped, work that runs checks it between steps.
// Copies share one flag.
class CancelToken {
public:
    CancelToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }
    // For code that takes the flag itself.
    const std::atomic<bool>& flag() const { return *m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// The one pool every piece of background work runs on. Threads start on
// demand and are joined when the pool shuts down (or is destroyed), never
// detached. Thread-safe; a task may submit further tasks.
class WorkPool {
public:
    using Task = std::function<void()>;

    // Tasks of each priority running at once, and threads in all.
    struct Limits {
        int interactive = 32;  // many: a listing on a hung server holds its thread
        int jobs = 8;
        int background = 8;
        int threads = 48;
    };

    WorkPool() : WorkPool(Limits{}) {}
    explicit WorkPool(Limits limits);
    // Shuts down: queued tasks are dropped, running ones are waited for.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // The process-wide pool. Never destroyed (tasks may still run during
    // static destruction); the application shuts it down on its way out.
    static WorkPool& shared();

    // Queues `task`; it is dropped without running when `cancel` is
    // cancelled before it starts, or when the pool shuts down first. A task
    // catches what it throws: an exception leaving it ends the process, as
    // on any thread.
    void submit(Task task, Priority priority = Priority::interactive, CancelToken cancel = {});

    // Starts `task` at once on a free thread (or a new one) ahead of
    // everything queued, or answers false when no thread can take it now.
    // For helpers whose caller does the work itself when none is free, so
    // that no task ever waits for a thread held by the task waiting for it.
    bool tryStart(Task task, Priority priority = Priority::interactive);

    // Drops what is queued, waits up to `patience` for what runs (helpers
    // tryStart accepted included), and joins the threads that ended. A task
    // stuck on a dead disk past the patience keeps its thread; the process is
    // ending anyway. No task is taken after.
    void shutdown(std::chrono::milliseconds patience = std::chrono::milliseconds::max());

    // Tasks queued or running now (for tests and diagnostics).
    std::size_t pendingCount() const;
    // Returns once nothing is queued or running (for tests: call it from a
    // thread that is not the pool's own).
    void waitForIdle();

    // Runs `setup` on every thread of the pool, between tasks, and on each
    // thread started later (before its first task), until replaced; returns
    // once every thread has run it. For what is per thread on Linux, such
    // as the capabilities a test gives up. Not from a pool thread.
    void setThreadSetup(std::function<void()> setup);

private:
    struct Entry {
        Task task;
        Priority priority;
        CancelToken cancel;
        bool immediate = false;
    };
    struct Worker {
        std::thread thread;
        Priority level = Priority::interactive;  // the least urgent it has run: its threads' nice
        bool idle = false;
        bool ended = false;
        int setupEpoch = 0;  // the thread setup this thread has run
    };

    void work(Worker* self);
    // Whether `worker` may run a task of `priority` now; the lock is held.
    bool canTake(const Worker& worker, Priority priority) const;
    // The first entry `self` may take now, or end(); the lock is held.
    std::deque<Entry>::iterator nextFor(const Worker& self);
    // Idle threads that could take `priority`, less the tasks queued for them.
    int spareThreads(Priority priority) const;
    void insert(Entry entry);
    // A thread for `priority`; false when the system refuses one.
    bool addThread(Priority priority);
    // In the child of a fork: forgets the threads only the parent has.
    void forgetAfterFork();
    // The maker's thread: starts the threads in m_unmade.
    void makeThreads();
    int limit(Priority priority) const;
    void lowerTo(Worker& self, Priority priority);
    // Runs the thread setup on `self` when it has not yet; the lock is held.
    void catchUp(Worker& self, std::unique_lock<std::mutex>& lock);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ended;  // a thread ended, or the pool went idle
    std::deque<Entry> m_queue;  // in priority order, oldest first within one
    std::vector<std::unique_ptr<Worker>> m_workers;
    int m_running[3] = {0, 0, 0};     // tasks running, by priority
    int m_threadsAt[3] = {0, 0, 0};   // threads, by level
    int m_baseNice = 0;
    std::function<void()> m_setup;
    int m_setupEpoch = 0;
    bool m_stopping = false;
    // Starts the threads a niced thread asks for, at the pool's own nice:
    // a thread starts with its maker's nice, and cannot raise it back.
    std::thread m_maker;
    std::condition_variable m_makeWanted;
    std::vector<Worker*> m_unmade;  // counted among m_workers, no thread yet
};

// Tasks submitted through a group can be waited for together: an owner
// whose tasks use its members waits for them before it goes. Wait from a
// thread that is not one of the group's own tasks.
class WorkGroup {
public:
    explicit WorkGroup(WorkPool& pool = WorkPool::shared()) : m_pool(pool), m_state(std::make_shared<State>()) {}
    ~WorkGroup() { wait(); }
    WorkGroup(const WorkGroup&) = delete;
    WorkGroup& operator=(const WorkGroup&) = delete;

    void submit(WorkPool::Task task, Priority priority = Priority::interactive, CancelToken cancel = {});
    bool tryStart(WorkPool::Task task, Priority priority = Priority::interactive);
    // Returns once every task submitted so far has run or been dropped.
    void wait();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        int outstanding = 0;
    };
    // Wraps `task` so that the count drops however it ends (run or dropped).
    WorkPool::Task counted(WorkPool::Task task);

    WorkPool& m_pool;
    std::shared_ptr<State> m_state;
};

}  // namespace corvane
