#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "core/jobs/job.h"

namespace corvane {

// Runs jobs on at most `maxThreads` threads of its own, started as needed
// and joined when the pool is destroyed (which cancels what is left first).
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

    void work();
    // The next queued job that may start now; the lock is held.
    std::optional<Entry> takeNext();
    // Learns the device of the first queued entry without one; false when none lacks it.
    bool learnDevice(std::unique_lock<std::mutex>& lock);
    void finish(const Entry& entry);
    // Starts threads while fewer are free than jobs are queued; the lock is held.
    void addThreads();

    const int m_maxThreads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue;
    std::multiset<dev_t> m_busyDevices;
    std::vector<std::shared_ptr<Job>> m_running;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    int m_starting = 0;
    bool m_stopping = false;
};

}  // namespace corvane
