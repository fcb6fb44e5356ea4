#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "core/support/work_pool.h"

namespace corvane {

// Calls work(i) for every i in [0, count) on up to four threads, one for each
// `perThread` items: many small system calls (a stat per folder entry, a few
// reads per trash entry) finish sooner shared between the processors. Threads
// take runs of 64 indexes as they become free, which keeps them busy when some
// items cost far more than others and keeps neighbouring results on one
// thread. `work` must touch only what belongs to its own i.
//
// The helpers come from the work pool when it has a thread free at once; the
// caller works too, so the work is done even when none is.
template <typename Work>
void spreadOverThreads(std::size_t count, std::size_t perThread, const Work& work)
{
    constexpr std::size_t run = 64;
    const std::size_t most = std::max(1U, std::min(4U, std::thread::hardware_concurrency()));
    const std::size_t threads = std::clamp<std::size_t>(count / std::max<std::size_t>(perThread, 1), 1, most);
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable done;
        std::size_t helping = 0;
    };
    Shared shared;
    auto take = [&] {
        for (std::size_t first = shared.next.fetch_add(run); first < count; first = shared.next.fetch_add(run))
            for (std::size_t i = first; i < std::min(count, first + run); ++i)
                work(i);
    };
    for (std::size_t t = 1; t < threads; ++t) {
        {
            std::lock_guard lock(shared.mutex);
            ++shared.helping;
        }
        const bool started = WorkPool::shared().tryStart([&shared, &take] {
            take();
            std::lock_guard lock(shared.mutex);
            if (--shared.helping == 0)
                shared.done.notify_all();
        });
        if (!started) {
            std::lock_guard lock(shared.mutex);
            --shared.helping;
            break;
        }
    }
    take();
    std::unique_lock lock(shared.mutex);
    shared.done.wait(lock, [&] { return shared.helping == 0; });
}

}  // namespace corvane
