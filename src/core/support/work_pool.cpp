#include "core/support/work_pool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <new>
#include <system_error>

namespace corvane {

namespace {

int index(Priority priority)
{
    return static_cast<int>(priority);
}

// How far below the process's own priority a thread running `priority` is.
int niceSteps(Priority priority)
{
    switch (priority) {
    case Priority::interactive:
        return 0;
    case Priority::jobs:
        return 5;
    case Priority::background:
        return 10;
    }
    return 0;
}

int threadNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return errno == 0 ? nice : 0;
}

}  // namespace

WorkPool::WorkPool(Limits limits) : m_limits(limits), m_baseNice(threadNice()) {}

WorkPool::~WorkPool()
{
    shutdown();
}

WorkPool& WorkPool::shared()
{
    static WorkPool* pool = [] {
        auto* made = new WorkPool;
        // A child of fork() has none of the pool's threads: the pool is kept
        // unlocked across the fork, and the child starts afresh.
        ::pthread_atfork([] { shared().m_mutex.lock(); }, [] { shared().m_mutex.unlock(); },
                         [] { shared().forgetAfterFork(); });
        return made;
    }();
    return *pool;
}

void WorkPool::forgetAfterFork()
{
    // Only the forking thread lives on; what the others were waiting on is
    // made anew, and what the pool held for them is left alone (their
    // tasks' state belongs to threads the child does not have).
    new (&m_mutex) std::mutex;
    new (&m_wake) std::condition_variable;
    new (&m_ended) std::condition_variable;
    new (&m_makeWanted) std::condition_variable;
    new (&m_maker) std::thread;
    m_unmade.clear();
    for (std::unique_ptr<Worker>& worker : m_workers)
        static_cast<void>(worker.release());
    m_workers.clear();
    new std::deque<Entry>(std::move(m_queue));
    m_queue.clear();
    std::fill(std::begin(m_running), std::end(m_running), 0);
    std::fill(std::begin(m_threadsAt), std::end(m_threadsAt), 0);
}

int WorkPool::limit(Priority priority) const
{
    switch (priority) {
    case Priority::interactive:
        return std::max(1, m_limits.interactive);
    case Priority::jobs:
        return std::max(1, m_limits.jobs);
    case Priority::background:
        return std::max(1, m_limits.background);
    }
    return 1;
}

bool WorkPool::canTake(const Worker& worker, Priority priority) const
{
    if (priority < worker.level || m_running[index(priority)] >= limit(priority))
        return false;
    // A thread once niced stays so (raising a priority back needs a privilege),
    // so only as many threads as a priority may use are lowered to it.
    return priority == worker.level || m_threadsAt[index(priority)] < limit(priority);
}

std::deque<WorkPool::Entry>::iterator WorkPool::nextFor(const Worker& self)
{
    return std::find_if(m_queue.begin(), m_queue.end(),
                        [&](const Entry& entry) { return canTake(self, entry.priority); });
}

int WorkPool::spareThreads(Priority priority) const
{
    int spare = 0;
    for (const std::unique_ptr<Worker>& worker : m_workers)
        spare += worker->idle && canTake(*worker, priority) ? 1 : 0;
    // Queued tasks of a priority at its cap wait for a running one, not for
    // an idle thread.
    for (const Entry& entry : m_queue)
        spare -= m_running[index(entry.priority)] < limit(entry.priority) ? 1 : 0;
    return spare;
}

void WorkPool::insert(Entry entry)
{
    // Immediate entries first, then by priority, oldest first within one.
    const auto before = std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry& queued) {
        if (entry.immediate)
            return !queued.immediate;
        return !queued.immediate && queued.priority > entry.priority;
    });
    m_queue.insert(before, std::move(entry));
}

void WorkPool::submit(Task task, Priority priority, CancelToken cancel)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        insert(Entry{std::move(task), priority, std::move(cancel)});
        if (spareThreads(priority) < 0 && m_running[index(priority)] < limit(priority)
            && static_cast<int>(m_workers.size()) < std::max(1, m_limits.threads))
            addThread(priority);
    }
    m_wake.notify_all();
}

