#include "core/jobs/job_pool.h"

#include <sys/stat.h>

#include <algorithm>

namespace corvane {

JobPool::JobPool(int maxThreads) : m_maxThreads(std::max(1, maxThreads)) {}

JobPool::~JobPool()
{
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_queue)
            entry.job->cancel();
        for (const std::shared_ptr<Job>& job : m_running)
            job->cancel();
        // Cancelled jobs still run, to end at once in their cancelled state.
        dispatch();
    }
    m_work.wait();
}

void JobPool::submit(std::shared_ptr<Job> job)
{
    std::lock_guard lock(m_mutex);
    Entry entry;
    entry.job = std::move(job);
    entry.deviceKnown = entry.job->destination().empty();
    m_queue.push_back(std::move(entry));
    dispatch();
}

void JobPool::runNow(std::uint64_t jobId)
{
    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_queue)
        if (entry.job->id() == jobId)
            entry.runNow = true;
    dispatch();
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
    if (!found)
        return;
    found->cancel();
    // A cancelled queued job may pass those waiting for their disk.
    std::lock_guard lock(m_mutex);
    dispatch();
}

bool JobPool::isWaitingForDisk(std::uint64_t jobId) const
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_queue)
        if (entry.job->id() == jobId)
            return entry.device && m_busyDevices.count(*entry.device) > 0 && !entry.runNow;
    return false;
}

void JobPool::dispatch()
{
    while (m_active < m_maxThreads) {
        // Learning a disk comes first: the jobs behind it wait for it.
        const auto unknown = std::find_if(m_queue.begin(), m_queue.end(),
                                          [](const Entry& e) { return !e.deviceKnown && !e.learning; });
        if (unknown != m_queue.end()) {
            unknown->learning = true;
            ++m_active;
            m_work.submit([this, job = unknown->job] { learnDevice(job); }, Priority::jobs);
            continue;
        }
        std::optional<Entry> entry = takeNext();
        if (!entry)
            return;
        if (entry->device)
            m_busyDevices.insert(*entry->device);
        m_running.push_back(entry->job);
        ++m_active;
        m_work.submit([this, entry = std::move(*entry)] { run(entry); }, Priority::jobs);
    }
}

void JobPool::learnDevice(const std::shared_ptr<Job>& job)
{
    // A stalled mount blocks this pool thread only.
    struct stat st;
    std::optional<dev_t> device;
    if (::stat(job->destination().c_str(), &st) == 0)
        device = st.st_dev;
    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_queue) {
        if (entry.job == job) {
            entry.device = device;
            entry.deviceKnown = true;
            entry.learning = false;
        }
    }
    --m_active;
    dispatch();
}

void JobPool::run(Entry entry)
{
    entry.job->run();
    std::lock_guard lock(m_mutex);
    finish(entry);
    --m_active;
    dispatch();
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

}  // namespace corvane
