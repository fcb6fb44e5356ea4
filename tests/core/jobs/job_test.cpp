#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/jobs/job_pool.h"
#include "core/support/thread_priority.h"
#include "core/jobs/transfer_work.h"
#include "support/other_file_system.h"
#include "support/temp_tree.h"
#include "core/jobs/job_test_support.h"

namespace corvane {

using test::readFile;
using test::TempTree;
namespace fs = std::filesystem;

namespace {

// The hidden temporary copy a copy in progress writes to.
std::optional<Path> temporaryIn(const Path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().native().rfind(".cvcopy-", 0) == 0)
            return entry.path();
    return std::nullopt;
}

// A body that records that it started and waits until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> started;
    std::set<int> released;

    Job::Body body(int n)
    {
        return [this, n](Job&) {
            std::unique_lock lock(mutex);
            started.push_back(n);
            changed.notify_all();
            changed.wait(lock, [&] { return released.count(n) > 0; });
        };
    }
    void release(int n)
    {
        std::lock_guard lock(mutex);
        released.insert(n);
        changed.notify_all();
    }
    // Waits until `count` bodies have started; returns which, in order.
    std::vector<int> waitForStarts(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() >= count; });
        return started;
    }
};

}  // namespace

TEST(JobTest, PausedCopyStopsWritingAndResumesWhereItStopped)
{
    TempTree tree({"dst/"});
    const std::int64_t size = std::int64_t(96) << 20;
    const Path source = tree / "src/big.bin";
    test::writeVariedFile(source, size);
    std::atomic<std::int64_t> bytesAtPause{-1};
    std::vector<std::int64_t> seen;
    std::mutex seenMutex;
    std::shared_ptr<Job> job;
    std::thread checker;
    // Paused right after a chunk was written, from the job's own thread:
    // nothing may be written until it is resumed.
    auto onChunk = [&](std::int64_t done) {
        {
            std::lock_guard lock(seenMutex);
            seen.push_back(done);
        }
        if (done <= 0 || done >= size || bytesAtPause >= 0)
            return;
        bytesAtPause = done;
        job->pause();
        checker = std::thread([&] {
            const auto temporary = temporaryIn(tree / "dst");
            EXPECT_TRUE(temporary.has_value());
            // The job parks at its next chunk; several looks find the same size.
            for (int look = 0; look < 5 && temporary; ++look) {
                EXPECT_EQ(std::int64_t(fs::file_size(*temporary)), bytesAtPause.load());
                EXPECT_EQ(job->snapshot().state, JobState::paused);
                std::this_thread::yield();
            }
            EXPECT_EQ(job->snapshot().progress.bytesDone, bytesAtPause.load());
            job->resume();
        });
    };
    job = std::make_shared<Job>(JobKind::copy, [&](Job& j) {
        runTransfer(j, {source}, tree / "dst", test::copyWatchingChunks(onChunk));
    });
    const Job::Snapshot end = test::runToEnd(job);
    ASSERT_TRUE(checker.joinable());
    checker.join();
    EXPECT_EQ(end.state, JobState::finished);
    ASSERT_GT(bytesAtPause.load(), 0);
    // Resumed where it stopped: the count never went back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(end.progress.bytesDone, size);
    EXPECT_TRUE(readFile(tree / "dst/big.bin") == readFile(source));
    EXPECT_FALSE(temporaryIn(tree / "dst").has_value());
}

TEST(JobPoolTest, JobsOntoOneDiskQueueWhileOtherDisksRunAlongside)
{
    TempTree tree({"one/", "two/"});
    test::OtherFileSystemFolder other(tree.root());
    Gate gate;
    std::vector<std::shared_ptr<Job>> jobs;
    JobPool pool;
    // 1 and 2 write onto one disk, 3 onto another (or nowhere), 4 onto the first again.
    const Path elsewhere = other.path();
    const Path destinations[] = {tree / "one", tree / "two", elsewhere, tree / "one"};
    for (int n = 1; n <= 4; ++n) {
        jobs.push_back(std::make_shared<Job>(JobKind::copy, gate.body(n), destinations[n - 1]));
        pool.submit(jobs.back());
    }
    std::vector<int> started = gate.waitForStarts(2);
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (std::vector<int>{1, 3}));
    EXPECT_TRUE(pool.isWaitingForDisk(jobs[1]->id()));
    EXPECT_EQ(jobs[1]->state(), JobState::queued);

    // Run now: 4 starts beside 1, ahead of 2.
    pool.runNow(jobs[3]->id());
    EXPECT_EQ(gate.waitForStarts(3).back(), 4);
    // Once the disk is free, the oldest waiting job goes next.
    gate.release(1);
    gate.release(4);
    EXPECT_EQ(gate.waitForStarts(4).back(), 2);
    gate.release(2);
    gate.release(3);
}

TEST(JobPoolTest, ACancelledQueuedJobEndsWithoutRunning)
{
    TempTree tree({"one/"});
    Gate gate;
    JobPool pool;
    auto first = std::make_shared<Job>(JobKind::copy, gate.body(1), tree / "one");
    std::atomic<bool> ran{false};
    auto second = std::make_shared<Job>(JobKind::copy, [&](Job&) { ran = true; }, tree / "one");
    pool.submit(first);
    pool.submit(second);
    gate.waitForStarts(1);
    pool.cancel(second->id());
    EXPECT_TRUE(test::waitUntil([&] { return second->state() == JobState::cancelled; }));
    EXPECT_FALSE(ran);
    gate.release(1);
}

}  // namespace corvane

namespace corvane {

// A job running at the window's priority delays its event loop on a small machine.
TEST(JobPoolTest, JobsRunBelowTheCallersPriority)
{
    TempTree tree({"one/"});
    JobPool pool;
    std::atomic<int> seen{-100};
    auto job = std::make_shared<Job>(
        JobKind::copy, [&](Job&) { seen = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }, tree / "one");
    pool.submit(job);
    ASSERT_TRUE(test::waitUntil([&] { return job->state() == JobState::finished; }));
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    EXPECT_EQ(seen, std::min(19, own + 5));
}

}  // namespace corvane

namespace corvane {

// A pooled thread lowers itself at the start of every task: only the first
// call may count, or its priority would sink with each task it runs.
TEST(JobPoolTest, AThreadIsLoweredOnceHoweverOftenAsked)
{
    int before = 0, after = 0;
    std::thread([&] {
        before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        lowerThisThreadsPriority(3);
        lowerThisThreadsPriority(3);
        after = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    }).join();
    EXPECT_EQ(after, std::min(19, before + 3));
}

}  // namespace corvane