bool WorkPool::tryStart(Task task, Priority priority)
{
    {
        std::lock_guard lock(m_mutex);
        // Helpers accepted but not yet taken count against the cap too: each
        // must find room the moment a thread takes it.
        const auto waiting = std::count_if(m_queue.begin(), m_queue.end(), [&](const Entry& entry) {
            return entry.immediate && entry.priority == priority;
        });
        if (m_stopping || m_running[index(priority)] + static_cast<int>(waiting) >= limit(priority))
            return false;
        if (spareThreads(priority) <= 0) {
            // A new thread inherits its maker's nice: it must be able to take the task.
            const bool makerFits = threadNice() - m_baseNice <= niceSteps(priority);
            if (!makerFits || static_cast<int>(m_workers.size()) >= std::max(1, m_limits.threads))
                return false;
            if (!addThread(priority))
                return false;
        }
        insert(Entry{std::move(task), priority, CancelToken(), true});
    }
    m_wake.notify_all();
    return true;
}

bool WorkPool::addThread(Priority priority)
{
    const int nice = threadNice() - m_baseNice;
    const bool makerFits = nice <= niceSteps(priority);
    if (nice <= 0 && !m_maker.joinable() && !m_stopping) {
        try {
            m_maker = std::thread([this] { makeThreads(); });
        } catch (const std::system_error&) {
        }
    }
    auto worker = std::make_unique<Worker>();
    Worker* self = worker.get();
    // Counted as idle at once, so that the next submit does not start another.
    self->idle = true;
    m_workers.reserve(m_workers.size() + 1);
    if (!makerFits && m_maker.joinable()) {
        // Made by this niced thread, it would start niced as much, unable
        // to take the work it is made for.
        m_unmade.push_back(self);
        ++m_threadsAt[index(self->level)];
        m_workers.push_back(std::move(worker));
        m_makeWanted.notify_one();
        return true;
    }
    try {
        worker->thread = std::thread([this, self] { work(self); });
    } catch (const std::system_error&) {
        // The system has no more threads to give: those there are do the work.
        return false;
    }
    ++m_threadsAt[index(self->level)];
    m_workers.push_back(std::move(worker));
    return true;
}

void WorkPool::makeThreads()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_makeWanted.wait(lock, [this] { return m_stopping || !m_unmade.empty(); });
        if (m_unmade.empty())
            return;
        Worker* self = m_unmade.back();
        m_unmade.pop_back();
        try {
            self->thread = std::thread([this, self] { work(self); });
        } catch (const std::system_error&) {
            // The work it was made for waits for another thread.
            --m_threadsAt[index(self->level)];
            std::erase_if(m_workers, [self](const std::unique_ptr<Worker>& worker) { return worker.get() == self; });
            m_ended.notify_all();
        }
    }
}

void WorkPool::lowerTo(Worker& self, Priority priority)
{
    const int current = threadNice();
    const int wanted = m_baseNice + niceSteps(priority);
    if (current < wanted)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), std::min(wanted, 19));
    --m_threadsAt[index(self.level)];
    self.level = priority;
    ++m_threadsAt[index(self.level)];
}

void WorkPool::work(Worker* self)
{
    std::unique_lock lock(m_mutex);
    // A thread made by a niced one starts out niced as much.
    const int inherited = threadNice() - m_baseNice;
    for (Priority level : {Priority::jobs, Priority::background}) {
        if (inherited >= niceSteps(level)) {
            --m_threadsAt[index(self->level)];
            self->level = level;
            ++m_threadsAt[index(self->level)];
        }
    }
    for (;;) {
        catchUp(*self, lock);
        auto next = m_queue.end();
        m_wake.wait(lock, [&] {
            return m_stopping || self->setupEpoch != m_setupEpoch || (next = nextFor(*self)) != m_queue.end();
        });
        if (m_stopping) {
            // Helpers already started are run even now: their callers wait
            // for them.
            next = std::find_if(m_queue.begin(), m_queue.end(), [](const Entry& e) { return e.immediate; });
            if (next == m_queue.end())
                break;
        } else if (self->setupEpoch != m_setupEpoch) {
            continue;
        }
        Entry entry = std::move(*next);
        m_queue.erase(next);
        if (entry.cancel.isCancelled()) {
            lock.unlock();
            entry = Entry{};
            lock.lock();
            if (m_queue.empty())
                m_ended.notify_all();
            continue;
        }
        if (entry.priority > self->level)
            lowerTo(*self, entry.priority);
        self->idle = false;
        ++m_running[index(entry.priority)];
        lock.unlock();
        entry.task();
        entry.task = nullptr;  // what it holds goes before the pool counts it done
        lock.lock();
        --m_running[index(entry.priority)];
        self->idle = true;
        // A free slot of this priority may let another thread take a task.
        m_wake.notify_all();
        if (m_queue.empty())
            m_ended.notify_all();
    }
    self->idle = false;
    self->ended = true;
    m_ended.notify_all();
}

