#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/filesystem/tree_walk.h"
#include "core/support/work_pool.h"
#include "support/temp_tree.h"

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
    bool waitFor(std::chrono::seconds patience)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, patience, [this] { return m_open; });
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

// A helper tryStart accepted is run even when the pool goes before a thread
// took it: its caller is waiting for it (a tree walk's consumer for its
// reader), and would wait for ever.
// A search left running in the background (say on a hung server) must not
// take every background slot: thumbnails queue there too.
TEST(WorkPoolTest, ABackgroundWalkLeavesRoomForOtherBackgroundWork)
{
    test::TempTree tree({"a", "b/c"});
    walk::TreeWalk walk(tree.root(), {});
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    Gate release;
    std::thread walking([&] {
        walk::TreeWalk::Threads threads;
        threads.consumers = 64;  // asks for far more than the pool gives
        threads.priority = Priority::background;
        threads.callerConsumes = false;
        const int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        walk.run(fd, threads, [&] {
            {
                std::lock_guard lock(mutex);
                ++held;
                changed.notify_all();
            }
            release.wait();
            return [](const walk::EntryChunk&) { return true; };
        });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held >= WorkPool::Limits{}.background / 2 - 1; });
    }
    Gate ran;
    WorkPool::shared().submit([&ran] { ran.open(); }, Priority::background);
    const bool started = ran.waitFor(std::chrono::seconds(5));
    release.open();
    walking.join();
    EXPECT_TRUE(started);
    EXPECT_LE(held, WorkPool::Limits{}.background / 2);
    WorkPool::shared().waitForIdle();
}

TEST(WorkPoolTest, ShutdownStillRunsAcceptedHelpers)
{
    WorkPool pool(WorkPool::Limits{4, 4, 4, 1});
    CancelToken going;  // cancelled by the pool as it drops queued work
    // Holds the pool's new thread before its first task until the pool goes.
    pool.setThreadSetup([&] {
        while (!going.isCancelled())
            std::this_thread::yield();
    });
    std::atomic<bool> helperRan{false};
    std::atomic<bool> queuedRan{false};
    ASSERT_TRUE(pool.tryStart([&] { helperRan = true; }));
    pool.submit([&] { queuedRan = true; }, Priority::interactive, going);
    pool.shutdown();
    EXPECT_TRUE(helperRan);
    EXPECT_FALSE(queuedRan);
}

// Urgent work submitted from background work runs: a thread made by a niced
// one would start niced as much, unable to take it, and nice cannot be
// raised back.
TEST(WorkPoolTest, UrgentWorkSubmittedFromBackgroundWorkRuns)
{
    WorkPool pool(WorkPool::Limits{4, 4, 4, 8});
    Gate ran;
    pool.submit([&] { pool.submit([&] { ran.open(); }); }, Priority::background);
    ran.wait();
}

// A child of fork() has none of the parent's pool threads, and may be
// refused new ones: a helper it asks for either runs or is refused (the
// caller then works itself), never left waiting for a thread only the
// parent has, and a refused thread is no exception.
TEST(WorkPoolTest, AForkedChildStartsAfreshAndCopesWithoutThreads)
{
    Gate warmed;
    ASSERT_TRUE(WorkPool::shared().tryStart([&] { warmed.open(); }));
    warmed.wait();
    WorkPool::shared().waitForIdle();  // the parent's thread now waits for work
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<bool> helped{false};
        bool started = false;
        {
            WorkGroup group;
            started = group.tryStart([&] { helped = true; });
        }
        if (started != helped)
            ::_exit(3);
        // Room for about one more thread stack, then none.
        std::size_t pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%zu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(12) << 20);
        const rlimit limit{room, room};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        int code = 4;  // never refused
        try {
            Gate release;  // outlives the pool, whose tasks wait on it
            WorkPool pool(WorkPool::Limits{48, 8, 8, 48});
            for (int i = 0; i < 40; ++i) {
                if (!pool.tryStart([&] { release.wait(); })) {
                    code = 0;
                    break;
                }
            }
            release.open();
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a refused thread threw; 2: no limit; 3: a helper never ran";
}

}  // namespace corvane
