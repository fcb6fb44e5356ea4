#include "core/jobs/job_pool.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/support/thread_priority.h"

namespace corvane {

JobPool::JobPool(int maxThreads) : m_maxThreads(std::max(1, maxThreads)) {}

JobPool::~JobPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const Entry& entry : m_queue)
            entry.job->cancel();
        for (const std::shared_ptr<Job>& job : m_running)
            job->cancel();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void JobPool::submit(std::shared_ptr<Job> job)
{
    {
        std::lock_guard lock(m_mutex);
        Entry entry;
        entry.job = std::move(job);
        entry.deviceKnown = entry.job->destination().empty();
        m_queue.push_back(std::move(entry));
        addThreads();
    }
    m_wake.notify_all();
}

void JobPool::runNow(std::uint64_t jobId)
{
    {
        std::lock_guard lock(m_mutex);
        for (Entry& entry : m_queue)
            if (entry.job->id() == jobId)
                entry.runNow = true;
        addThreads();
    }
    m_wake.notify_all();
}

void JobPool::cancel(std::uint64_t jobId)
{
    std::shared_ptr<Job> found;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_queue)
            if (entry.job->id() == jobId)
                found = entry.job;
        for (const std::shared_ptr<Job>& job : m_running)
            if (job->id() == jobId)
                found = job;
    }
    if (found)
        found->cancel();
    m_wake.notify_all();
}

void JobPool::addThreads()
{
    // A thread waiting idle may be taken by another job before this one: count
    // threads that are free or on their way, against every queued job.
    while (m_idle + m_starting < int(m_queue.size()) && int(m_threads.size()) < m_maxThreads) {
        ++m_starting;
        m_threads.emplace_back([this] { work(); });
    }
}

bool JobPool::isWaitingForDisk(std::uint64_t jobId) const
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_queue)
        if (entry.job->id() == jobId)
            return entry.device && m_busyDevices.count(*entry.device) > 0 && !entry.runNow;
    return false;
}

bool JobPool::learnDevice(std::unique_lock<std::mutex>& lock)
{
    const auto unknown = std::find_if(m_queue.begin(), m_queue.end(),
                                      [](const Entry& e) { return !e.deviceKnown && !e.learning; });
    if (unknown == m_queue.end())
        return false;
    unknown->learning = true;
    const std::shared_ptr<Job> job = unknown->job;
    lock.unlock();
    // A stalled mount blocks this pool thread only.
    struct stat st;
    std::optional<dev_t> device;
    if (::stat(job->destination().c_str(), &st) == 0)
        device = st.st_dev;
    lock.lock();
    for (Entry& entry : m_queue) {
        if (entry.job == job) {
            entry.device = device;
            entry.deviceKnown = true;
            entry.learning = false;
        }
    }
    return true;
}

std::optional<JobPool::Entry> JobPool::takeNext()
{
    // Jobs start in the order they came: once one whose disk is not known yet
    // is met, only cancelled jobs (which merely end) may pass it.
    bool blocked = false;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        const bool cancelled = it->job->isCancelled();
        if (!cancelled && (blocked || !it->deviceKnown)) {
            blocked = true;
            continue;
        }
        const bool free = !it->device || m_busyDevices.count(*it->device) == 0;
        if (cancelled || it->runNow || free) {
            Entry entry = std::move(*it);
            m_queue.erase(it);
            return entry;
        }
    }
    return std::nullopt;
}

void JobPool::finish(const Entry& entry)
{
    if (entry.device) {
        const auto busy = m_busyDevices.find(*entry.device);
        if (busy != m_busyDevices.end())
            m_busyDevices.erase(busy);
    }
    m_running.erase(std::remove(m_running.begin(), m_running.end(), entry.job), m_running.end());
}

void JobPool::work()
{
    // Jobs give way to the window's thread: on a two-core machine four copies
    // at the same priority keep its event loop waiting for a processor.
    lowerThisThreadsPriority(5);
    std::unique_lock lock(m_mutex);
    --m_starting;
    for (;;) {
        if (m_stopping && m_queue.empty())
            return;
        if (learnDevice(lock))
            continue;
        std::optional<Entry> entry = takeNext();
        if (!entry) {
            ++m_idle;
            m_wake.wait(lock);
            --m_idle;
            continue;
        }
        if (entry->device)
            m_busyDevices.insert(*entry->device);
        m_running.push_back(entry->job);
        lock.unlock();
        entry->job->run();
        lock.lock();
        finish(*entry);
        m_wake.notify_all();
    }
}

}  // namespace corvane