void WorkPool::catchUp(Worker& self, std::unique_lock<std::mutex>& lock)
{
    while (self.setupEpoch != m_setupEpoch) {
        const int epoch = m_setupEpoch;
        const std::function<void()> setup = m_setup;
        lock.unlock();
        if (setup)
            setup();
        lock.lock();
        self.setupEpoch = epoch;
        m_ended.notify_all();
    }
}

void WorkPool::setThreadSetup(std::function<void()> setup)
{
    std::unique_lock lock(m_mutex);
    m_setup = std::move(setup);
    const int epoch = ++m_setupEpoch;
    m_wake.notify_all();
    m_ended.wait(lock, [&] {
        return std::all_of(m_workers.begin(), m_workers.end(),
                           [&](const auto& w) { return w->ended || w->setupEpoch == epoch; });
    });
}

void WorkPool::shutdown(std::chrono::milliseconds patience)
{
    std::deque<Entry> dropped;
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        m_makeWanted.notify_all();
        // What tryStart took is as good as running: it stays for the threads.
        const auto helpers = std::stable_partition(m_queue.begin(), m_queue.end(),
                                                   [](const Entry& entry) { return entry.immediate; });
        std::move(helpers, m_queue.end(), std::back_inserter(dropped));
        m_queue.erase(helpers, m_queue.end());
        for (Entry& entry : dropped)
            entry.cancel.cancel();
        m_wake.notify_all();
        const auto allEnded = [this] {
            return std::all_of(m_workers.begin(), m_workers.end(), [](const auto& w) { return w->ended; });
        };
        if (patience == std::chrono::milliseconds::max())
            m_ended.wait(lock, allEnded);
        else
            m_ended.wait_for(lock, patience, allEnded);
        // Only threads that ended are joined; one stuck past the patience
        // keeps its record, so nothing it uses goes away under it.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if ((*it)->ended) {
                workers.push_back(std::move(*it));
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    dropped.clear();
    if (m_maker.joinable())
        m_maker.join();
    for (const std::unique_ptr<Worker>& worker : workers)
        worker->thread.join();
}

std::size_t WorkPool::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    std::size_t running = 0;
    for (int count : m_running)
        running += static_cast<std::size_t>(count);
    return m_queue.size() + running;
}

void WorkPool::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] {
        return m_queue.empty() && m_running[0] == 0 && m_running[1] == 0 && m_running[2] == 0;
    });
}

WorkPool::Task WorkGroup::counted(WorkPool::Task task)
{
    // Owns the task: the count drops after what the task holds is gone,
    // whether it ran or was dropped unrun.
    struct Guard {
        WorkPool::Task task;
        std::shared_ptr<State> state;
        ~Guard()
        {
            task = nullptr;
            if (!state)
                return;
            std::lock_guard lock(state->mutex);
            if (--state->outstanding == 0)
                state->done.notify_all();
        }
    };
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->outstanding;
    }
    auto guard = std::make_shared<Guard>();
    guard->task = std::move(task);
    guard->state = m_state;
    return [guard]() mutable {
        guard->task();
        guard.reset();
    };
}

void WorkGroup::submit(WorkPool::Task task, Priority priority, CancelToken cancel)
{
    m_pool.submit(counted(std::move(task)), priority, std::move(cancel));
}

bool WorkGroup::tryStart(WorkPool::Task task, Priority priority)
{
    // A refused task is dropped at once, and with it its count.
    return m_pool.tryStart(counted(std::move(task)), priority);
}

void WorkGroup::wait()
{
    std::unique_lock lock(m_state->mutex);
    m_state->done.wait(lock, [this] { return m_state->outstanding == 0; });
}

}  // namespace corvane
