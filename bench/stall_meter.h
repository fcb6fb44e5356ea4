#pragma once

// The event-loop stall meter and waiting helpers the UI benchmarks share.
#include <time.h>

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QTimer>

namespace corvane::bench {

using SteadyClock = std::chrono::steady_clock;

inline double msSince(SteadyClock::time_point t)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

// The UI thread's own CPU time (its code and the kernel's work on its behalf,
// such as reclaiming page cache while gigabytes are written back), to tell
// work on it from waiting for a core. The scheduler's own count: per-tick
// samples (getrusage) charge whole ticks to whichever thread ran then.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The longest gap between two turns of the event loop, seen by a timer (2 ms
// unless told), and how much of that gap the UI thread spent computing (the
// rest it waited for a core: on a loaded machine that part is not the
// program's).
class StallMeter {
public:
    explicit StallMeter(int intervalMs = 2)
    {
        m_ticker.setInterval(intervalMs);
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const auto now = SteadyClock::now();
            const double cpu = threadCpuMs();
            const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
            if (gap > m_max) {
                m_max = gap;
                m_maxCpu = cpu - m_lastCpu;
                m_maxAt = std::chrono::duration<double, std::milli>(now - m_begin).count();
            }
            m_worstCpu = std::max(m_worstCpu, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_ticker.start();
    }
    void reset()
    {
        m_max = m_maxCpu = m_worstCpu = m_maxAt = 0;
        m_begin = m_last = SteadyClock::now();
        m_lastCpu = threadCpuMs();
    }
    double max() const { return m_max; }
    // The UI thread's CPU time within the longest gap.
    double maxCpu() const { return m_maxCpu; }
    // The most CPU time the UI thread spent between two turns.
    double worstCpu() const { return m_worstCpu; }
    // When the longest gap ended, and how long it has measured, from its
    // start or its last reset.
    double maxAtMs() const { return m_maxAt; }
    double elapsedMs() const { return msSince(m_begin); }

private:
    QTimer m_ticker;
    SteadyClock::time_point m_begin = SteadyClock::now();
    SteadyClock::time_point m_last = m_begin;
    double m_lastCpu = threadCpuMs();
    double m_max = 0;
    double m_maxCpu = 0;
    double m_worstCpu = 0;
    double m_maxAt = 0;
};

// Runs the event loop until `condition` holds, asleep between events as the
// application's own loop is: polling would keep a processor busy that, on a
// two-core machine, the work being measured needs. A 2 ms tick bounds how late
// a condition set by another thread is seen.
template <typename Condition>
bool spinUntil(Condition condition, double timeoutMs)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(static_cast<int>(timeoutMs));
    QTimer tick;
    tick.start(2);
    while (!condition()) {
        if (!deadline.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void spinFor(double ms)
{
    spinUntil([] { return false; }, ms);
}


}  // namespace corvane::bench
