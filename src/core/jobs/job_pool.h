#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <sys/types.h>

#include "core/jobs/job.h"
#include "core/support/work_pool.h"

namespace corvane {

// Runs at most `maxThreads` jobs at once on the work pool, at its jobs
// priority; destroying the pool cancels what is left and waits for it.
// Jobs that write onto the same disk run one after another, oldest first,
// since two copies onto one disk in parallel take longer than in sequence;
// jobs onto different disks, and jobs without a destination, run side by
// side. Which disk a job writes to is learnt on a pool thread, never on the
// caller's. Thread-safe.
class JobPool {
public:
    explicit JobPool(int maxThreads = 6);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    void submit(std::shared_ptr<Job> job);
    // Starts a queued job as soon as a thread is free, whatever else writes
    // onto its disk.
    void runNow(std::uint64_t jobId);
    // Cancels the job; a queued one ends at once without running its body.
    void cancel(std::uint64_t jobId);
    // Whether the job waits its turn behind another job onto its disk.
    bool isWaitingForDisk(std::uint64_t jobId) const;

private:
    struct Entry {
        std::shared_ptr<Job> job;
        std::optional<dev_t> device;  // learnt on a pool thread
        bool deviceKnown = false;
        bool learning = false;
        bool runNow = false;
    };

    // Starts device lookups and jobs while fewer than m_maxThreads run; the lock is held.
    void dispatch();
    // The next queued job that may start now; the lock is held.
    std::optional<Entry> takeNext();
    void learnDevice(const std::shared_ptr<Job>& job);
    void run(Entry entry);
    void finish(const Entry& entry);

    const int m_maxThreads;
    mutable std::mutex m_mutex;
    std::deque<Entry> m_queue;
    std::multiset<dev_t> m_busyDevices;
    std::vector<std::shared_ptr<Job>> m_running;
    int m_active = 0;  // tasks started on the work pool and not ended
    WorkGroup m_work;  // last: its tasks use the members above
};

}  // namespace corvane
