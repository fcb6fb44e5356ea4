#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace corvane {

// Calls work(i) for every i in [0, count) on up to four threads, one for each
// `perThread` items: many small system calls (a stat per folder entry, a few
// reads per trash entry) finish sooner shared between the processors. Threads
// take runs of 64 indexes as they become free, which keeps them busy when some
// items cost far more than others and keeps neighbouring results on one
// thread. `work` must touch only what belongs to its own i.
template <typename Work>
void spreadOverThreads(std::size_t count, std::size_t perThread, const Work& work)
{
    constexpr std::size_t run = 64;
    const std::size_t most = std::max(1U, std::min(4U, std::thread::hardware_concurrency()));
    const std::size_t threads = std::clamp<std::size_t>(count / std::max<std::size_t>(perThread, 1), 1, most);
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        for (std::size_t first = next.fetch_add(run); first < count; first = next.fetch_add(run))
            for (std::size_t i = first; i < std::min(count, first + run); ++i)
                work(i);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(take);
    take();
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace corvane
