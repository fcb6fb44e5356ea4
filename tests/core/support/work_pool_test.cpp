#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/support/work_pool.h"

namespace corvane {

namespace {

// A one-shot gate the test opens; tasks wait on it.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Threads of this process now, as the kernel counts them.
int threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

// Holds the pool's only thread until released, so that what is submitted
// meanwhile queues.
struct Blocker {
    Gate started;
    Gate release;
    void occupy(WorkPool& pool)
    {
        pool.submit([this] {
            started.open();
            release.wait();
        });
        started.wait();
    }
};

}  // namespace

// With the one thread busy, what queues runs most urgent first and oldest
// first within a priority, whatever order it came in.
TEST(WorkPoolTest, RunsByPriorityThenAge)
{
    WorkPool pool(WorkPool::Limits{4, 4, 4, 1});
    Blocker blocker;
    blocker.occupy(pool);
    std::mutex mutex;
    std::vector<std::string> order;
    const auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
        };
    };
    WorkGroup group(pool);
    group.submit(record("background 1"), Priority::background);
    group.submit(record("jobs 1"), Priority::jobs);
    group.submit(record("interactive 1"), Priority::interactive);
    group.submit(record("background 2"), Priority::background);
    group.submit(record("interactive 2"), Priority::interactive);
    blocker.release.open();
    group.wait();
    EXPECT_EQ(order, (std::vector<std::string>{"interactive 1", "interactive 2", "jobs 1", "background 1",
                                               "background 2"}));
}

// Work cancelled before it starts never runs; the running one sees its token.
TEST(WorkPoolTest, CancelledWorkIsDropped)
{
    WorkPool pool(WorkPool::Limits{4, 4, 4, 1});
    Blocker blocker;
    blocker.occupy(pool);
    std::atomic<bool> ranCancelled{false};
    std::atomic<bool> ranKept{false};
    CancelToken cancelled;
    WorkGroup group(pool);
    group.submit([&] { ranCancelled = true; }, Priority::interactive, cancelled);
    group.submit([&] { ranKept = true; });
    cancelled.cancel();
    blocker.release.open();
    group.wait();
    EXPECT_FALSE(ranCancelled);
    EXPECT_TRUE(ranKept);
}

// A pool that goes waits for what runs, drops what is queued (cancelling its
// token) and leaves no thread behind.
TEST(WorkPoolTest, JoinsItsThreadsAtExit)
{
    const int before = threadCount();
    auto pool = std::make_unique<WorkPool>(WorkPool::Limits{4, 4, 4, 1});
    Gate started;
    std::atomic<bool> finished{false};
    std::atomic<bool> queuedRan{false};
    CancelToken queued;
    // Runs until the pool is going (it cancels what it drops), then ends.
    pool->submit([&] {
        started.open();
        while (!queued.isCancelled())
            std::this_thread::yield();
        finished = true;
    });
    started.wait();
    pool->submit([&] { queuedRan = true; }, Priority::interactive, queued);
    pool.reset();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(threadCount(), before);
}

// A helper starts at once or is refused, never left waiting for a thread a
// busy caller holds; a pool at its thread limit refuses.
TEST(WorkPoolTest, TryStartRefusesWhenNoThreadIsFree)
{
    WorkPool pool(WorkPool::Limits{4, 4, 4, 1});
    Blocker blocker;
    blocker.occupy(pool);
    std::atomic<bool> ran{false};
    EXPECT_FALSE(pool.tryStart([&] { ran = true; }));
    blocker.release.open();

    WorkPool roomy(WorkPool::Limits{4, 4, 4, 4});
    Gate helperRan;
    ASSERT_TRUE(roomy.tryStart([&] { helperRan.open(); }));
    helperRan.wait();
    EXPECT_FALSE(ran);
}

// Each priority has its own cap: background work filling its share leaves
// interactive work a thread.
TEST(WorkPoolTest, BackgroundWorkCannotTakeEveryThread)
{
    WorkPool pool(WorkPool::Limits{4, 4, 2, 8});
    Gate release;
    std::atomic<int> backgroundStarted{0};
    WorkGroup group(pool);
    for (int i = 0; i < 6; ++i) {
        group.submit([&] {
            ++backgroundStarted;
            release.wait();
        }, Priority::background);
    }
    Gate interactiveRan;
    pool.submit([&] { interactiveRan.open(); });
    interactiveRan.wait();
    EXPECT_LE(backgroundStarted.load(), 2);
    release.open();
    group.wait();
    EXPECT_EQ(backgroundStarted.load(), 6);
}

}  // namespace corvane
